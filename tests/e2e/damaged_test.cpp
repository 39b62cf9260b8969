// Damaged kits: -t says which kits are intact, -r gets back what damage
// left whole, and the options that don't go with -t are refused.
#include "harness.h"
#include "hostile_kits.h"

#include "wav/little_endian.h"

#include <csignal>
#include <filesystem>
#include <map>
#include <sstream>

namespace e2e {
namespace {

using kit_builder::build;
using kit_builder::entry;
using kit_builder::kit;
using kit_builder::pcm;

constexpr std::size_t head_bytes = 39;

bytes joined(bytes first, const bytes& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// A kit of three samples, and where its second entry's length lies.
const kit three{.entries = {{"kick", pcm(40, 1)}, {"snare", pcm(50, 2)}, {"hat", pcm(36, 3)}}};
constexpr std::size_t second_head = 160 + head_bytes + 80;
// And one of four, with where its third entry's head lies.
const kit four{.entries = {three.entries[0], three.entries[1], three.entries[2], {"tom", pcm(45, 4)}}};
constexpr std::size_t third_head = second_head + head_bytes + 100;

bytes with_byte(bytes content, std::size_t at, unsigned char value)
{
    content[at] = value;
    return content;
}

std::string test_report(int damaged, int samples, long data_bytes, const char* seconds)
{
    return std::string(damaged > 0 ? "- some kits are damaged!\n" : "+ all kits are intact.\n") +
           "o damaged files: " + std::to_string(damaged) + "   tested samples: " + std::to_string(samples) +
           " (" + std::to_string(data_bytes) + " bytes, " + seconds + " seconds)\n";
}

struct test_case {
    const char* what;
    bytes content;
    std::string lines;  // after the count line
    int status;
};

void PrintTo(const test_case& c, std::ostream* out)
{
    *out << c.what;
}

class tested_kits : public testing::TestWithParam<test_case> {};

TEST_P(tested_kits, are_called_intact_or_damaged)
{
    const test_case& c = GetParam();
    scratch dir;
    dir.write("k.drumkit", c.content);
    const run_result result = dir.run({"-t", "k.drumkit"});
    EXPECT_EQ(result.exit_status, c.status);
    const std::string head = opened("k.drumkit") + "+ " +
                             std::to_string(zeverive::little_endian::i32_at(c.content.data() + zeverive::kit_format::magic_bytes)) +
                             " samples\n";
    EXPECT_EQ(result.output.substr(0, result.output.find("o damaged files")),
              lines(head + c.lines + (c.status == 0 ? "+ all kits are intact.\n" : "- some kits are damaged!\n")));
    expect_files(dir.work(), {{"k.drumkit", c.content}});
}

INSTANTIATE_TEST_SUITE_P(
    damaged, tested_kits,
    testing::Values(
        test_case{"intact", build(three), "+ kit is intact.\n", 0},
        // Names of every kind real kits hold, and empty entries, are no damage.
        test_case{"odd names and empty entries",
                  build({.entries = {{"first", pcm(8, 1)}, {"", pcm(40, 2)}, {"tom\x01", pcm(40, 3)},
                                     {"gone", {}, 0}, {std::string("hat\0old", 7), pcm(40, 4)},
                                     {"caf\xE9", pcm(40, 5)}}}),
                  "+ kit is intact.\n", 0},
        test_case{"zeros after the last entry", joined(build(three), bytes(700, 0)),
                  "o 700 bytes after the last counted entry\n+ kit is intact.\n", 0},
        test_case{"bytes after the last entry that hold no entry", joined(build(three), pcm(20, 9)),
                  "o 40 bytes after the last counted entry\n+ kit is intact.\n", 0},
        test_case{"a count one too low", build({.sample_count = 3, .entries = three.entries}),
                  "o 111 bytes after the last counted entry\n"
                  "o 1 more entries after the counted ones; -r recovers them\n- kit is damaged!\n",
                  3},
        test_case{"two kits joined", joined(build(three), build(three)),
                  "o 529 bytes after the last counted entry\n"
                  "o another kit's head at byte 529: its entries follow\n"
                  "o 3 more entries after the counted ones; -r recovers them\n- kit is damaged!\n",
                  3},
        // Every damage the path finds, with the bytes it passes over.
        test_case{"a length above the limit", with_byte(build(three), second_head + 38, 0x40),
                  "- damage at byte 279: 139 bytes hold no entry; the next entry stands at byte 418\n"
                  "- 1 of the count's 3 entries not found\n- kit is damaged!\n",
                  3},
        test_case{"a length above the limit after two whole entries", with_byte(build(four), third_head + 38, 0x40),
                  "- damage at byte 418: 111 bytes hold no entry; the next entry stands at byte 529\n"
                  "- 1 of the count's 4 entries not found\n- kit is damaged!\n",
                  3},
        test_case{"cut inside a sample", [] {
                      bytes content = build(three);
                      content.resize(content.size() - 7);
                      return content;
                  }(),
                  "- the file ends inside the sample at byte 418\n- kit is damaged!\n", 3},
        // Where the chain breaks right after a length, an entry inside its
        // data that ends exactly where the file does shows the length
        // changed: the entry stands, the changed one is damage.
        test_case{"a length that runs into the next entry", with_byte(build(three), second_head + 35, 70),
                  "- damage at byte 279: 139 bytes hold no entry; the next entry stands at byte 418\n"
                  "- 1 of the count's 3 entries not found\n- kit is damaged!\n",
                  3}),
    [](const testing::TestParamInfo<test_case>& param) { return case_name(param.param.what); });

TEST(tested_kits, the_closing_report_counts_damaged_files_and_tested_samples)
{
    scratch dir;
    dir.write_kit("a.drumkit", three);
    dir.write("b.drumkit", build({.sample_count = 3, .entries = three.entries}));
    const run_result result = dir.run({"-t", "a.drumkit", "b.drumkit", "missing.drumkit"});
    EXPECT_EQ(result.exit_status, 3);
    // The uncounted sample of b is read too: 3 + 3 samples.
    const std::string tail = result.output.substr(result.output.find("- some kits"));
    EXPECT_EQ(tail, lines(test_report(2, 6, 504, "0.006")));
}

// ---- recovering ---------------------------------------------------------------

// Every whole entry before the damaged length comes back, the one right
// before it too, whose end meets the head a conversion finds too long: it
// is named unchecked, as its data may have gained or lost bytes.
TEST(recovered_kits, go_on_past_a_damaged_length)
{
    struct damaged_length {
        const kit& whole;
        std::size_t head;  // the damaged entry's head
        std::size_t found;
        std::vector<std::size_t> written;  // the entries that come back
    };
    for (const damaged_length& c : {damaged_length{three, second_head, 418, {0, 2}},
                                    damaged_length{four, third_head, 529, {0, 1, 3}}}) {
        SCOPED_TRACE(c.head);
        scratch dir;
        const bytes content = with_byte(build(c.whole), c.head + 38, 0x40);
        dir.write("k.drumkit", content);
        const run_result result = dir.run({"-r", "k.drumkit"});
        std::string expected =
            opened("k.drumkit") + "+ " + std::to_string(c.whole.entries.size() + 1) + " samples\n";
        std::map<std::string, bytes> files{{"k.drumkit", content}};
        for (const std::size_t index : c.written) {
            const entry& e = c.whole.entries[index];
            if (index == c.written.back())
                expected += "o sample '" + c.whole.entries[c.written[c.written.size() - 2]].name +
                            ".wav' is unchecked: damage follows at byte " + std::to_string(c.head) +
                            "; listen to it\n"
                            "o damage at byte " + std::to_string(c.head) + ": looking for the next entry\n" +
                            "+ next entry found at byte " + std::to_string(c.found) + " (" +
                            std::to_string(c.found - c.head) + " bytes passed over)\n";
            expected += sample_line(e.name, e.name + ".wav", e.data.size());
            files[e.name + ".wav"] = wav_file(e.data);
        }
        const std::string recovered = std::to_string(c.written.size());
        std::string report = closing_report(1, 0);
        report.insert(report.find("thanks"),
                      lines("o recovered samples: " + recovered + "\no unchecked samples: 1\n"));
        EXPECT_EQ(result.output,
                  lines(expected + "o recovered " + recovered + " of an unknown number of samples\n") + report);
        EXPECT_EQ(result.exit_status, 3);
        expect_files(dir.work(), files);
    }
}

TEST(recovered_kits, take_the_entries_past_the_count_and_pad_a_cut_sample)
{
    scratch dir;
    bytes content = build({.sample_count = 2, .entries = three.entries});
    content.resize(content.size() - 10);
    dir.write("k.drumkit", content);
    const run_result result = dir.run({"-r", "k.drumkit"});
    bytes padded = three.entries[2].data;
    std::fill(padded.end() - 10, padded.end(), 0);
    EXPECT_NE(result.output.find(lines(sample_line("hat", "hat.wav", 72) +
                                       "o the file ends inside this sample: the rest is silence\n"
                                       "o recovered 3 of an unknown number of samples\n")),
              std::string::npos)
        << result.output;
    EXPECT_EQ(result.exit_status, 3);
    expect_files(dir.work(), {{"k.drumkit", content},
                              {"kick.wav", wav_file(three.entries[0].data)},
                              {"snare.wav", wav_file(three.entries[1].data)},
                              {"hat.wav", wav_file(padded)}});
}

TEST(recovered_kits, a_damaged_magic_is_passed_over_only_before_three_chained_entries)
{
    scratch dir;
    const bytes content = with_byte(build(three), 0, 'X');
    dir.write("three.drumkit", content);
    const run_result recovered = dir.run({"-r", "-d", "out", "three.drumkit"});
    EXPECT_NE(recovered.output.find(lines("o damage at byte 0: looking for the next entry\n"
                                          "+ next entry found at byte 160 (160 bytes passed over)\n")),
              std::string::npos)
        << recovered.output;
    EXPECT_EQ(files_in(dir.path("out")).size(), 3u);

    const kit two{.entries = {{"kick", pcm(40, 1)}, {"snare", pcm(50, 2)}}};
    dir.write("two.drumkit", with_byte(build(two), 0, 'X'));
    const run_result refused = dir.run({"-r", "-d", "out2", "two.drumkit"});
    EXPECT_EQ(refused.output.substr(0, refused.output.find("- some")),
              lines(opened("two.drumkit") + "not a .drumkit file!\a\n"));
    EXPECT_FALSE(std::filesystem::exists(dir.path("out2")));
}

TEST(recovered_kits, list_what_a_recovery_would_write)
{
    scratch dir;
    dir.write("k.drumkit", build({.sample_count = 3, .entries = three.entries}));
    const run_result result = dir.run({"-r", "-l", "k.drumkit"});
    EXPECT_EQ(result.output,
              lines(opened("k.drumkit") + "+ 3 samples\n"
                    "kick\tkick.wav\t80\t0.001\nsnare\tsnare.wav\t100\t0.001\nhat\that.wav\t72\t0.001\n"
                    "+ total: 3 samples, 252 bytes, 0.003 seconds\n"
                    "o recovered 3 of an unknown number of samples\n"
                    "- some files could not be listed!\n"
                    "o skipped files: 1   listed samples: 3 (252 bytes, 0.003 seconds)\n"
                    "o recovered samples: 3\n"));
    EXPECT_EQ(result.exit_status, 3);
    expect_files(dir.work(), {{"k.drumkit", read_file(dir.path("k.drumkit"))}});
}

TEST(recovered_kits, get_instrument_files_for_the_samples_they_have)
{
    scratch dir;
    dir.write("k.drumkit", with_byte(build(three), second_head + 38, 0x40));
    const run_result result = dir.run({"-r", "-i", "sfz", "-d", "out", "k.drumkit"});
    EXPECT_NE(result.output.find(lines("o the instrument files hold only the 2 recovered samples.\n")),
              std::string::npos)
        << result.output;
    const auto tree = files_under(dir.path("out"));
    EXPECT_EQ(tree.count("k/kick.wav"), 1u);
    EXPECT_EQ(tree.count("k/hat.wav"), 1u);
    EXPECT_EQ(tree.count("k/snare.wav"), 0u);
    EXPECT_EQ(tree.count("k/k.sfz"), 1u);
}

// The user's notes go to the samples recovered, and the SFZ file plays
// those and no other.
TEST(recovered_kits, give_the_note_map_s_notes_to_the_recovered_samples)
{
    scratch dir;
    dir.write("k.drumkit", with_byte(build(three), second_head + 38, 0x40));
    const std::string map = "60 hat\n";
    dir.write("my.map", bytes(map.begin(), map.end()));
    const run_result result = dir.run({"-r", "-k", "-i", "sfz", "-m", "my.map", "k.drumkit"});
    EXPECT_EQ(result.exit_status, 3) << result.output;
    const bytes sfz = read_file(dir.path("k/k.sfz"));
    std::map<std::string, std::string> keys;  // file: note, from each region line
    std::istringstream text(std::string(sfz.begin(), sfz.end()));
    for (std::string line; std::getline(text, line);) {
        const std::size_t sample = line.find(" sample=");
        if (line.starts_with("<region> key=") && sample != std::string::npos)
            keys[line.substr(sample + 8)] = line.substr(13, line.find(' ', 13) - 13);
    }
    EXPECT_EQ(keys.size(), 2u) << std::string(sfz.begin(), sfz.end());
    EXPECT_EQ(keys.count("kick.wav"), 1u);
    EXPECT_EQ(keys["hat.wav"], "60");
    const auto tree = files_under(dir.path("k"));
    EXPECT_EQ(tree.count("snare.wav"), 0u);
}

// A bad spot inside the second sample: that sample gets no file, and the
// run goes on with the entry after it. (Wine hands the shim's EIO to the
// tool as ERROR_NOT_READY, in its own words.)
TEST(recovered_kits, abandon_a_sample_with_a_read_error_and_go_on)
{
    if (!fault_shim_available())
        GTEST_SKIP() << "needs the fault shim";
    scratch dir;
    dir.write_kit("k.drumkit", three);
    const run_result result = dir.run({"-r", "-v", "k.drumkit"}, {.faults = {{"FAULT_READ_EIO_AT", "330,340"}}});
    EXPECT_EQ(result.output.substr(0, result.output.find("- some files")),
              lines(opened("k.drumkit") + "+ 4 samples\n" + sample_line("kick", "kick.wav", 80) +
                    "- read error inside the sample at byte 279: sample abandoned\n"
                    "o reason: " + std::string(windows_host() ? "Not ready." : "Input/output error") + "\n" +
                    sample_line("hat", "hat.wav", 72) + "o recovered 2 of an unknown number of samples\n"));
    EXPECT_EQ(result.exit_status, 3);
    expect_files(dir.work(), {{"k.drumkit", build(three)},
                              {"kick.wav", wav_file(three.entries[0].data)},
                              {"hat.wav", wav_file(three.entries[2].data)}});
}

// A bad spot inside the first of two samples of one name, in the kit's
// own folder (where samples of one name are numbered): the abandoned one
// names no file, and the second is written under the name a conversion
// that never met the first would give it.
TEST(recovered_kits, a_sample_abandoned_gives_its_name_to_the_next_of_that_name)
{
    if (!fault_shim_available())
        GTEST_SKIP() << "needs the fault shim";
    scratch dir;
    const kit twice{.entries = {three.entries[0], three.entries[1], {"snare", pcm(36, 3)}, {"hat", pcm(45, 4)}}};
    dir.write_kit("k.drumkit", twice);
    const run_result result =
        dir.run({"-r", "-k", "k.drumkit"}, {.faults = {{"FAULT_READ_EIO_AT", "330,340"}}});
    EXPECT_EQ(result.exit_status, 3) << result.output;
    expect_files(dir.path("k"), {{"kick.wav", wav_file(twice.entries[0].data)},
                                 {"snare.wav", wav_file(twice.entries[2].data)},
                                 {"hat.wav", wav_file(twice.entries[3].data)}});
}

// A signal that comes while the run is deep inside a kit ends it there, in
// every mode, with the closing line of an interrupted run and nothing said
// of the kit's end: the signal arrives inside a search built to cost it the
// most, once half of the kit was read, or inside megabytes of zeros that a
// conversion passes over looking for the first entry (early: a build that
// reads three bytes at a time reads the zeros before it slowly).
TEST(damaged_kits, a_signal_inside_a_search_or_a_run_of_zeros_ends_the_run)
{
    if (!fault_shim_available())
        GTEST_SKIP() << "needs the fault shim";
    struct deep_kit {
        const char* what;
        hostile_kits::hostile_kind kind;
        std::size_t signal_bytes;  // read before the signal comes
        std::vector<std::vector<std::string>> modes;
    };
    constexpr std::size_t kit_bytes = 4 * 1024 * 1024;
    const std::vector<deep_kit> kits = {
        {"a search", hostile_kits::hostile_kind::empty_runs, kit_bytes / 2, {{"-t"}, {"-r"}, {"-r", "-l"}}},
        {"zeros", hostile_kits::hostile_kind::zeros, 64 * 1024, {{}, {"-l"}, {"-k"}, {"-t"}, {"-r"}, {"-r", "-l"}}},
    };
    // Under wine a console program gets Ctrl-C alone, as a console event,
    // and ends with the status an interrupted run has there.
    const std::vector<int> signals = windows_host() ? std::vector<int>{SIGINT} : std::vector<int>{SIGINT, SIGTERM, SIGHUP};
    const std::string closing = lines("- interrupted! the run stopped; no half-written file was kept.\n");
    for (const deep_kit& deep : kits) {
        const bytes content = hostile_kits::hostile_kit(deep.kind, kit_bytes);
        for (const int signal_number : signals) {
            for (const std::vector<std::string>& mode : deep.modes) {
                SCOPED_TRACE(std::string(deep.what) + " " + (mode.empty() ? "" : mode.back()) + " signal " +
                             std::to_string(signal_number));
                scratch dir;
                dir.write("k.drumkit", content);
                std::vector<std::string> arguments = mode;
                arguments.push_back("k.drumkit");
                const std::string when = std::to_string(signal_number) + "," + std::to_string(deep.signal_bytes);
                std::vector<std::pair<std::string, std::string>> faults = {{"FAULT_READ_SIGNAL", when}};
                // Wine handles the console event on a thread of its own,
                // which must come before the zeros are all read.
                if (windows_host())
                    faults.push_back({"FAULT_HOLD_SECONDS", "2"});
                const run_result stopped = dir.run(arguments, {.faults = faults});
                if (windows_host())
                    EXPECT_EQ(stopped.exit_status, 130);
                else
                    EXPECT_EQ(stopped.signal, signal_number);
                ASSERT_GE(stopped.output.size(), closing.size()) << stopped.output;
                EXPECT_EQ(stopped.output.substr(stopped.output.size() - closing.size()), closing) << stopped.output;
                // A run that read on to the end would say the kit ends early.
                EXPECT_EQ(stopped.output.find("unexpected end of file"), std::string::npos) << stopped.output;
                EXPECT_EQ(stopped.output.find("entries not found"), std::string::npos) << stopped.output;
            }
        }
    }
}

// What a conversion writes, -r writes too, whatever the names and the
// bytes after the kit: the names a conversion takes as they come, padding
// that old copy programs add, an empty entry before a cut.
TEST(recovered_kits, write_every_file_a_conversion_writes)
{
    struct read_alike {
        const char* what;
        bytes content;
        int status;  // of the conversion, -r and -t alike
    };
    const kit names{.entries = {{"\xD0\xB1\xD0\xB0\xD1\x80", pcm(40, 1)}, {"", {}, 0},
                                {"\x83h\x83\x89\x83\x80", pcm(50, 2)}, {"\xE9tude", pcm(300, 3)}}};
    bytes cut = build(names);
    cut.resize(cut.size() - 100);
    const kit with_empty{.entries = {three.entries[0], {"", {}, 0}, three.entries[1], three.entries[2]}};
    for (const read_alike& c : {read_alike{"padding after an empty entry", joined(build(with_empty), bytes(128, 0x1A)), 0},
                                read_alike{"Cyrillic and Shift-JIS names, an empty one, a cut", cut, 3}}) {
        SCOPED_TRACE(c.what);
        scratch dir;
        dir.write("k.drumkit", c.content);
        const run_result converted = dir.run({"-d", "plain", "k.drumkit"});
        const run_result recovered = dir.run({"-r", "-d", "recovered", "k.drumkit"});
        const run_result tested = dir.run({"-t", "k.drumkit"});
        EXPECT_EQ(converted.exit_status, c.status);
        EXPECT_EQ(recovered.exit_status, c.status);
        EXPECT_EQ(tested.exit_status, c.status) << tested.output;
        EXPECT_TRUE(files_in(dir.path("recovered")) == files_in(dir.path("plain")));
        if (c.status == 0) {
            std::string expected = converted.output;
            for (std::size_t at; (at = expected.find("'plain")) != std::string::npos;)
                expected.replace(at, 6, "'recovered");
            EXPECT_EQ(recovered.output, expected);
        }
    }
}

// A kit behind another file's bytes: -r and -t read it from its head, a
// conversion refuses it as before.
TEST(recovered_kits, find_the_kit_s_head_behind_another_file_s_bytes)
{
    scratch dir;
    const bytes content = joined(pcm(512, 7), build(three));
    dir.write("k.drumkit", content);
    const run_result converted = dir.run({"-d", "plain", "k.drumkit"});
    EXPECT_NE(converted.output.find(lines("not a .drumkit file!\a\n")), std::string::npos) << converted.output;
    const run_result recovered = dir.run({"-r", "-d", "out", "k.drumkit"});
    EXPECT_EQ(recovered.output.substr(0, recovered.output.find("- some files")),
              lines(opened("k.drumkit") + "o kit head found at byte 1024\n+ 4 samples\n" +
                    sample_line("kick", host_path("out", "kick.wav"), 80) +
                    sample_line("snare", host_path("out", "snare.wav"), 100) +
                    sample_line("hat", host_path("out", "hat.wav"), 72) +
                    "o recovered 3 of an unknown number of samples\n"));
    EXPECT_EQ(recovered.exit_status, 3);
    expect_files(dir.path("out"), {{"kick.wav", wav_file(three.entries[0].data)},
                                   {"snare.wav", wav_file(three.entries[1].data)},
                                   {"hat.wav", wav_file(three.entries[2].data)}});
    const run_result tested = dir.run({"-t", "k.drumkit"});
    EXPECT_EQ(tested.output.substr(0, tested.output.find("- some kits")),
              lines(opened("k.drumkit") + "o kit head found at byte 1024\n+ 4 samples\n"
                    "- damage at byte 0: 1024 bytes before the kit's head\n- kit is damaged!\n"));
    EXPECT_EQ(tested.exit_status, 3);
}

// ---- what goes with -t ------------------------------------------------------

TEST(damaged_options, test_takes_verbose_and_nothing_else)
{
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"-t", "-d", "out", "k.drumkit"}, "-d"}, {{"-t", "-k", "k.drumkit"}, "-k"},
        {{"-t", "-i", "sfz", "k.drumkit"}, "-i"}, {{"-tl", "k.drumkit"}, "-l"},
        {{"-r", "--test", "k.drumkit"}, "-r"}, {{"-t", "-m", "notes.txt", "k.drumkit"}, "-m"},
    };
    for (const auto& [arguments, option] : cases) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        scratch dir;
        dir.write_kit("k.drumkit", three);
        const run_result result = dir.run(arguments);
        EXPECT_EQ(result.output,
                  lines("- option '-t' takes no '" + option + "'; 'zeverive --help' lists the options.\n"));
        EXPECT_EQ(result.exit_status, 2);
        expect_tree(dir.work(), {{"k.drumkit", build(three)}});
    }
    scratch dir;
    dir.write_kit("k.drumkit", three);
    const run_result verbose = dir.run({"-t", "-v", "k.drumkit"});
    EXPECT_EQ(verbose.exit_status, 0) << verbose.output;
}

}  // namespace
}  // namespace e2e
