// The options for collections: an output folder, a folder per kit, a
// listing, reasons, help and version; and the rules of the command line.
#include "harness.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

namespace e2e {
namespace {

using kit_builder::build;
using kit_builder::entry;
using kit_builder::kit;
using kit_builder::pcm;

// ---- the command line ---------------------------------------------------------

// The whole help: an option gone from it, or one it should not name, is
// the line that differs.
const std::string help_text =
    "Usage: zeverive [OPTION]... PATTERN...\n"
    "Converts Varikon 2.0 drumkits (.drumkit) to one WAV file per sample, written\n"
    "into the current directory; wildcards allowed. Never overwrites a file.\n"
    "\n"
    "Options (before the first pattern):\n"
    "  -d, --directory=DIR  write into DIR, made if missing\n"
    "  -k, --kit-folders    give each kit a folder named after it; keep sample names\n"
    "                       whole, in names every disk and system can hold\n"
    "  -i, --instrument=FORMAT[,FORMAT]...\n"
    "                       also write each kit folder's instrument files: hydrogen,\n"
    "                       drumgizmo, sf2, sfz, timidity, in any case (implies -k)\n"
    "  -m, --note-map=FILE  with -i: notes from FILE's lines 'NOTE PATTERN' first,\n"
    "                       then the General MIDI notes guessed from the names\n"
    "  -c, --code-page=CP   the code page the kits' names were written in, for the\n"
    "                       names -k makes: 1250 to 1258, 874, 932, 936, 949, 950,\n"
    "                       437, 850, 866 or utf-8 (-V shows the default)\n"
    "  -l, --list           list each kit's samples (name, file, bytes, seconds;\n"
    "                       with -i also the note); write nothing\n"
    "  -t, --test           read every kit through and say whether it is intact;\n"
    "                       write nothing (takes -v, -c and --json only)\n"
    "  -r, --recover        go on past damage and past the count; write only whole\n"
    "                       entries (with -l: list what it would write)\n"
    "  -v, --verbose        after each failure, the system's reason\n"
    "      --json           print what happens as JSON Lines, one event a line,\n"
    "                       instead of text (the man page's EVENTS lists them)\n"
    "  -h, -?, --help       show this text\n"
    "  -V, --version        show the version\n"
    "  --                   end of options: every argument after it is a pattern\n"
    "\n"
    "Exit status: 0 all kits converted, 1 an output file could not be made,\n"
    "2 a command line that can't be run, 3 some kits could not be converted\n"
    "(with -t: some kits are damaged; with -r: some kits needed recovering).\n"
    "ZEVERIVE 1.0   https://zeverive.example.org\n";

TEST(command_line, help_and_version_exit_0)
{
    scratch dir;
    std::vector<std::vector<std::string>> asking_for_help = {
        {"-h"}, {"--help"}, {"-?"}, {"-k?"}, {"-k", "--help", "x"}, {"-t", "-d", "out", "-h"}};
    if (windows_host())
        asking_for_help.push_back({"/?"});
    for (const auto& arguments : asking_for_help) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        const run_result result = dir.run(arguments);
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(result.output, lines(help_text));
        // Every line fits an 80-column console without wrapping.
        std::size_t start = 0;
        for (std::size_t end; (end = result.output.find('\n', start)) != std::string::npos; start = end + 1) {
            std::size_t width = end - start;
            if (width > 0 && result.output[end - 1] == '\r')
                --width;
            EXPECT_LE(width, 79u) << result.output.substr(start, end - start);
        }
    }
    for (const std::string option : {"-V", "--version", "-kV"}) {
        const run_result result = dir.run({option});
        EXPECT_EQ(result.output, lines("ZEVERIVE 1.0\nhttps://zeverive.example.org\no names read as utf-8\n"));
        EXPECT_EQ(result.exit_status, 0);
    }
    expect_files(dir.work(), {});
}

struct spelling_case {
    std::vector<std::vector<std::string>> spellings;  // the option by each of its names
    std::vector<std::string> before;  // given before each, and in the run it is compared with
    std::string shows;  // in the output of each spelling, never in the run without it
};

void PrintTo(const spelling_case& c, std::ostream* out)
{
    *out << testing::PrintToString(c.spellings.front());
}

// Each option does the same by each of its names, a value joined to a
// letter, after '=' or as the next argument; and what it does shows. The
// kit holds one entry past its count (for -t and -r), and a second pattern
// names no file (for -v).
TEST(command_line, every_option_works_by_each_of_its_names)
{
    const kit spec{.sample_count = 2, .entries = {{"kick", pcm(4, 1)}, {"snare", pcm(5, 2)}}};
    const std::vector<spelling_case> cases = {
        {{{"-d", "out"}, {"-dout"}, {"--directory=out"}, {"--directory", "out"}}, {},
         "'" + host_path("out", "kick.wav") + "'"},
        {{{"-k"}, {"--kit-folders"}}, {}, "'" + host_path("k", "kick.wav") + "'"},
        {{{"-i", "sfz"}, {"-isfz"}, {"--instrument=sfz"}, {"--instrument", "sfz"}}, {},
         "+ instrument file '" + host_path("k", "k.sfz") + "' written"},
        {{{"-m", "map.txt"}, {"-mmap.txt"}, {"--note-map=map.txt"}, {"--note-map", "map.txt"}},
         {"-i", "sfz"},
         "o note 40 Electric Snare: sample 'kick'"},
        // The kit's names are ASCII: -V, ending the parse, says what -c chose.
        {{{"-c", "1251", "-V"}, {"-c1251", "-V"}, {"--code-page=1251", "-V"}, {"--code-page", "1251", "-V"}},
         {},
         lines("o names read in code page 1251\n")},
        {{{"-l"}, {"--list"}}, {}, "kick\tkick.wav\t8\t"},
        {{{"-t"}, {"--test"}}, {}, "-r recovers them"},
        {{{"-r"}, {"--recover"}}, {}, "o recovered 2 "},
        {{{"-v"}, {"--verbose"}}, {}, "o reason: "},
        {{{"-h"}, {"-?"}, {"--help"}}, {}, "  -r, --recover "},
        {{{"-V"}, {"--version"}}, {}, lines("ZEVERIVE 1.0\n")},
    };
    const auto run_with = [&spec](const std::vector<std::string>& before, const std::vector<std::string>& option) {
        scratch dir;
        dir.write_kit("k.drumkit", spec);
        dir.write("map.txt", {'4', '0', ' ', 'k', 'i', 'c', 'k', '\n'});
        std::vector<std::string> arguments = before;
        arguments.insert(arguments.end(), option.begin(), option.end());
        arguments.insert(arguments.end(), {"k.drumkit", "missing.drumkit"});
        return std::make_pair(dir.run(arguments), files_under(dir.work()));
    };
    for (const spelling_case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c));
        const auto [without, files_without] = run_with(c.before, {});
        EXPECT_EQ(without.output.find(c.shows), std::string::npos) << without.output;
        const auto [first, files_first] = run_with(c.before, c.spellings.front());
        EXPECT_NE(first.output.find(c.shows), std::string::npos) << first.output;
        EXPECT_NE(first.exit_status, 2) << first.output;
        for (const auto& spelling : c.spellings) {
            SCOPED_TRACE(testing::PrintToString(spelling));
            const auto [result, files] = run_with(c.before, spelling);
            EXPECT_EQ(result.output, first.output);
            EXPECT_EQ(result.exit_status, first.exit_status);
            EXPECT_TRUE(files == files_first);
        }
    }
}

struct refused_case {
    std::vector<std::string> arguments;
    std::string problem;
};

void PrintTo(const refused_case& c, std::ostream* out)
{
    *out << testing::PrintToString(c.arguments);
}

// One line that names what is wrong and points to --help, status 2, and
// nothing converted.
TEST(command_line, a_line_that_cannot_be_run_is_named_and_refused)
{
    const std::vector<refused_case> cases = {
        {{"-x", "k.drumkit"}, "unknown option '-x'"},
        {{"-kx", "k.drumkit"}, "unknown option '-x'"},
        {{"--frobnicate", "k.drumkit"}, "unknown option '--frobnicate'"},
        {{"--frob=1", "k.drumkit"}, "unknown option '--frob'"},
        {{"-", "k.drumkit"}, "unknown option '-'"},
        {{"--list=yes", "k.drumkit"}, "option '--list' takes no value"},
        {{"--help=me", "k.drumkit"}, "option '--help' takes no value"},
        {{"-d"}, "option '-d' needs a directory"},
        {{"--directory"}, "option '--directory' needs a directory"},
        {{"--directory=", "k.drumkit"}, "option '--directory' needs a directory"},
        {{"-d", "", "k.drumkit"}, "option '-d' needs a directory"},
        {{"-i"}, "option '-i' needs a format"},
        {{"--instrument=", "k.drumkit"}, "option '--instrument' needs a format"},
        {{"-i", "wav", "k.drumkit"}, "unknown instrument format 'wav' (hydrogen, drumgizmo, sf2, sfz or timidity)"},
        {{"-isfz", "-m"}, "option '-m' needs a file"},
        {{"-isfz", "--note-map", "", "k.drumkit"}, "option '--note-map' needs a file"},
        {{"--note-map=n.txt", "k.drumkit"}, "option '-m' needs '-i': the note map is for instrument files"},
        // What -t can't take, by its long names and after it.
        {{"--directory=out", "--test", "k.drumkit"}, "option '-t' takes no '-d'"},
        {{"--kit-folders", "--test", "k.drumkit"}, "option '-t' takes no '-k'"},
        {{"--instrument=sfz", "--test", "k.drumkit"}, "option '-t' takes no '-i'"},
        {{"--note-map=n.txt", "--test", "k.drumkit"}, "option '-t' takes no '-m'"},
        {{"--list", "--test", "k.drumkit"}, "option '-t' takes no '-l'"},
        {{"--test", "--recover", "k.drumkit"}, "option '-t' takes no '-r'"},
        {{"-rt", "k.drumkit"}, "option '-t' takes no '-r'"},
        {{"-t", "-k", "-i", "sfz", "k.drumkit"}, "option '-t' takes no '-i'"},
    };
    for (const refused_case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c));
        scratch dir;
        dir.write_kit("k.drumkit", {.entries = {{"s", pcm(2)}}});
        const run_result result = dir.run(c.arguments);
        EXPECT_EQ(result.output, lines("- " + c.problem + "; 'zeverive --help' lists the options.\n"));
        EXPECT_EQ(result.exit_status, 2);
        EXPECT_EQ(files_under(dir.work()).size(), 1u);
    }
}

TEST(command_line, options_without_a_pattern_print_the_usage)
{
    scratch dir;
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"-k"}, {"-l", "-v"}, {"-d", "out"}, {"--"}}) {
        const run_result result = dir.run(arguments);
        EXPECT_EQ(result.output, usage_text()) << testing::PrintToString(arguments);
        EXPECT_EQ(result.exit_status, 2);
    }
    expect_tree(dir.work(), {});
}

// After "--" and after the first pattern every argument is a pattern, so
// names the shell expanded are never taken for options.
TEST(command_line, patterns_end_the_options)
{
    scratch dir;
    const bytes data = pcm(3);
    dir.write_kit("-rock.drumkit", {.entries = {{"s", data}}});
    const std::string converted = "+ 2 samples\n" + sample_line("s", "s.wav", 6) +
                                  "+ kit completely converted.\n";
    const run_result after_dashes = dir.run({"--", "-rock.drumkit"});
    EXPECT_EQ(after_dashes.output, lines(opened("-rock.drumkit") + converted) + closing_report(0, 0));
    EXPECT_EQ(after_dashes.exit_status, 0);

    const run_result as_option = dir.run({"-rock.drumkit"});
    EXPECT_EQ(as_option.output, lines("- unknown option '-o'; 'zeverive --help' lists the options.\n"));
    EXPECT_EQ(as_option.exit_status, 2);

    // After the first pattern, "-k" is a pattern too, one that matches nothing.
    std::filesystem::remove(dir.path("s.wav"));
    const run_result after_pattern = dir.run({"--", "-rock.drumkit", "-k"});
    EXPECT_EQ(after_pattern.output, lines(opened("-rock.drumkit") + converted +
                                          "- can't open file '-k'!\n") +
                                        closing_report(1, 0));
    EXPECT_EQ(after_pattern.exit_status, 3);
    expect_files(dir.work(), {{"-rock.drumkit", read_file(dir.path("-rock.drumkit"))},
                              {"s.wav", wav_file(data)}});
}

// ---- an output directory --------------------------------------------------------

TEST(output_directory, every_spelling_writes_into_it_and_makes_it_with_its_parents)
{
    const std::string deep = host_path(host_path("out", "a"), "b");
    const std::vector<std::vector<std::string>> spellings = {
        {"-d", deep}, {"-d" + deep}, {"--directory=" + deep}, {"--directory", deep}};
    for (const auto& spelling : spellings) {
        SCOPED_TRACE(testing::PrintToString(spelling));
        scratch dir;
        const bytes kick = pcm(5, 1), snare = pcm(6, 2);
        dir.write_kit("kits/rock.drumkit", {.entries = {{"kick", kick}, {"d\\snare", snare}}});
        std::vector<std::string> arguments = spelling;
        arguments.push_back(host_path("kits", "rock.drumkit"));
        const run_result result = dir.run(arguments);
        EXPECT_EQ(result.output,
                  lines(opened(host_path("kits", "rock.drumkit")) + "+ 3 samples\n" +
                        sample_line("kick", host_path(deep, "kick.wav"), 10) +
                        sample_line("d\\snare", host_path(deep, "snare.wav"), 12) +
                        "+ kit completely converted.\n") +
                      closing_report(0, 0));
        EXPECT_EQ(result.exit_status, 0);
        expect_tree(dir.work(), {{"kits/rock.drumkit", read_file(dir.path("kits/rock.drumkit"))},
                                 {"out/a/b/kick.wav", wav_file(kick)},
                                 {"out/a/b/snare.wav", wav_file(snare)}});
    }
}

// Windows drops trailing blanks and dots from each part of a path: the
// folder made and the folder every file goes into must be one, so the tool
// drops them too. Elsewhere such a name is a name like any other.
TEST(output_directory, with_trailing_blanks_or_dots_is_one_folder_on_every_host)
{
    for (const std::string given : {"new ", "a. /new. ."}) {
        SCOPED_TRACE(given);
        scratch dir;
        const bytes kick = pcm(4, 1);
        dir.write_kit("k.drumkit", {.entries = {{"kick", kick}}});
        const run_result result = dir.run({"-k", "-d", given, "k.drumkit"});
        EXPECT_EQ(result.exit_status, 0) << result.output;
        const std::string made = windows_host() ? (given == "new " ? "new" : "a/new") : given;
        EXPECT_TRUE(read_file(dir.path(made + "/k/kick.wav")) == wav_file(kick)) << result.output;
    }
}

TEST(output_directory, holds_the_same_promises_as_the_current_directory)
{
    scratch dir;
    const bytes kick = pcm(5, 1), snare = pcm(6, 2);
    dir.write_kit("rock.drumkit", {.entries = {{"kick", kick}, {"snare", snare}}});
    dir.write("out/kick.wav", {'m', 'i', 'n', 'e'});
    const run_result result = dir.run({"-d", "out", "rock.drumkit"});
    EXPECT_EQ(result.output, lines(opened("rock.drumkit") + "+ 3 samples\n" +
                                   sample_line("kick", host_path("out", "kick.wav"), 10) +
                                   "- file '" + host_path("out", "kick.wav") +
                                   "' already exists! skipping file.\n" +
                                   sample_line("snare", host_path("out", "snare.wav"), 12) +
                                   "+ kit completely converted.\n") +
                                 closing_report(0, 1));
    expect_tree(dir.work(), {{"rock.drumkit", build({.entries = {{"kick", kick}, {"snare", snare}}})},
                             {"out/kick.wav", {'m', 'i', 'n', 'e'}},
                             {"out/snare.wav", wav_file(snare)}});
}

TEST(output_directory, that_cannot_be_made_stops_the_run)
{
    scratch dir;
    dir.write_kit("rock.drumkit", {.entries = {{"kick", pcm(5)}}});
    dir.write("taken", {'f'});
    const std::string where = host_path("taken", "out");
    const run_result result = dir.run({"-d", where, "rock.drumkit"});
    EXPECT_EQ(result.output, lines(opened("rock.drumkit") + "+ 2 samples\n" +
                                   sample_line("kick", host_path(where, "kick.wav"), 10) +
                                   "can't create directory '" + where + "'!\a\n"));
    EXPECT_EQ(result.exit_status, 1);
}

// ---- a folder for each kit -------------------------------------------------------

// Twenty kits that share their samples' names, as a collection does: every
// sample of every kit is written, and a second run writes nothing.
TEST(kit_folders, a_collection_keeps_every_sample_of_every_kit)
{
    scratch dir;
    std::map<std::string, bytes> expected;
    const char* names[] = {"kick", "snare", "hihat"};
    for (int k = 0; k < 20; ++k) {
        const std::string kit_name = "kit" + std::to_string(k);
        kit spec;
        for (int s = 0; s < 3; ++s) {
            const bytes data = pcm(static_cast<std::size_t>(10 + k + s), static_cast<std::uint32_t>(100 * k + s));
            spec.entries.push_back({names[s], data});
            expected["out/" + kit_name + "/" + names[s] + ".wav"] = wav_file(data);
        }
        dir.write_kit("kits/" + kit_name + ".drumkit", spec);
        expected["kits/" + kit_name + ".drumkit"] = build(spec);
    }
    const std::string pattern = host_path("kits", "*.drumkit");
    const run_result first = dir.run({"-k", "-d", "out", pattern});
    EXPECT_EQ(first.exit_status, 0);
    EXPECT_EQ(first.output.substr(first.output.size() - closing_report(0, 0).size()), closing_report(0, 0));
    expect_tree(dir.work(), expected);

    const run_result second = dir.run({"-k", "-d", "out", pattern});
    EXPECT_EQ(second.exit_status, 0);
    EXPECT_EQ(second.output.substr(second.output.size() - closing_report(0, 60).size()),
              closing_report(0, 60));
    expect_tree(dir.work(), expected);
}

struct naming_case {
    std::vector<std::string> sample_names;
    std::vector<std::string> posix_files;
    std::vector<std::string> windows_files;  // empty: as on POSIX
};

void PrintTo(const naming_case& c, std::ostream* out)
{
    *out << testing::PrintToString(c.sample_names);
}

// In a kit's folder a sample keeps its whole name, made safe, and samples
// whose names come out the same are numbered.
TEST(kit_folders, names_are_kept_whole_and_made_safe)
{
    const std::vector<naming_case> cases = {
        {{"Tom 1/2"}, {"Tom 1_2.wav"}, {}},
        // What Windows refuses becomes '_' on every host, so a folder copies
        // to any disk.
        {{"Snare: rim"}, {"Snare_ rim.wav"}, {}},
        {{"drums\\kick"}, {"drums_kick.wav"}, {}},
        {{"what?*<>|\""}, {"what______.wav"}, {}},
        {{"x", "."}, {"x.wav", "_.wav"}, {}},
        {{"x", ".."}, {"x.wav", "__.wav"}, {}},
        {{" kick. "}, {"_kick__.wav"}, {}},
        {{"x", ""}, {"x.wav", "unnamed.wav"}, {}},
        {{"bell\x07tab\tnew\nline\x7f"}, {"bell_tab_new_line_.wav"}, {}},
        {{"kick", "kick", "kick.wav", "kick (2)"},
         {"kick.wav", "kick (2).wav", "kick (3).wav", "kick (2) (2).wav"}, {}},
        // Names that differ only in case are one name on a case-blind disk.
        {{"Kick", "kick"}, {"Kick.wav", "kick (2).wav"}, {}},
        {{"Zap", "zap"}, {"Zap.wav", "zap (2).wav"}, {}},
        {{"snare.WAV", "snare"}, {"snare.WAV", "snare (2).wav"}, {}},
        // One folding table: beyond ASCII too.
        {{"Caf\xc3\xa9", "CAF\xc3\x89"}, {"Caf\xc3\xa9.wav", "CAF\xc3\x89 (2).wav"}, {}},
        // Wine shows the Windows name to Linux in UTF-8.
        {{"Caf\xe9 \x80"}, {"Caf\xc3\xa9 \xe2\x82\xac.wav"}, {}},
        // Device names of Windows get their '_' everywhere.
        {{"con"}, {"_con.wav"}, {}},
        {{"nul.txt"}, {"_nul.txt.wav"}, {}},
        {{"CONIN$", "conout$.x"}, {"_CONIN$.wav", "_conout$.x.wav"}, {}},
        // "COM¹" in Windows-1252, a device there too.
        {{"COM\xb9"}, {"_COM\xc2\xb9.wav"}, {}},
    };
    for (const naming_case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c));
        scratch dir;
        kit spec;
        std::map<std::string, bytes> expected;
        const std::vector<std::string>& files =
            windows_host() && !c.windows_files.empty() ? c.windows_files : c.posix_files;
        for (std::size_t i = 0; i < c.sample_names.size(); ++i) {
            const bytes data = pcm(3 + i, static_cast<std::uint32_t>(i + 1));
            spec.entries.push_back({c.sample_names[i], data});
            expected["k/" + files[i]] = wav_file(data);
        }
        dir.write_kit("k.drumkit", spec);
        expected["k.drumkit"] = build(spec);
        const run_result result = dir.run({"-k", "k.drumkit"});
        EXPECT_EQ(result.exit_status, 0) << result.output;
        expect_tree(dir.work(), expected);
    }
}

// Two kits of one name in one run each get a folder of their own, in the
// order the run meets them, names that differ only in case being one name
// on every host; a folder already there is used only when it is the kit's
// own, so the same command resumes each kit in its own folder and a kit of
// the same name from elsewhere never mixes into it.
TEST(kit_folders, kits_of_one_name_never_share_a_folder)
{
    scratch dir;
    const bytes a = pcm(4, 1), b = pcm(5, 2), mine = {'m', 'i', 'n', 'e'};
    dir.write_kit("a/rock.drumkit", {.entries = {{"kick", a}}});
    dir.write_kit("b/ROCK.DRUMKIT", {.entries = {{"kick", b}, {"snare", b}}});
    dir.write("rock/snare.txt", mine);
    const std::string first_kit = host_path("a", "rock.drumkit");
    const std::string second_kit = host_path("b", "ROCK.DRUMKIT");
    const run_result result = dir.run({"-k", first_kit, second_kit});
    EXPECT_EQ(result.output,
              lines(opened(first_kit) + "+ 2 samples\n" +
                    sample_line("kick", host_path("rock", "kick.wav"), 8) +
                    "+ kit completely converted.\n" + opened(second_kit) + "+ 3 samples\n" +
                    sample_line("kick", host_path("ROCK (2)", "kick.wav"), 10) +
                    sample_line("snare", host_path("ROCK (2)", "snare.wav"), 10) +
                    "+ kit completely converted.\n") +
                  closing_report(0, 0));

    // "rock (2)" would be "ROCK (2)", the other kit's: the next number.
    const run_result same_name = dir.run({"-k", first_kit, first_kit});
    EXPECT_EQ(same_name.output,
              lines(opened(first_kit) + "+ 2 samples\n" +
                    sample_line("kick", host_path("rock", "kick.wav"), 8) +
                    "- file '" + host_path("rock", "kick.wav") + "' already exists! skipping file.\n"
                    "+ kit completely converted.\n" + opened(first_kit) + "+ 2 samples\n" +
                    sample_line("kick", host_path("rock (3)", "kick.wav"), 8) +
                    "+ kit completely converted.\n") +
                  closing_report(0, 1));
    const std::map<std::string, bytes> expected = {
        {"a/rock.drumkit", read_file(dir.path("a/rock.drumkit"))},
        {"b/ROCK.DRUMKIT", read_file(dir.path("b/ROCK.DRUMKIT"))},
        {"rock/kick.wav", wav_file(a)},
        {"rock/snare.txt", mine},
        {"ROCK (2)/kick.wav", wav_file(b)},
        {"ROCK (2)/snare.wav", wav_file(b)},
        {"rock (3)/kick.wav", wav_file(a)},
    };
    expect_tree(dir.work(), expected);
}

// A folder left by an earlier run for another kit of the same name is
// passed over; a file the user changed makes the folder another kit's; a
// file where the folder should be is passed over too. -l names the folder a
// conversion would choose.
TEST(kit_folders, a_folder_of_another_kit_is_never_taken_over)
{
    scratch dir;
    const bytes a = pcm(6, 1), b = pcm(6, 7);
    dir.write_kit("a/rock.drumkit", {.entries = {{"kick", a}, {"snare", a}}});
    dir.write_kit("b/rock.drumkit", {.entries = {{"kick", b}, {"snare", b}}});
    dir.write("jazz", {'x'});
    dir.write_kit("c/jazz.drumkit", {.entries = {{"ride", a}}});
    const std::string kit_a = host_path("a", "rock.drumkit");
    const std::string kit_b = host_path("b", "rock.drumkit");
    const std::string kit_c = host_path("c", "jazz.drumkit");
    EXPECT_EQ(dir.run({"-k", kit_a}).exit_status, 0);
    const run_result listed = dir.run({"-k", "-l", kit_b, kit_c});
    EXPECT_NE(listed.output.find(host_path("rock (2)", "kick.wav")), std::string::npos) << listed.output;
    EXPECT_NE(listed.output.find(host_path("jazz (2)", "ride.wav")), std::string::npos) << listed.output;
    const run_result second = dir.run({"-k", kit_b, kit_c});
    EXPECT_EQ(second.exit_status, 0) << second.output;
    EXPECT_EQ(second.output.find("already exists"), std::string::npos) << second.output;
    // Run again: each kit resumes in its own folder and writes nothing.
    const run_result again = dir.run({"-k", kit_a, kit_b, kit_c});
    EXPECT_EQ(again.output, lines(opened(kit_a) + "+ 3 samples\n" +
                                  sample_line("kick", host_path("rock", "kick.wav"), 12) +
                                  "- file '" + host_path("rock", "kick.wav") + "' already exists! skipping file.\n" +
                                  sample_line("snare", host_path("rock", "snare.wav"), 12) +
                                  "- file '" + host_path("rock", "snare.wav") + "' already exists! skipping file.\n" +
                                  "+ kit completely converted.\n" + opened(kit_b) + "+ 3 samples\n" +
                                  sample_line("kick", host_path("rock (2)", "kick.wav"), 12) +
                                  "- file '" + host_path("rock (2)", "kick.wav") + "' already exists! skipping file.\n" +
                                  sample_line("snare", host_path("rock (2)", "snare.wav"), 12) +
                                  "- file '" + host_path("rock (2)", "snare.wav") + "' already exists! skipping file.\n" +
                                  "+ kit completely converted.\n" + opened(kit_c) + "+ 2 samples\n" +
                                  sample_line("ride", host_path("jazz (2)", "ride.wav"), 12) +
                                  "- file '" + host_path("jazz (2)", "ride.wav") + "' already exists! skipping file.\n" +
                                  "+ kit completely converted.\n") +
                                  closing_report(0, 5));
    // A sample the user edited: the folder is no longer the kit's.
    dir.write("rock/snare.wav", wav_file(pcm(6, 9)));
    const run_result edited = dir.run({"-k", kit_a});
    EXPECT_NE(edited.output.find(host_path("rock (3)", "kick.wav")), std::string::npos) << edited.output;
    EXPECT_EQ(read_file(dir.path("rock/snare.wav")), wav_file(pcm(6, 9)));
    EXPECT_EQ(read_file(dir.path("rock (3)/snare.wav")), wav_file(a));
    EXPECT_EQ(read_file(dir.path("rock (2)/kick.wav")), wav_file(b));
}

// A folder is the kit's own only where each file there is, byte for byte,
// what the conversion writes: a file the user made a byte longer, or whose
// header differs, holds the kit's sound and still makes the folder
// another's.
TEST(kit_folders, a_file_that_differs_anywhere_from_the_kits_makes_the_folder_another)
{
    const bytes kick = pcm(6, 1);
    const bytes written = wav_file(kick);
    bytes longer = written;
    longer.push_back(0);
    bytes other_header = written;
    other_header[28] ^= 1;  // the lowest byte of the bytes a second, which players don't read
    const std::vector<std::pair<std::string, bytes>> cases = {
        {"a byte longer", longer},
        {"another header", other_header},
    };
    for (const auto& [what, changed] : cases) {
        SCOPED_TRACE(what);
        scratch dir;
        dir.write_kit("kits/rock.drumkit", {.entries = {{"kick", kick}}});
        const std::string kit_path = host_path("kits", "rock.drumkit");
        EXPECT_EQ(dir.run({"-k", kit_path}).exit_status, 0);
        dir.write("rock/kick.wav", changed);
        const run_result again = dir.run({"-k", kit_path});
        EXPECT_EQ(again.exit_status, 0) << again.output;
        EXPECT_EQ(read_file(dir.path("rock/kick.wav")), changed);
        EXPECT_EQ(read_file(dir.path("rock (2)/kick.wav")), written);
    }
}

struct resume_case {
    std::string what;
    bytes content;
    // The second run's lines between the count and the closing report, and
    // its skipped files and samples.
    std::string resumed_lines;
    int skipped_files;
    int skipped_samples;
    std::map<std::string, bytes> folder;  // what rock/ holds after both runs
};

void PrintTo(const resume_case& c, std::ostream* out)
{
    *out << c.what;
}

// The same command run again resumes a kit in its own folder where the
// first run left it, and writes nothing new: also after a kit cut short
// inside its last sample, whose file the first run padded with silence,
// and where an empty entry bears the name of later samples (it names no
// file, so the folder's names are the kit's). Never a `rock (2)/`.
TEST(kit_folders, a_second_run_resumes_in_the_kits_own_folder)
{
    const bytes kick = pcm(6, 1), snare = pcm(6, 2);
    const bytes two = build({.entries = {{"kick", kick}, {"snare", snare}}});
    bytes cut_snare = snare;
    std::fill(cut_snare.end() - 5, cut_snare.end(), 0);
    const std::string kick_file = host_path("rock", "kick.wav");
    const std::string snare_file = host_path("rock", "snare.wav");
    const std::string second_kick = host_path("rock", "kick (2).wav");
    const auto skipped = [](const std::string& name, const std::string& file) {
        return sample_line(name, file, 12) + "- file '" + file + "' already exists! skipping file.\n";
    };
    const std::vector<resume_case> cases = {
        {"cut inside its last sample", bytes(two.begin(), two.end() - 5),
         "+ 3 samples\n" + skipped("kick", kick_file) + skipped("snare", snare_file) +
             "- unexpected end of file! file must be corrupt!\n",
         1, 2, {{"rock/kick.wav", wav_file(kick)}, {"rock/snare.wav", wav_file(cut_snare)}}},
        {"an empty entry named like later samples",
         build({.entries = {{"kick", {}, 0}, {"kick", kick}, {"kick", snare}}}),
         "+ 4 samples\no empty...\n" + skipped("kick", kick_file) + skipped("kick", second_kick) +
             "+ kit completely converted.\n",
         0, 2, {{"rock/kick.wav", wav_file(kick)}, {"rock/kick (2).wav", wav_file(snare)}}},
    };
    for (const resume_case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c));
        scratch dir;
        dir.write("kits/rock.drumkit", c.content);
        const std::string kit_path = host_path("kits", "rock.drumkit");
        dir.run({"-k", kit_path});
        const run_result again = dir.run({"-k", kit_path});
        EXPECT_EQ(again.output, lines(opened(kit_path) + c.resumed_lines) +
                                    closing_report(c.skipped_files, c.skipped_samples));
        std::map<std::string, bytes> expected = c.folder;
        expected["kits/rock.drumkit"] = c.content;
        expect_tree(dir.work(), expected);
    }
}

// A folder whose name differs from the kit's only in case is never the
// kit's, even when it holds exactly the kit's files: on a case-blind disk
// the two names are one folder, and a kit whose folder were `Rock/` on one
// host and `rock/` on another would not be resumed alike everywhere.
TEST(kit_folders, a_folder_named_so_but_for_case_is_not_the_kits_own)
{
    scratch dir;
    const bytes kick = pcm(6, 1);
    const kit rock{.entries = {{"kick", kick}}};
    dir.write_kit("kits/rock.drumkit", rock);
    dir.write("Rock/kick.wav", wav_file(kick));
    const std::string kit_path = host_path("kits", "rock.drumkit");
    const run_result result = dir.run({"-k", kit_path});
    EXPECT_EQ(result.output, lines(opened(kit_path) + "+ 2 samples\n" +
                                   sample_line("kick", host_path("rock (2)", "kick.wav"), 12) +
                                   "+ kit completely converted.\n") +
                                 closing_report(0, 0));
    expect_tree(dir.work(), {{"kits/rock.drumkit", build(rock)},
                             {"Rock/kick.wav", wav_file(kick)},
                             {"rock (2)/kick.wav", wav_file(kick)}});
}

struct other_naming_case {
    std::string what;
    std::vector<std::string> options;  // of both runs
    kit first_kit;                     // what the first run converts into rock/
    std::map<std::string, bytes> left;  // what is put into rock/ by hand
    bool rock_is_its_own;
    int exit_status;  // of both runs: a recovered kit is not one converted completely
};

void PrintTo(const other_naming_case& c, std::ostream* out)
{
    *out << c.what;
}

// A folder that holds WAV files the kit would not write is another
// naming's, and the run says why it passes it over; files of other kinds
// leave it the kit's own, and so do the samples a recovery found past the
// kit's count, which its names alone don't show.
TEST(kit_folders, a_folder_of_another_naming_is_passed_over_and_the_run_says_why)
{
    const bytes kick = pcm(6, 1), extra = pcm(6, 2);
    const std::string kick_1251 = "\xc1\xee\xf7\xea\xe0";  // "Бочка"
    const std::string kick_utf8 = "\xd0\x91\xd0\xbe\xd1\x87\xd0\xba\xd0\xb0";
    const std::string kick_as_1252 = "\xc3\x81\xc3\xae\xc3\xb7\xc3\xaa\xc3\xa0";  // "Áî÷êà"
    const kit russian{.entries = {{kick_1251, kick}}};
    const kit past_count{.sample_count = 2, .entries = {{"kick", kick}, {"extra", extra}}};
    const std::vector<other_naming_case> cases = {
        {"a WAV file made by hand", {}, {.entries = {{"kick", kick}}}, {{"mine.wav", wav_file(extra)}}, false, 0},
        {"a WAV file's ending in capitals", {}, {.entries = {{"kick", kick}}}, {{"mine.WAV", wav_file(extra)}}, false, 0},
        {"names made under another code page", {"-c", "1251"}, russian, {}, false, 0},
        {"files of other kinds", {}, {.entries = {{"kick", kick}}},
         {{"notes.txt", {'x'}}, {"rock.sfz", {'y'}}, {"wav", {'z'}}}, true, 0},
        {"samples recovered past the count", {"-r"}, past_count, {}, true, 3},
    };
    for (const other_naming_case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c));
        scratch dir;
        // The first run: the russian kit as 1.0 named it, the others as
        // this run does.
        dir.write_kit("rock.drumkit", c.first_kit);
        std::vector<std::string> first = c.options == std::vector<std::string>{"-c", "1251"}
                                             ? std::vector<std::string>{"-c", "1252"}
                                             : c.options;
        first.insert(first.end(), {"-k", "rock.drumkit"});
        EXPECT_EQ(dir.run(first).exit_status, c.exit_status);
        for (const auto& [name, content] : c.left)
            dir.write("rock/" + name, content);
        const std::map<std::string, bytes> before = files_under(dir.path("rock"));

        std::vector<std::string> again = c.options;
        again.insert(again.end(), {"-k", "rock.drumkit"});
        const run_result second = dir.run(again);

        EXPECT_EQ(second.exit_status, c.exit_status) << second.output;
        const std::string why = lines("o folder 'rock' holds files this kit doesn't write; using 'rock (2)'\n");
        EXPECT_EQ(second.output.find(why) != std::string::npos, !c.rock_is_its_own) << second.output;
        EXPECT_EQ(files_under(dir.path("rock")), before);
        EXPECT_EQ(std::filesystem::exists(dir.path("rock (2)")), !c.rock_is_its_own);
    }
    // The folder of the other naming aside, the kit's own files.
    scratch dir;
    dir.write_kit("rock.drumkit", russian);
    dir.run({"-c", "1252", "-k", "rock.drumkit"});
    const run_result renamed = dir.run({"-c", "1251", "-k", "rock.drumkit"});
    EXPECT_EQ(renamed.output, lines(opened("rock.drumkit") +
                                    "o folder 'rock' holds files this kit doesn't write; using 'rock (2)'\n"
                                    "+ 2 samples\n" +
                                    sample_line(kick_as_1252, host_path("rock (2)", kick_utf8 + ".wav"), 12) +
                                    "+ kit completely converted.\n") +
                                  closing_report(0, 0));
    expect_tree(dir.path("rock (2)"), {{kick_utf8 + ".wav", wav_file(kick)}});
}

TEST(kit_folders, a_kit_that_fails_before_its_first_sample_leaves_no_folder)
{
    scratch dir;
    dir.write("bad.drumkit", {'R', 'I', 'F', 'F'});
    const bytes whole = build({.entries = {{"kick", pcm(4)}}});
    dir.write("cut.drumkit", bytes(whole.begin(), whole.begin() + 170));
    const run_result result = dir.run({"-k", "-d", "out", "bad.drumkit", "cut.drumkit"});
    EXPECT_EQ(result.output, lines(opened("bad.drumkit") + "not a .drumkit file!\a\n" +
                                   opened("cut.drumkit") + "+ 2 samples\n"
                                   "- unexpected end of file! file must be corrupt!\n") +
                                 closing_report(2, 0));
    EXPECT_FALSE(std::filesystem::exists(dir.path("out")));
}

// ---- a listing ------------------------------------------------------------------

TEST(listing, lists_every_sample_and_writes_nothing)
{
    scratch dir;
    const kit spec{.entries = {{"kick", pcm(44100)}, {"empty", {}, 0}, {"d\\snare", pcm(4410)},
                               {"kick", pcm(3)}}};
    dir.write_kit("rock.drumkit", spec);
    const std::string head = opened("rock.drumkit") + "+ 5 samples\n";
    const run_result plain = dir.run({"-l", "rock.drumkit"});
    EXPECT_EQ(plain.output, lines(head + "kick\tkick.wav\t88200\t1.000\n" + "o empty...\n" +
                                  "d\\snare\tsnare.wav\t8820\t0.100\n" + "kick\tkick.wav\t6\t0.000\n" +
                                  "+ total: 3 samples, 97026 bytes, 1.100 seconds\n"
                                  "+ all kits listed completely.\n"
                                  "o skipped files: 0   listed samples: 3 (97026 bytes, 1.100 seconds)\n"));
    EXPECT_EQ(plain.exit_status, 0);

    // With -k, the names the files would get in the kit's folder.
    const std::string folder = host_path(host_path("out", "rock"), "");
    const run_result in_folders = dir.run({"--list", "-k", "-d", "out", "rock.drumkit"});
    const std::string snare_file = "d_snare.wav";
    EXPECT_EQ(in_folders.output,
              lines(head + "kick\t" + folder + "kick.wav\t88200\t1.000\n" + "o empty...\n" +
                    "d\\snare\t" + folder + snare_file + "\t8820\t0.100\n" + "kick\t" + folder +
                    "kick (2).wav\t6\t0.000\n" + "+ total: 3 samples, 97026 bytes, 1.100 seconds\n"
                    "+ all kits listed completely.\n"
                    "o skipped files: 0   listed samples: 3 (97026 bytes, 1.100 seconds)\n"));
    expect_tree(dir.work(), {{"rock.drumkit", build(spec)}});
}

TEST(listing, reports_broken_kits_as_a_conversion_does)
{
    scratch dir;
    const bytes whole = build({.entries = {{"kick", pcm(10)}, {"snare", pcm(10)}}});
    dir.write("cut.drumkit", bytes(whole.begin(), whole.end() - 5));
    dir.write_kit("long.drumkit", {.entries = {{"kick", pcm(2)}, {"huge", {}, 10000001}}});
    dir.write("text.drumkit", {'h', 'e', 'l', 'l', 'o'});
    const run_result result = dir.run({"-l", "cut.drumkit", "long.drumkit", "text.drumkit"});
    EXPECT_EQ(result.output,
              lines(opened("cut.drumkit") + "+ 3 samples\n" + "kick\tkick.wav\t20\t0.000\n" +
                    "snare\tsnare.wav\t20\t0.000\n" +
                    "- unexpected end of file! file must be corrupt!\n" + opened("long.drumkit") +
                    "+ 3 samples\n" + "kick\tkick.wav\t4\t0.000\n" +
                    "- sample too long! (> 20000000 bytes). skipping file.\n" +
                    opened("text.drumkit") + "not a .drumkit file!\a\n" +
                    "- some files could not be listed!\n"
                    "o skipped files: 3   listed samples: 2 (24 bytes, 0.000 seconds)\n"));
    EXPECT_EQ(result.exit_status, 3);
    EXPECT_EQ(files_under(dir.work()).size(), 3u);
}

// ---- reasons --------------------------------------------------------------------

// The host's own words follow each failure line: exact on Linux; under
// wine they are Windows' texts, as wine words them, and exact where the
// error behind them is the tool's own choice.
void expect_reason_after(const std::string& output, const std::string& failure_line,
                         const std::string& posix_reason, const std::string& windows_reason = "")
{
    const std::size_t at = output.find(lines(failure_line));
    ASSERT_NE(at, std::string::npos) << output;
    const std::string after = output.substr(at + lines(failure_line).size());
    if (windows_host() && !windows_reason.empty()) {
        EXPECT_EQ(after.substr(0, after.find('\n') + 1), lines("o reason: " + windows_reason + "\n")) << output;
    } else if (windows_host()) {
        EXPECT_EQ(after.substr(0, 10), "o reason: ") << output;
        EXPECT_GT(after.find('\n'), 11u) << output;
    } else {
        EXPECT_EQ(after.substr(0, posix_reason.size() + 11), "o reason: " + posix_reason + "\n")
            << output;
    }
}

TEST(reasons, follow_each_failure_when_asked_for)
{
    scratch dir;
    dir.write_kit("k.drumkit", {.entries = {{"small", pcm(10)}, {"large", pcm(50000)}}});
    const run_result missing = dir.run({"-v", "missing.drumkit", "k.drumkit"});
    expect_reason_after(missing.output, "- can't open file 'missing.drumkit'!\n",
                        "No such file or directory");

    const run_result full = dir.run({"--verbose", "-d", "out", "k.drumkit"},
                                    {.file_size_limit_bytes = 10000});
    expect_reason_after(full.output, "can't write file '" + host_path("out", "large.wav") + "'!\a\n",
                        "File too large");
    EXPECT_EQ(full.exit_status, 1);

    dir.write("taken", {'f'});
    const run_result not_a_folder = dir.run({"-v", "-d", "taken", "k.drumkit"});
    // A file in the way is no folder, whatever the system said when the
    // folder could not be made.
    expect_reason_after(not_a_folder.output, "can't create directory 'taken'!\a\n", "Not a directory",
                        "Directory name invalid.");

    const run_result quiet = dir.run({"missing.drumkit", "k.drumkit"});
    EXPECT_EQ(quiet.output.find("o reason: "), std::string::npos);
}

// A kit that simply ends early is no failure of the host's: there is no
// reason to give, only the line.
TEST(reasons, none_follows_a_kit_that_merely_ends_early)
{
    scratch dir;
    const bytes whole = build({.entries = {{"kick", pcm(10)}, {"snare", pcm(10)}}});
    dir.write("cut.drumkit", bytes(whole.begin(), whole.end() - 5));
    const run_result result = dir.run({"-v", "cut.drumkit"});
    ASSERT_NE(result.output.find(lines("- unexpected end of file! file must be corrupt!\n")),
              std::string::npos)
        << result.output;
    EXPECT_EQ(result.output.find("o reason: "), std::string::npos) << result.output;
    EXPECT_EQ(result.exit_status, 3);
}

TEST(reasons, say_why_a_kit_could_not_be_opened)
{
    if (windows_host() && running_as_root())
        GTEST_SKIP() << "wine run by root ignores permissions";
    scratch dir;
    dir.write_kit("locked.drumkit", {.entries = {{"s", pcm(2)}}});
    dir.give_to_unprivileged_user();
    ::chmod(dir.path("locked.drumkit").c_str(), 0);
    const run_result result = dir.run({"-v", "locked.drumkit"}, {.unprivileged = true});
    expect_reason_after(result.output, "- can't open file 'locked.drumkit'!\n", "Permission denied");
    EXPECT_EQ(result.exit_status, 3);
}

}  // namespace
}  // namespace e2e
