// Instrument files in kit folders keep the promises of the WAV files: never
// over anything, complete or absent, nothing for a kit converted in part.
// The players' own checks of their content are in tests/players.
#include "harness.h"

#include <filesystem>
#include <set>

namespace e2e {
namespace {

using kit_builder::build;
using kit_builder::kit;
using kit_builder::pcm;

const std::vector<std::string> every_instrument_file = {
    "rock/drumkit.xml", "rock/drumgizmo.xml", "rock/midimap.xml", "rock/instruments/kick.xml",
    "rock/instruments/snare.xml", "rock/rock.sf2", "rock/rock.sfz"};

std::string written_line(const std::string& path)
{
    return "+ instrument file '" + path + "' written\n";
}

std::string folder_path(const std::string& relative)
{
    std::string path;
    std::size_t start = 0;
    for (std::size_t slash; (slash = relative.find('/', start)) != std::string::npos; start = slash + 1)
        path = path.empty() ? relative.substr(start, slash - start)
                            : host_path(path, relative.substr(start, slash - start));
    return host_path(path, relative.substr(start));
}

std::string as_text(const bytes& content)
{
    return std::string(content.begin(), content.end());
}

TEST(instruments, every_format_is_written_once_and_never_again)
{
    scratch dir;
    const kit spec{.entries = {{"kick", pcm(100, 1)}, {"snare", pcm(80, 2)}}};
    dir.write_kit("rock.drumkit", spec);
    const run_result first = dir.run({"-i", "hydrogen,drumgizmo", "--instrument=sf2", "-isfz", "-i", "sf2",
                                      "rock.drumkit"});
    EXPECT_EQ(first.exit_status, 0) << first.output;
    const std::string lines_of_instruments =
        written_line(folder_path("rock/drumkit.xml")) + written_line(folder_path("rock/instruments/kick.xml")) +
        written_line(folder_path("rock/instruments/snare.xml")) +
        written_line(folder_path("rock/midimap.xml")) + written_line(folder_path("rock/drumgizmo.xml")) +
        written_line(folder_path("rock/rock.sf2")) + written_line(folder_path("rock/rock.sfz")) +
        "o note 36 Bass Drum 1: sample 'kick'\n"
        "o note 38 Acoustic Snare: sample 'snare'\n"
        "o note 35 Acoustic Bass Drum: filled by sample 'kick' (note 36)\n"
        "o note 40 Electric Snare: filled by sample 'snare' (note 38)\n";
    EXPECT_NE(first.output.find(lines("+ kit completely converted.\n" + lines_of_instruments) +
                                closing_report(0, 0)),
              std::string::npos)
        << first.output;
    const auto files = files_under(dir.work());
    for (const std::string& name : every_instrument_file)
        EXPECT_EQ(files.count(name), 1u) << name;

    // A second run finds every file there: each is reported and kept.
    const auto before = files_under(dir.work());
    const run_result second = dir.run({"-i", "hydrogen,drumgizmo,sf2,sfz", "rock.drumkit"});
    EXPECT_EQ(second.exit_status, 0);
    for (const std::string& name : every_instrument_file)
        EXPECT_NE(second.output.find(lines("- file '" + folder_path(name) + "' already exists! skipping file.\n")),
                  std::string::npos)
            << name;
    EXPECT_EQ(second.output.find("written"), std::string::npos);
    EXPECT_EQ(second.output.find("another version"), std::string::npos) << second.output;
    EXPECT_TRUE(files_under(dir.work()) == before);
}

// Files an earlier version wrote stay as they are, and the run says once
// that they are not what this one writes: whichever file of any format it
// is, its head or its end.
TEST(instruments, files_of_another_version_are_kept_and_said_so_once)
{
    const std::string notice = "o instrument files of 'rock' are from another version; remove them to get the new ones\n";
    std::vector<std::string> kept = every_instrument_file;
    kept.push_back("rock/rock.cfg");
    for (const std::string& changed : kept) {
        for (const bool at_the_end : {false, true}) {
            scratch dir;
            dir.write_kit("rock.drumkit", {.entries = {{"kick", pcm(100, 1)}, {"snare", pcm(80, 2)}}});
            const std::vector<std::string> arguments = {"-i", "hydrogen,drumgizmo,sfz,timidity", "rock.drumkit"};
            ASSERT_EQ(dir.run(arguments).exit_status, 0);
            bytes old = read_file(dir.path(changed));
            old[at_the_end ? old.size() - 1 : 0] ^= 0x20;
            dir.write(changed, old);
            const auto before = files_under(dir.work());
            const run_result again = dir.run(arguments);
            EXPECT_EQ(again.exit_status, 0) << changed;
            const std::size_t at = again.output.find(lines(notice));
            EXPECT_NE(at, std::string::npos) << changed << "\n" << again.output;
            EXPECT_EQ(again.output.find(lines(notice), at + 1), std::string::npos) << changed;
            EXPECT_TRUE(files_under(dir.work()) == before) << changed;
        }
    }
}

// A run that resumes a kit finds some of its WAV files there: each is
// still played, and the SoundFont takes its data from the kit, never from
// the file. A folder whose kick.wav is someone else's is another kit's.
TEST(instruments, a_sample_whose_file_was_there_is_still_played)
{
    scratch dir;
    const bytes mine = {'m', 'i', 'n', 'e'};
    const bytes kick = pcm(10, 3);
    dir.write_kit("rock.drumkit", {.entries = {{"kick", kick}, {"snare", pcm(12)}}});
    dir.write("rock/kick.wav", wav_file(kick));
    dir.write("jazz/kick.wav", mine);
    dir.write_kit("jazz.drumkit", {.entries = {{"kick", kick}}});
    const run_result result = dir.run({"-i", "hydrogen,sf2", "rock.drumkit", "jazz.drumkit"});
    EXPECT_EQ(result.exit_status, 0) << result.output;
    const std::string drumkit = as_text(read_file(dir.path("rock/drumkit.xml")));
    EXPECT_NE(drumkit.find("<filename>kick.wav</filename>"), std::string::npos) << drumkit;
    EXPECT_NE(drumkit.find("<filename>snare.wav</filename>"), std::string::npos) << drumkit;
    const std::string font = as_text(read_file(dir.path("rock/rock.sf2")));
    const std::string kick_data(kick.begin(), kick.end());
    EXPECT_NE(font.find(kick_data), std::string::npos);
    EXPECT_TRUE(read_file(dir.path("jazz/kick.wav")) == mine);
    EXPECT_TRUE(read_file(dir.path("jazz (2)/kick.wav")) == wav_file(kick));
}

TEST(instruments, none_for_a_kit_converted_in_part_or_without_samples)
{
    scratch dir;
    const bytes whole = build({.entries = {{"kick", pcm(10)}, {"snare", pcm(10)}}});
    dir.write("cut.drumkit", bytes(whole.begin(), whole.end() - 3));
    dir.write_kit("empty.drumkit", {.entries = {{"nothing", {}, 0}}});
    const run_result result = dir.run({"-i", "sf2", "cut.drumkit", "empty.drumkit"});
    EXPECT_EQ(result.output,
              lines("--> kit 'cut.drumkit' opened\n+ 3 samples\n"
                    "-> sample 'kick' ('" + folder_path("cut/kick.wav") + "'), len=20 bytes\n"
                    "-> sample 'snare' ('" + folder_path("cut/snare.wav") + "'), len=20 bytes\n"
                    "- unexpected end of file! file must be corrupt!\n"
                    "- no instrument files for a kit that was not converted completely.\n"
                    "--> kit 'empty.drumkit' opened\n+ 2 samples\no empty...\n"
                    "+ kit completely converted.\n"
                    "- no instrument files for a kit without samples.\n") +
                  closing_report(1, 0));
    EXPECT_FALSE(std::filesystem::exists(dir.path("cut/cut.sf2")));
    EXPECT_FALSE(std::filesystem::exists(dir.path("empty")));
}

// Notes for 128 samples; the rest are named in the run's output.
TEST(instruments, samples_beyond_the_128th_are_listed_as_unmapped)
{
    scratch dir;
    kit spec;
    for (int i = 1; i <= 130; ++i)
        spec.entries.push_back({"pad " + std::to_string(i), pcm(2, static_cast<std::uint32_t>(i))});
    dir.write_kit("many.drumkit", spec);
    const run_result result = dir.run({"-i", "sfz,sf2", "many.drumkit"});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_NE(result.output.find(lines("+ kit completely converted.\n"
                                       "- sample 'pad 129' left unmapped: every MIDI note is taken.\n"
                                       "- sample 'pad 130' left unmapped: every MIDI note is taken.\n")),
              std::string::npos)
        << result.output;
    const std::string sfz = as_text(read_file(dir.path("many/many.sfz")));
    EXPECT_EQ(sfz.find("pad 129.wav"), std::string::npos);
    EXPECT_NE(sfz.find("pad 128.wav"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(dir.path("many/many.sf2"))) << "the SoundFont streams the first 128 only";
}

// The file references name the files' real bytes, in UTF-8; a kit's
// Windows-1252 names become UTF-8 in both the files' names and the
// references, and XML's special characters are escaped.
TEST(instruments, references_name_the_files_as_they_are)
{
    scratch dir;
    dir.write_kit("k.drumkit", {.entries = {{"Caf\xe9 & 'Bar'", pcm(10)}}});
    const run_result result = dir.run({"-i", "hydrogen,drumgizmo", "k.drumkit"});
    EXPECT_EQ(result.exit_status, 0) << result.output;
    const std::string file = "Caf\xc3\xa9 & 'Bar'.wav";
    EXPECT_TRUE(std::filesystem::exists(dir.path("k/" + file)));
    const std::string reference = "Caf\xc3\xa9 &amp; &apos;Bar&apos;.wav";
    EXPECT_NE(as_text(read_file(dir.path("k/drumkit.xml"))).find("<filename>" + reference + "</filename>"),
              std::string::npos);
    bool referenced = false;
    for (const auto& [name, content] : files_under(dir.path("k/instruments")))
        referenced = referenced || as_text(content).find("file=\"../" + reference + "\"") != std::string::npos;
    EXPECT_TRUE(referenced);
}

// A full disk in the middle of the SoundFont (which holds every sample)
// stops the run as for a WAV file, and leaves no part of it.
TEST(instruments, a_full_disk_leaves_no_partial_instrument_file)
{
    scratch dir;
    dir.write_kit("rock.drumkit", {.entries = {{"kick", pcm(3000, 1)}, {"snare", pcm(3000, 2)}}});
    const run_result result = dir.run({"-i", "sf2", "rock.drumkit"}, {.file_size_limit_bytes = 10000});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_NE(result.output.find(lines("can't write file '" + folder_path("rock/rock.sf2") + "'!\a\n")),
              std::string::npos)
        << result.output;
    const auto files = files_under(dir.work());
    EXPECT_EQ(files.count("rock/rock.sf2"), 0u);
    EXPECT_EQ(files.count("rock/kick.wav"), 1u);
    for (const auto& [name, content] : files)
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

TEST(instruments, a_listing_writes_none)
{
    scratch dir;
    dir.write_kit("rock.drumkit", {.entries = {{"kick", pcm(10)}}});
    const run_result result = dir.run({"-l", "-i", "hydrogen", "rock.drumkit"});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(files_under(dir.work()).size(), 1u);
}


// Every name the tool makes under -k fits 255 bytes of UTF-8 with all that
// is added to it (" (2)", ".sf2"), cut between characters: a name that
// grows as UTF-8 (one byte of Windows-1252 can become three) never stops
// the run or leaves a folder without its SoundFont.
TEST(instruments, names_at_and_around_the_limit_fit_every_disk)
{
    struct long_name {
        const char* what;
        std::string stem;  // the kit file's name without .drumkit, as on disk
        bool native_only;
    };
    const std::vector<long_name> names = {
        {"247 ASCII bytes, the longest kit file name", std::string(247, 'x'), false},
        {"251 bytes of folder and 4 of .sf2", std::string(243, 'y'), false},
        {"126 bytes of Windows-1252, 252 of UTF-8", std::string(126, '\xe9'), true},
        {"130 bytes of Windows-1252", std::string(130, '\xe9'), true},
        {"three-byte characters from one byte each", std::string(80, '\x80'), true},
    };
    for (const long_name& name : names) {
        if (name.native_only && windows_host())
            continue;
        SCOPED_TRACE(name.what);
        scratch dir;
        const kit spec{.entries = {{"kick", pcm(10, 1)}}};
        const kit other{.entries = {{"kick", pcm(10, 2)}}};
        dir.write_kit("a/" + name.stem + ".drumkit", spec);
        dir.write_kit("b/" + name.stem + ".drumkit", other);
        const run_result result = dir.run({"-i", "sf2,sfz", "-d", "out", host_path("a", "*.drumkit"),
                                           host_path("b", "*.drumkit")});
        EXPECT_EQ(result.exit_status, 0) << result.output;
        std::set<std::string> folders;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path("out"))) {
            const std::string folder = entry.path().filename().string();
            EXPECT_LE(folder.size(), 255u);
            folders.insert(folder);
            std::size_t fonts = 0;
            for (const auto& file : std::filesystem::directory_iterator(entry.path())) {
                const std::string file_name = file.path().filename().string();
                EXPECT_LE(file_name.size(), 255u) << file_name;
                fonts += file_name.size() > 4 && file_name.substr(file_name.size() - 4) == ".sf2";
            }
            EXPECT_EQ(fonts, 1u) << folder;
        }
        EXPECT_EQ(folders.size(), 2u);
    }
}

// Under -k every name the tool prints is UTF-8, the stored names too; a
// second run says nothing again about the contents of the instrument files
// it keeps, only each sample's line and the tally.
TEST(instruments, a_second_run_prints_no_line_about_files_it_keeps)
{
    scratch dir;
    kit spec;
    spec.entries.push_back({"Caj\xf3n Bass", pcm(2, 1)});
    spec.entries.push_back({"ride=bell", pcm(2, 2)});
    for (int i = 1; i <= 129; ++i)
        spec.entries.push_back({"pad " + std::to_string(i), pcm(2, static_cast<std::uint32_t>(i + 2))});
    dir.write_kit("perc.drumkit", spec);
    const run_result first = dir.run({"-i", "hydrogen,sfz", "perc.drumkit"});
    EXPECT_EQ(first.exit_status, 0) << first.output;
    EXPECT_NE(first.output.find("-> sample 'Caj\xc3\xb3n Bass' ('" + host_path("perc", "Caj\xc3\xb3n Bass.wav") + "')"),
              std::string::npos)
        << first.output;
    EXPECT_EQ(first.output.find("Caj\xf3n"), std::string::npos);
    EXPECT_NE(first.output.find("left unmapped"), std::string::npos) << first.output;

    const run_result second = dir.run({"-i", "hydrogen,sfz", "perc.drumkit"});
    EXPECT_EQ(second.exit_status, 0) << second.output;
    EXPECT_EQ(second.output.find("left unmapped"), std::string::npos) << second.output;
    EXPECT_EQ(second.output.find("left out"), std::string::npos) << second.output;
    EXPECT_EQ(second.output.find("written"), std::string::npos) << second.output;
    EXPECT_NE(second.output.find(closing_report(0, 131)), std::string::npos) << second.output;
}

// A DrumGizmo kit of exactly 16 samples has 16 channels, each named after
// its sample; the 17th sample would share the 16th channel.
TEST(instruments, sixteen_samples_give_sixteen_named_drumgizmo_channels)
{
    scratch dir;
    kit spec;
    for (int i = 1; i <= 16; ++i)
        spec.entries.push_back({"hit " + std::to_string(i), pcm(2, static_cast<std::uint32_t>(i))});
    dir.write_kit("sixteen.drumkit", spec);
    const run_result result = dir.run({"-i", "drumgizmo", "sixteen.drumkit"});
    EXPECT_EQ(result.exit_status, 0) << result.output;
    const std::string kit_xml = as_text(read_file(dir.path("sixteen/drumgizmo.xml")));
    for (int i = 1; i <= 16; ++i)
        EXPECT_NE(kit_xml.find("<channel name=\"hit " + std::to_string(i) + "\""), std::string::npos)
            << i << kit_xml;
}

}  // namespace
}  // namespace e2e
