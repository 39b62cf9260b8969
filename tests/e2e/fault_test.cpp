// Whatever stops the tool, a WAV file stands under its sample's name only
// when it is complete, and a later run finishes the job.
#include "harness.h"

#include <csignal>
#include <filesystem>

namespace e2e {
namespace {

using kit_builder::build;
using kit_builder::kit;
using kit_builder::pcm;

// The ways a directory may let the tool publish a finished file.
struct publish_mode {
    const char* what;
    std::vector<std::pair<std::string, std::string>> faults;
};

const std::vector<publish_mode>& host_publish_modes()
{
    static const std::vector<publish_mode> posix = {
        {"unnamed_file", {}},
        {"hidden_file", {{"FAULT_NO_TMPFILE", "1"}}},
        {"hidden_file_renamed", {{"FAULT_NO_TMPFILE", "1"}, {"FAULT_NO_LINK", "1"}}},
        {"direct", {{"FAULT_NO_TMPFILE", "1"}, {"FAULT_NO_LINK", "1"}, {"FAULT_NO_RENAME2", "1"}}},
    };
    // The shim reaches the tool under wine too, below the Windows calls; a
    // hidden file moved under its name is the only way there.
    static const std::vector<publish_mode> windows = {{"hidden_file_moved", {}}};
    return windows_host() ? windows : posix;
}

const std::vector<publish_mode>& publish_modes = host_publish_modes();

std::vector<std::pair<std::string, std::string>> with(
    std::vector<std::pair<std::string, std::string>> faults,
    const std::vector<std::pair<std::string, std::string>>& more)
{
    faults.insert(faults.end(), more.begin(), more.end());
    return faults;
}

std::vector<std::string> leftovers(const std::string& directory)
{
    std::vector<std::string> names;
    for (const auto& [name, content] : files_in(directory)) {
        if (name.find(".tmp") != std::string::npos)
            names.push_back(name);
    }
    return names;
}

class fault_test : public testing::Test {
protected:
    void SetUp() override
    {
        if (!fault_shim_available())
            GTEST_SKIP() << "this build has no fault shim";
    }
};

TEST_F(fault_test, every_publish_mode_writes_the_same_files)
{
    for (const publish_mode& mode : publish_modes) {
        SCOPED_TRACE(mode.what);
        scratch dir;
        const bytes a = pcm(300, 1), b = pcm(7, 2);
        const kit spec{.entries = {{"a", a}, {"b", b}}};
        dir.write_kit("k.drumkit", spec);
        const run_result result = dir.run({"k.drumkit"}, {.faults = mode.faults});
        EXPECT_EQ(result.exit_status, 0);
        expect_files(dir.work(), {{"k.drumkit", build(spec)},
                                  {"a.wav", wav_file(a)},
                                  {"b.wav", wav_file(b)}});
    }
}

TEST_F(fault_test, a_name_that_appears_during_the_write_wins)
{
    for (const publish_mode& mode : publish_modes) {
        SCOPED_TRACE(mode.what);
        scratch dir;
        const bytes big = pcm(100000, 1), after = pcm(5, 2);
        dir.write_kit("k.drumkit", {.entries = {{"big", big}, {"after", after}}});
        const run_result result =
            dir.run({"k.drumkit"}, {.faults = with(mode.faults, {{"FAULT_CREATE", "big.wav"},
                                                                 {"FAULT_SIGNAL_MIN_BYTES", "1000"}})});
        EXPECT_EQ(result.output, lines("--> kit 'k.drumkit' opened\n+ 3 samples\n"
                                       "-> sample 'big' ('big.wav'), len=200000 bytes\n"
                                       "- file 'big.wav' already exists! skipping file.\n"
                                       "-> sample 'after' ('after.wav'), len=10 bytes\n"
                                       "+ kit completely converted.\n") +
                                     closing_report(0, 1));
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_EQ(read_file(dir.path("big.wav")), (bytes{'t', 'h', 'e', 'i', 'r', 's'}));
        EXPECT_TRUE(read_file(dir.path("after.wav")) == wav_file(after));
        EXPECT_EQ(leftovers(dir.work()), std::vector<std::string>{});
    }
}

TEST_F(fault_test, a_full_disk_leaves_nothing_partial_in_any_mode)
{
    for (const publish_mode& mode : publish_modes) {
        SCOPED_TRACE(mode.what);
        scratch dir;
        const bytes small = pcm(100, 1);
        dir.write_kit("k.drumkit", {.entries = {{"small", small}, {"large", pcm(50000, 2)}}});
        const run_result result =
            dir.run({"k.drumkit"}, {.file_size_limit_bytes = 10000, .faults = mode.faults});
        EXPECT_EQ(result.exit_status, 1);
        EXPECT_NE(result.output.find(lines("can't write file 'large.wav'!\a\n")), std::string::npos);
        expect_files(dir.work(), {{"k.drumkit", read_file(dir.path("k.drumkit"))},
                                  {"small.wav", wav_file(small)}});
    }
}

TEST_F(fault_test, a_name_the_file_system_refuses_stops_the_run_in_any_mode)
{
    for (const publish_mode& mode : publish_modes) {
        SCOPED_TRACE(mode.what);
        scratch dir;
        const bytes fine = pcm(4, 1);
        dir.write_kit("k.drumkit", {.entries = {{"fine", fine}, {"what?", pcm(4, 2)}}});
        const run_result result =
            dir.run({"k.drumkit"}, {.faults = with(mode.faults, {{"FAULT_REFUSE", "?"}})});
        EXPECT_EQ(result.output, lines("--> kit 'k.drumkit' opened\n+ 3 samples\n"
                                       "-> sample 'fine' ('fine.wav'), len=8 bytes\n"
                                       "-> sample 'what?' ('what?.wav'), len=8 bytes\n"
                                       "can't create file 'what?.wav'!\a\n"));
        EXPECT_EQ(result.exit_status, 1);
        expect_files(dir.work(), {{"k.drumkit", read_file(dir.path("k.drumkit"))},
                                  {"fine.wav", wav_file(fine)}});
    }
}

struct interruption {
    int signal;
    std::size_t large_values;
};

// Under wine SIGINT arrives as a console event (Ctrl-C): the tool's handler
// runs on a thread of its own and the process ends by ExitProcess, not by
// the signal.
bool ends_by_signal(int signal)
{
    return !windows_host() || signal != SIGINT;
}

// Whether the run may be asked to leave no temporary file: on Linux after
// every signal but SIGKILL, and an unnamed file needs no cleaning up; under
// wine only after Ctrl-C, for SIGTERM ends the process at once there, as
// TerminateProcess would.
bool cleans_up(const publish_mode& mode, int signal)
{
    if (windows_host())
        return signal == SIGINT;
    return signal != SIGKILL || std::string(mode.what) == "unnamed_file";
}

TEST_F(fault_test, an_interrupted_run_leaves_no_partial_file_and_a_second_run_completes)
{
    const std::vector<interruption> interruptions = {
        {SIGKILL, 10000000},  // the largest sample a kit may hold
        {SIGINT, 500000},
        {SIGTERM, 500000},
    };
    for (const publish_mode& mode : publish_modes) {
        for (const interruption& stop : interruptions) {
            // Nothing survives SIGKILL to clean up a file written under its
            // own name; that mode is the last resort of directories that
            // offer no other way.
            const bool direct = std::string(mode.what) == "direct";
            if (direct && stop.signal == SIGKILL)
                continue;
            SCOPED_TRACE(std::string(mode.what) + " signal " + std::to_string(stop.signal));
            scratch dir;
            const bytes small = pcm(10, 1), large = pcm(stop.large_values, 2);
            dir.write_kit("k.drumkit", {.entries = {{"small", small}, {"large", large}}});

            const run_result stopped = dir.run(
                {"k.drumkit"}, {.faults = with(mode.faults, {{"FAULT_SIGNAL", std::to_string(stop.signal)},
                                                             {"FAULT_SIGNAL_MIN_BYTES", "1000"},
                                                             {"FAULT_HOLD_SECONDS", "30"}})});
            if (ends_by_signal(stop.signal)) {
                EXPECT_EQ(stopped.signal, stop.signal);
            } else {
                EXPECT_EQ(stopped.output.find(lines("thanks for using ZEVERIVE!\n")), std::string::npos)
                    << stopped.output;
            }
            EXPECT_FALSE(std::filesystem::exists(dir.path("large.wav")));
            EXPECT_TRUE(read_file(dir.path("small.wav")) == wav_file(small));
            // A hidden temporary file may survive the signals that leave no
            // time to clean up, and it never takes a sample's name.
            if (cleans_up(mode, stop.signal)) {
                EXPECT_EQ(leftovers(dir.work()), std::vector<std::string>{});
            }

            const run_result again = dir.run({"k.drumkit"});
            EXPECT_EQ(again.exit_status, 0);
            EXPECT_EQ(again.output.substr(again.output.size() - closing_report(0, 1).size()),
                      closing_report(0, 1));
            EXPECT_TRUE(read_file(dir.path("large.wav")) == wav_file(large));
        }
    }
}

TEST(truncation, a_kit_cut_at_any_byte_ends_with_a_defined_outcome)
{
    const kit spec{.zero_run_bytes = 3,
                   .entries = {{"one", pcm(3, 1)}, {"empty", {}, 0}, {"two", pcm(2, 2)}}};
    const bytes whole = build(spec);
    const std::vector<std::string> last_kit_lines = {
        "+ kit completely converted.\n", "not a .drumkit file!\a\n",
        "- unexpected end of file! file must be corrupt!\n"};
    for (std::size_t size = 0; size <= whole.size(); ++size) {
        SCOPED_TRACE("cut at " + std::to_string(size));
        scratch dir;
        dir.write("k.drumkit", bytes(whole.begin(), whole.begin() + static_cast<long>(size)));
        const run_result result = dir.run({"k.drumkit"});
        const bool complete = size == whole.size();
        ASSERT_EQ(result.exit_status, complete ? 0 : 3) << result.output;
        const std::string report = closing_report(complete ? 0 : 1, 0);
        ASSERT_GE(result.output.size(), report.size());
        const std::string before = result.output.substr(0, result.output.size() - report.size());
        EXPECT_EQ(result.output.substr(before.size()), report);
        bool known_end = false;
        for (const std::string& line : last_kit_lines) {
            const std::string ending = lines(line);
            known_end = known_end || (before.size() >= ending.size() &&
                                      before.substr(before.size() - ending.size()) == ending);
        }
        EXPECT_TRUE(known_end) << result.output;
        EXPECT_EQ(complete, before.substr(before.size() - lines(last_kit_lines[0]).size()) ==
                                lines(last_kit_lines[0]));
    }
}

}  // namespace
}  // namespace e2e
