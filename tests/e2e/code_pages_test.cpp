// Kits from systems of every language (-c): the names their makers wrote,
// in the kit folders, the listing and the instrument files, on every host.
#include "harness.h"

#include <sstream>

namespace e2e {
namespace {

using kit_builder::code_page_kit;
using kit_builder::code_page_kit_file;
using kit_builder::pcm;
using kit_builder::stored_name;
using kit_builder::stored_names_in;

// Each line's second field, where it has one: the listing's file names.
std::vector<std::string> second_fields(const std::string& output)
{
    std::vector<std::string> fields;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        const std::size_t tab = line.find('\t');
        if (tab != std::string::npos)
            fields.push_back(line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1));
    }
    return fields;
}

class kits_of_every_system : public testing::TestWithParam<std::string> {};

// The table of names as each system stores them: -c gives each kit folder
// file and each listed file name the name its maker wrote, and the
// listing's first field keeps the reading of 1.0.
TEST_P(kits_of_every_system, get_the_names_their_makers_wrote)
{
    const std::string page = GetParam();
    const std::string kit_file = code_page_kit_file(page);
    scratch dir;
    dir.write_kit(kit_file, code_page_kit(page));

    const run_result converted = dir.run({"-k", "-c", page, "-d", "out", kit_file});
    EXPECT_EQ(converted.exit_status, 0) << converted.output;
    expect_tree(dir.path("out"), code_page_kit_tree(page));

    const run_result listed = dir.run({"-l", "--code-page=" + page, "-d", "out", "-k", kit_file});
    EXPECT_EQ(listed.exit_status, 0) << listed.output;
    std::vector<std::string> files;
    const std::string folder = kit_file.substr(0, kit_file.size() - 8);
    for (const stored_name& name : stored_names_in(page))
        files.push_back(host_path(host_path("out", folder), name.utf8 + ".wav"));
    EXPECT_EQ(second_fields(listed.output), files) << listed.output;
}

std::string page_name(const testing::TestParamInfo<std::string>& param)
{
    return param.param == "utf-8" ? std::string("utf8") : "cp" + param.param;
}

INSTANTIATE_TEST_SUITE_P(code_pages, kits_of_every_system,
                         testing::ValuesIn(kit_builder::stored_name_code_pages()), page_name);

// Instrument files name the samples as the folder does, and a note map
// written in the kits' code page matches them.
TEST(code_pages, instrument_files_and_a_note_map_in_the_code_page_read_the_names_alike)
{
    const bytes kick = pcm(3, 1), snare = pcm(4, 2);
    const std::string kick_1251 = "\xc1\xee\xf7\xea\xe0";  // "Бочка"
    const std::string kick_utf8 = "\xd0\x91\xd0\xbe\xd1\x87\xd0\xba\xd0\xb0";
    const std::string snare_1251 = "\xcc\xe0\xeb\xfb\xe9";  // "Малый"
    const std::string snare_utf8 = "\xd0\x9c\xd0\xb0\xd0\xbb\xd1\x8b\xd0\xb9";
    // A map saved by a Russian system's editor, wholly in the kits' code
    // page, and one saved as UTF-8. Without a map the two would get the
    // pads' notes, 36 and 37.
    for (const std::string& map : {"40 \xc1\xee\xf7*\n38 " + snare_1251 + "\n",
                                   "40 \xd0\x91\xd0\xbe\xd1\x87*\n38 " + snare_utf8 + "\n"}) {
        SCOPED_TRACE(testing::PrintToString(map));
        scratch dir;
        dir.write_kit("ru.drumkit", {.entries = {{kick_1251, kick}, {snare_1251, snare}}});
        dir.write("ru.map", bytes(map.begin(), map.end()));

        const run_result result = dir.run({"-c", "1251", "-i", "sfz", "-m", "ru.map", "ru.drumkit"});

        EXPECT_EQ(result.exit_status, 0) << result.output;
        const bytes sfz = read_file(dir.path("ru/ru.sfz"));
        const std::string text(sfz.begin(), sfz.end());
        EXPECT_NE(text.find("// " + kick_utf8 + "\n<region> key=40 loop_mode=one_shot sample=" + kick_utf8 + ".wav\n"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("// " + snare_utf8 + "\n<region> key=38 loop_mode=one_shot sample=" + snare_utf8 + ".wav\n"),
                  std::string::npos)
            << text;
        expect_tree(dir.path("ru"), {{kick_utf8 + ".wav", wav_file(kick)},
                                     {snare_utf8 + ".wav", wav_file(snare)},
                                     {"ru.sfz", sfz}});
    }
}

// What -c changes is the names the tool makes: without -k the files keep
// the kit's own bytes, and the progress lines and the listing's first
// field read the stored names as 1.0 did.
TEST(code_pages, change_no_file_name_without_kit_folders_and_no_progress_line)
{
    const std::string stored = "\xd1\xb8";  // "Сё" in 1251, "Ѹ" in UTF-8
    const bytes data = pcm(3, 1);
    for (const std::vector<std::string>& options :
         {std::vector<std::string>{"-c", "1251"}, std::vector<std::string>{"-c", "utf-8"},
          std::vector<std::string>{}}) {
        SCOPED_TRACE(testing::PrintToString(options));
        scratch dir;
        dir.write_kit("k.drumkit", {.entries = {{stored, data}}});
        std::vector<std::string> arguments = options;
        arguments.push_back("k.drumkit");
        const run_result result = dir.run(arguments);
        EXPECT_EQ(result.output,
                  lines(opened("k.drumkit") + "+ 2 samples\n" + sample_line(stored, stored + ".wav", 6) +
                        "+ kit completely converted.\n") +
                      closing_report(0, 0));
        EXPECT_EQ(result.exit_status, 0);
        if (!windows_host())
            expect_files(dir.work(), {{"k.drumkit", read_file(dir.path("k.drumkit"))},
                                      {stored + ".wav", wav_file(data)}});
    }
}

TEST(code_pages, the_listing_of_a_kit_folder_reads_the_first_field_as_before)
{
    scratch dir;
    dir.write_kit("k.drumkit", {.entries = {{"\xd1\xb8", pcm(3, 1)}}});
    const run_result result = dir.run({"-l", "-k", "-c", "1251", "k.drumkit"});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_NE(result.output.find(lines("\xd1\xb8\t" + host_path("k", "\xd0\xa1\xd1\x91.wav") + "\t6\t0.000\n")),
              std::string::npos)
        << result.output;
}

// A listing with -i -m shows exactly the notes the conversion writes, the
// map's "?" one character of the name (two bytes of its UTF-8) on every
// host.
TEST(code_pages, a_listing_with_a_note_map_shows_the_notes_a_conversion_writes)
{
    scratch dir;
    dir.write_kit("cafe.drumkit", {.entries = {{"Caf\xe9 snare", pcm(3, 1)},
                                               {"Caf\xc3\xa9 kick", pcm(4, 2)},
                                               {"Caf\xe9 hat", pcm(5, 3)},
                                               {"crash", pcm(6, 4)}}});
    const std::string map = "61 Caf\xc3\xa9 s*\n62 caf? KICK\n63 Caf? hat\n";
    dir.write("cafe.map", bytes(map.begin(), map.end()));

    const run_result listed = dir.run({"-l", "-i", "sfz", "-m", "cafe.map", "cafe.drumkit"});
    const run_result converted = dir.run({"-i", "sfz", "-m", "cafe.map", "cafe.drumkit"});

    EXPECT_EQ(listed.exit_status, 0) << listed.output;
    EXPECT_EQ(converted.exit_status, 0) << converted.output;
    const std::vector<std::string> notes = {"61 Low Bongo", "62 Mute Hi Conga", "63 Open Hi Conga",
                                            "49 Crash Cymbal 1"};
    EXPECT_EQ(listed_notes(listed.output), notes) << listed.output;
    EXPECT_EQ(written_notes(converted.output), notes) << converted.output;
}

// An unknown code page is refused before anything is read, with the ones
// the tool takes; -t, -r and -l take -c.
TEST(code_pages, an_unknown_one_is_refused_with_the_list_of_known_ones)
{
    scratch dir;
    dir.write_kit("k.drumkit", {.entries = {{"kick", pcm(3, 1)}}});
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"-c", "1259", "k.drumkit"}, std::vector<std::string>{"--code-page=euc-kr", "k.drumkit"},
          std::vector<std::string>{"-ceuc-kr", "k.drumkit"}}) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        const run_result result = dir.run(arguments);
        const std::string word = arguments[0] == "-c" ? "1259" : "euc-kr";
        EXPECT_EQ(result.output,
                  lines("- unknown code page '" + word +
                        "' (utf-8, 874, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258, 932 (shift_jis), "
                        "936 (gbk), 949 (ks_c_5601-1987), 950 (big5), 437 (ibm437), 850 (ibm850), 866 (ibm866)); "
                        "'zeverive --help' lists the options.\n"));
        EXPECT_EQ(result.exit_status, 2);
    }
    const run_result without = dir.run({"-c"});
    EXPECT_EQ(without.output, lines("- option '-c' needs a code page; 'zeverive --help' lists the options.\n"));
    EXPECT_EQ(without.exit_status, 2);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"-t", "-c", "932", "k.drumkit"}, std::vector<std::string>{"-r", "-c", "932", "k.drumkit"},
          std::vector<std::string>{"-l", "-c", "932", "k.drumkit"}}) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        EXPECT_EQ(dir.run(arguments).exit_status, 0);
    }
    expect_files(dir.work(), {{"k.drumkit", read_file(dir.path("k.drumkit"))}, {"kick.wav", wav_file(pcm(3, 1))}});
}

// ---- kit-folder names beyond ASCII ------------------------------------------------

// Names that differ only in the case of a letter beyond ASCII are one name
// on a case-blind disk: Latin Extended-A's pairs (capital even, small odd;
// Ş, ş stand among the pairs of odd capitals), and Ö, ö at the end of a
// run of Latin-1 capitals, stored as Windows-1252.
TEST(kit_folder_names, case_twins_beyond_ascii_get_one_file_and_one_numbered)
{
    scratch dir;
    const bytes a = pcm(3, 1), b = pcm(4, 2), c = pcm(5, 3), d = pcm(6, 4), e = pcm(7, 5), f = pcm(8, 6);
    dir.write_kit("twins.drumkit", {.entries = {{"\xc4\x80" "bc", a},     // "Ābc"
                                                {"\xc4\x81" "bc", b},     // "ābc"
                                                {"\xc5\x9enare", c},      // "Şnare"
                                                {"\xc5\x9fnare", d},      // "şnare"
                                                {"\xd6lkick", e},          // "Ölkick" in 1252
                                                {"\xf6lkick", f}}});       // "ölkick"
    const run_result result = dir.run({"-k", "twins.drumkit"});
    EXPECT_EQ(result.exit_status, 0) << result.output;
    expect_tree(dir.path("twins"), {{"\xc4\x80" "bc.wav", wav_file(a)},
                                    {"\xc4\x81" "bc (2).wav", wav_file(b)},
                                    {"\xc5\x9enare.wav", wav_file(c)},
                                    {"\xc5\x9fnare (2).wav", wav_file(d)},
                                    {"\xc3\x96lkick.wav", wav_file(e)},
                                    {"\xc3\xb6lkick (2).wav", wav_file(f)}});
}

// A kit file's name of 200 Windows-1252 bytes is 400 bytes of UTF-8: its
// folder is cut to fit beside its .sf2 in 255 bytes, between two
// characters, and a cut that leaves a blank or a dot at the end turns it
// into '_' as at the end of any name. (Linux only: Windows can't store
// such a file name.)
TEST(kit_folder_names, a_long_name_is_cut_between_characters_and_never_ends_in_a_blank_or_dot)
{
    if (windows_host())
        GTEST_SKIP() << "a file name of bytes that are not UTF-8";
    std::string e_acute;
    for (int i = 0; i < 125; ++i)
        e_acute += "\xc3\xa9";
    const struct {
        std::string stored;
        std::string folder;
    } cases[] = {{std::string(200, '\xe9'), e_acute},
                 {std::string(125, '\xe9') + " " + std::string(10, '\xe9'), e_acute + "_"},
                 {std::string(125, '\xe9') + "." + std::string(10, '\xe9'), e_acute + "_"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.size());
        scratch dir;
        const bytes kick = pcm(3, 1);
        dir.write_kit(c.stored + ".drumkit", {.entries = {{"kick", kick}}});
        const run_result result = dir.run({"-k", "-i", "sfz", "*.drumkit"});
        EXPECT_EQ(result.exit_status, 0) << result.output;
        const std::map<std::string, bytes> tree = files_under(dir.work());
        EXPECT_EQ(tree.count(c.folder + "/kick.wav"), 1u) << testing::PrintToString(tree);
        EXPECT_EQ(tree.count(c.folder + "/" + c.folder + ".sfz"), 1u);
        EXPECT_EQ(tree.size(), 3u);
    }
}

}  // namespace
}  // namespace e2e
