// The note map seen and changed: a listing's fifth field, a line per note
// when instrument files are written, and a user's map (-m).
#include "harness.h"

#include <algorithm>

namespace e2e {
namespace {

using kit_builder::build;
using kit_builder::kit;
using kit_builder::pcm;

const kit drums{.entries = {{"Vox", pcm(3, 1)}, {"snare", pcm(4, 2)}, {"empty", {}, 0}, {"Kick 2", pcm(5, 3)},
                            {"Kick 1", pcm(6, 4)}}};

std::string folder_of(const std::string& kit_name, const std::string& file)
{
    return host_path(kit_name, file);
}

// The notes depend on the whole kit: the first sample waits for nothing,
// the second kick is a kick all the same.
TEST(notes, a_listing_with_instruments_shows_each_samples_note)
{
    scratch dir;
    dir.write_kit("rock.drumkit", drums);
    const run_result result = dir.run({"-l", "-i", "sfz", "rock.drumkit"});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.output,
              lines(opened("rock.drumkit") + "+ 6 samples\n" +
                    "Vox\t" + folder_of("rock", "Vox.wav") + "\t6\t0.000\t88\n" +
                    "snare\t" + folder_of("rock", "snare.wav") + "\t8\t0.000\t38 Acoustic Snare\n" +
                    "o empty...\n" +
                    "Kick 2\t" + folder_of("rock", "Kick 2.wav") + "\t10\t0.000\t36 Bass Drum 1\n" +
                    "Kick 1\t" + folder_of("rock", "Kick 1.wav") + "\t12\t0.000\t35 Acoustic Bass Drum\n" +
                    "+ total: 4 samples, 36 bytes, 0.000 seconds\n"
                    "+ all kits listed completely.\n"
                    "o skipped files: 0   listed samples: 4 (36 bytes, 0.000 seconds)\n"));
    expect_tree(dir.work(), {{"rock.drumkit", build(drums)}});
}

// 16-bit values all of one level: a sample as loud as it says.
bytes level(std::size_t values, std::int16_t value)
{
    bytes data;
    for (std::size_t i = 0; i < values; ++i) {
        data.push_back(static_cast<unsigned char>(static_cast<std::uint16_t>(value) & 0xFF));
        data.push_back(static_cast<unsigned char>(static_cast<std::uint16_t>(value) >> 8));
    }
    return data;
}

// "Ride" says no loudness: the two layers go by the loudness the kit's
// data has, the listing's as the files', whichever stands first in the
// kit: a conversion reads it again after the WAV files, or (-r) as they
// pass, and a second run whose WAV files are there reads it too.
TEST(notes, layers_that_no_word_orders_go_by_their_loudness_in_a_listing_as_in_the_files)
{
    for (const bool soft_first : {false, true}) {
        scratch dir;
        const kit_builder::entry loud{"Ride Hard", level(40, 9000)};
        const kit_builder::entry soft{"Ride", level(60, -300)};
        const kit spec{.entries = soft_first ? std::vector<kit_builder::entry>{soft, loud} : std::vector<kit_builder::entry>{loud, soft}};
        dir.write_kit("rock.drumkit", spec);
        const run_result listed = dir.run({"-l", "-i", "sfz", "rock.drumkit"});
        EXPECT_EQ(listed.exit_status, 0) << listed.output;
        EXPECT_NE(listed.output.find(lines("Ride\t" + folder_of("rock", "Ride.wav") +
                                           "\t120\t0.001\t51 Ride Cymbal 1, layer 1 of 2\n")),
                  std::string::npos)
            << listed.output;
        EXPECT_NE(listed.output.find(lines("Ride Hard\t" + folder_of("rock", "Ride Hard.wav") +
                                           "\t80\t0.001\t51 Ride Cymbal 1, layer 2 of 2\n")),
                  std::string::npos)
            << listed.output;
        const std::vector<std::vector<std::string>> runs = {
            {"-i", "sfz", "-d", "fresh", "rock.drumkit"},
            {"-r", "-i", "sfz", "-d", "recovering", "rock.drumkit"},
            {"-i", "hydrogen", "-d", "fresh", "rock.drumkit"},
        };
        for (const std::vector<std::string>& arguments : runs) {
            const run_result converted = dir.run(arguments);
            EXPECT_NE(converted.output.find(lines("o note 51 Ride Cymbal 1, layer 1 of 2: sample 'Ride'\n")),
                      std::string::npos)
                << arguments[arguments.size() - 3] << ":\n" << converted.output;
        }
    }
}

// The entry the kit ends in is listed, as without -i, and counts for the
// notes as far as its head.
TEST(notes, a_listing_of_a_kit_cut_short_shows_the_notes_of_what_is_there)
{
    scratch dir;
    bytes cut = build({.entries = {{"snare", pcm(4)}, {"kick", pcm(400)}}});
    cut.erase(cut.end() - 10, cut.end());
    dir.write("cut.drumkit", cut);
    const run_result result = dir.run({"-l", "-i", "hydrogen", "cut.drumkit"});
    EXPECT_EQ(result.exit_status, 3);
    EXPECT_NE(result.output.find(lines("snare\t" + folder_of("cut", "snare.wav") + "\t8\t0.000\t38 Acoustic Snare\n"
                                       "kick\t" + folder_of("cut", "kick.wav") + "\t800\t0.009\t36 Bass Drum 1\n"
                                       "- unexpected end of file! file must be corrupt!\n")),
              std::string::npos)
        << result.output;
}

TEST(notes, a_conversion_says_each_note_once_when_it_writes_the_files)
{
    scratch dir;
    dir.write_kit("rock.drumkit", drums);
    const run_result first = dir.run({"-i", "sfz,hydrogen", "rock.drumkit"});
    EXPECT_EQ(first.exit_status, 0) << first.output;
    EXPECT_NE(first.output.find(lines("+ instrument file '" + folder_of("rock", "rock.sfz") + "' written\n"
                                      "o note 88: sample 'Vox'\n"
                                      "o note 38 Acoustic Snare: sample 'snare'\n"
                                      "o note 36 Bass Drum 1: sample 'Kick 2'\n"
                                      "o note 35 Acoustic Bass Drum: sample 'Kick 1'\n"
                                      "o note 40 Electric Snare: filled by sample 'snare' (note 38)\n"
                                      "+ all kits converted successfully.\n")),
              std::string::npos)
        << first.output;
    const run_result again = dir.run({"-i", "sfz,hydrogen", "rock.drumkit"});
    EXPECT_EQ(again.exit_status, 0);
    EXPECT_EQ(again.output.find("o note"), std::string::npos) << again.output;
}

TEST(notes, a_users_map_comes_before_the_table_in_every_file)
{
    scratch dir;
    dir.write_kit("rock.drumkit", drums);
    const std::string map = "# brushes first\r\n"
                            "Electric Snare SNARE\r\n"
                            "  60 kick #?   \n"
                            "36 v*\n";
    dir.write("my.map", bytes(map.begin(), map.end()));
    const run_result listed = dir.run({"-l", "-i", "sfz", "-m", "my.map", "rock.drumkit"});
    EXPECT_EQ(listed.exit_status, 0) << listed.output;
    for (const char* field : {"Vox.wav\t6\t0.000\t36 Bass Drum 1\n", "snare.wav\t8\t0.000\t40 Electric Snare\n",
                              "Kick 2.wav\t10\t0.000\t35 Acoustic Bass Drum\n", "Kick 1.wav\t12\t0.000\t88\n"})
        EXPECT_NE(listed.output.find(lines(field)), std::string::npos) << field << listed.output;

    // "kick #?" matches no name: "#" begins a comment only at a line's start.
    const run_result converted = dir.run({"--note-map=my.map", "-isfz", "rock.drumkit"});
    EXPECT_EQ(converted.exit_status, 0) << converted.output;
    EXPECT_NE(converted.output.find(lines("o note map line 3 (60 kick #?) matches no sample\n")), std::string::npos)
        << converted.output;
    const bytes sfz = read_file(dir.path("rock/rock.sfz"));
    const std::string text(sfz.begin(), sfz.end());
    EXPECT_NE(text.find("<region> key=36 loop_mode=one_shot sample=Vox.wav\n"), std::string::npos) << text;
    EXPECT_NE(text.find("<region> key=40 loop_mode=one_shot sample=snare.wav\n"), std::string::npos) << text;
}

// A listing matches the map against the names the conversion's files get,
// beyond ASCII too: a name stored in Windows-1252 is the same UTF-8 name
// on every host, and a Windows code page never reads it a second time.
TEST(notes, a_listing_matches_the_map_as_the_conversion_does)
{
    scratch dir;
    dir.write_kit("k.drumkit", {.entries = {{"Caf\xe9", pcm(3)}}});
    const std::string map = "61 Caf\xc3\xa9\n";
    dir.write("my.map", bytes(map.begin(), map.end()));
    const run_result listed = dir.run({"-l", "-i", "sfz", "-m", "my.map", "k.drumkit"});
    EXPECT_NE(listed.output.find(lines("Caf\xc3\xa9.wav\t6\t0.000\t61 Low Bongo\n")), std::string::npos)
        << listed.output;
    const run_result converted = dir.run({"-i", "sfz", "-m", "my.map", "k.drumkit"});
    EXPECT_NE(converted.output.find(lines("o note 61 Low Bongo: sample 'Caf\xc3\xa9'\n")), std::string::npos)
        << converted.output;
}

// A pattern matches in any case exactly where the kit folders call two
// names one: by the same folding table, Armenian and Georgian as Latin.
TEST(notes, a_users_map_folds_case_as_the_kit_folders_do)
{
    scratch dir;
    const std::string armenian = "\xD4\xB1\xD4\xB2\xD4\xB3";  // ԱԲԳ
    const std::string georgian = "\xE1\x82\xA0";                 // Ⴀ
    dir.write_kit("k.drumkit", {.entries = {{armenian, pcm(4, 1)}, {georgian + " 2", pcm(5, 2)}}});
    const std::string map = "38 \xD5\xA1\xD5\xA2\xD5\xA3\n"  // աբգ
                            "60 \xE2\xB4\x80 ?\n";              // ⴀ ?
    dir.write("my.map", bytes(map.begin(), map.end()));
    const run_result listed = dir.run({"-l", "-i", "sfz", "-m", "my.map", "k.drumkit"});
    EXPECT_EQ(listed.exit_status, 0) << listed.output;
    for (const std::string& line : {armenian + "\t" + folder_of("k", armenian + ".wav") + "\t8\t0.000\t38 Acoustic Snare\n",
                                    georgian + " 2\t" + folder_of("k", georgian + " 2.wav") + "\t10\t0.000\t60 Hi Bongo\n"})
        EXPECT_NE(listed.output.find(lines(line)), std::string::npos) << line << listed.output;

    // The conversion gives the notes its listing showed, on every host.
    const run_result converted = dir.run({"-i", "sfz", "-m", "my.map", "k.drumkit"});
    EXPECT_EQ(converted.exit_status, 0) << converted.output;
    EXPECT_NE(converted.output.find(lines("o note 38 Acoustic Snare: sample '" + armenian + "'\n"
                                          "o note 60 Hi Bongo: sample '" + georgian + " 2'\n")),
              std::string::npos)
        << converted.output;
}

// 81 notes lie off the map: a kit of a kick and 90 names of no drum leaves
// nine unmapped, though they are among the first 128 samples the SoundFont
// takes from the conversion before the kit's end tells their fate.
TEST(notes, samples_left_without_a_note_off_the_map_are_named_and_the_files_still_written)
{
    scratch dir;
    kit spec{.entries = {{"kick", pcm(60, 1)}}};
    for (int i = 1; i <= 90; ++i)
        spec.entries.push_back({"fx " + std::to_string(i), pcm(60, static_cast<std::uint32_t>(i + 1))});
    dir.write_kit("many.drumkit", spec);
    const run_result result = dir.run({"-i", "sf2,sfz,hydrogen", "many.drumkit"});
    EXPECT_EQ(result.exit_status, 0) << result.output;
    for (int i = 82; i <= 90; ++i)
        EXPECT_NE(result.output.find(lines("- sample 'fx " + std::to_string(i) +
                                           "' left unmapped: every note off the General MIDI map is taken.\n")),
                  std::string::npos)
            << i;
    EXPECT_NE(result.output.find(lines("+ instrument file '" + folder_of("many", "many.sf2") + "' written\n")),
              std::string::npos)
        << result.output;
    // 88 up, 26 down, then the General MIDI 2 notes no instrument plays.
    EXPECT_NE(result.output.find(lines("o note 127: sample 'fx 40'\n")), std::string::npos);
    EXPECT_NE(result.output.find(lines("o note 20: sample 'fx 47'\n")), std::string::npos);
    EXPECT_NE(result.output.find(lines("o note 27: sample 'fx 68'\n")), std::string::npos);
    EXPECT_NE(result.output.find(lines("o note 87: sample 'fx 81'\n")), std::string::npos);
    EXPECT_EQ(result.output.find("sample 'fx 82'\n"), std::string::npos);
}

struct refused_map_case {
    std::vector<std::string> arguments;
    std::string map;  // written as map.txt when not empty
    std::string line;
};

void PrintTo(const refused_map_case& c, std::ostream* out)
{
    *out << testing::PrintToString(c.arguments);
}

constexpr std::size_t max_map_bytes = 1 << 20;

// A map of exactly `size` bytes: "60 s" and a comment that fills it.
std::string map_of_bytes(std::size_t size)
{
    const std::string line = "60 s\n";
    return line + "#" + std::string(size - line.size() - 2, 'x') + "\n";
}

// One line that says why, status 2, nothing converted.
TEST(notes, a_map_that_cannot_be_used_is_refused_before_the_first_kit)
{
    const std::vector<refused_map_case> cases = {
        {{"-m", "map.txt", "k.drumkit"}, "36 k\n",
         "- option '-m' needs '-i': the note map is for instrument files; 'zeverive --help' lists the options.\n"},
        {{"-l", "--note-map=map.txt", "k.drumkit"}, "36 k\n",
         "- option '-m' needs '-i': the note map is for instrument files; 'zeverive --help' lists the options.\n"},
        {{"-i", "sfz", "-m"}, "", "- option '-m' needs a file; 'zeverive --help' lists the options.\n"},
        {{"-i", "sfz", "--note-map=", "k.drumkit"}, "",
         "- option '--note-map' needs a file; 'zeverive --help' lists the options.\n"},
        {{"-i", "sfz", "-m", "missing.txt", "k.drumkit"}, "", "- can't read the note map 'missing.txt': "},
        {{"-i", "sfz", "-m", "map.txt", "k.drumkit"}, "# fine\n36 k\n\nSnare 38\n",
         "- the note map 'map.txt', line 4: a note (0 to 127 or a General MIDI drum name), a blank and a pattern expected.\n"},
        {{"-i", "sfz", "-mmap.txt", "k.drumkit"}, "128 k\n",
         "- the note map 'map.txt', line 1: a note (0 to 127 or a General MIDI drum name), a blank and a pattern expected.\n"},
        {{"-i", "sfz", "-m", "map.txt", "k.drumkit"}, map_of_bytes(max_map_bytes + 1),
         "- can't read the note map 'map.txt': it is larger than 1 MiB.\n"},
    };
    for (const refused_map_case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c));
        scratch dir;
        dir.write_kit("k.drumkit", {.entries = {{"s", pcm(2)}}});
        if (!c.map.empty())
            dir.write("map.txt", bytes(c.map.begin(), c.map.end()));
        const run_result result = dir.run(c.arguments);
        // The host's reason ends the line of an unreadable map, with one
        // full stop whether the host's words end in one or not.
        if (c.line.back() == '\n') {
            EXPECT_EQ(result.output, lines(c.line));
        } else {
            EXPECT_EQ(result.output.rfind(c.line, 0), 0u) << result.output;
            const std::string reason = result.output.substr(std::min(c.line.size(), result.output.size()));
            ASSERT_GT(reason.size(), 2u) << result.output;
            EXPECT_EQ(reason.substr(reason.size() - lines(".\n").size()), lines(".\n")) << result.output;
            EXPECT_NE(reason[reason.size() - lines(".\n").size() - 1], '.') << result.output;
        }
        EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1);
        EXPECT_EQ(result.exit_status, 2);
        EXPECT_EQ(files_under(dir.work()).size(), c.map.empty() ? 1u : 2u);
    }
}

// A map that can't be read ends its line with the host's reason: on
// Linux the system's error, or for a folder, which opens without one, the
// file's kind.
TEST(notes, a_map_that_cannot_be_read_is_refused_with_the_hosts_reason)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"maps", "not a regular file"},
        {"missing.txt", "No such file or directory"},
    };
    for (const auto& [map, reason] : cases) {
        SCOPED_TRACE(map);
        scratch dir;
        dir.write_kit("k.drumkit", {.entries = {{"s", pcm(2)}}});
        dir.make_directory("maps");
        const run_result result = dir.run({"-i", "sfz", "-m", map, "k.drumkit"});
        EXPECT_EQ(result.exit_status, 2);
        const std::string line = "- can't read the note map '" + map + "': ";
        EXPECT_EQ(result.output.rfind(line, 0), 0u) << result.output;
        if (!windows_host()) {
            EXPECT_EQ(result.output, line + reason + ".\n");
        }
    }
}

// 1 MiB is a map still; a byte more is refused (above).
TEST(notes, a_map_of_exactly_the_largest_size_is_read)
{
    scratch dir;
    dir.write_kit("k.drumkit", {.entries = {{"s", pcm(2)}}});
    const std::string map = map_of_bytes(max_map_bytes);
    ASSERT_EQ(map.size(), max_map_bytes);
    dir.write("map.txt", bytes(map.begin(), map.end()));
    const run_result result = dir.run({"-i", "sfz", "-m", "map.txt", "k.drumkit"});
    EXPECT_EQ(result.exit_status, 0) << result.output;
    EXPECT_NE(result.output.find(lines("o note 60 Hi Bongo: sample 's'\n")),
              std::string::npos)
        << result.output;
}

}  // namespace
}  // namespace e2e
