// Whatever stops the tool, a WAV file stands under its sample's name only
// when it is complete, and a later run finishes the job.
#include "harness.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <unistd.h>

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
        {"hidden_file_claimed",
         {{"FAULT_NO_TMPFILE", "1"}, {"FAULT_NO_LINK", "1"}, {"FAULT_NO_RENAME2", "1"}}},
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

// The file that a terminated process leaves marked for deletion goes when
// its handles are closed. Windows closes them before the end of the process
// is reported; wine's server closes them a moment after, so under wine the
// test looks again for up to two seconds.
std::vector<std::string> leftovers_once_settled(const std::string& directory)
{
    std::vector<std::string> found = leftovers(directory);
    for (int waited_ms = 0; windows_host() && !found.empty() && waited_ms < 2000; waited_ms += 50) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        found = leftovers(directory);
    }
    return found;
}

class fault_test : public testing::Test {
protected:
    void SetUp() override
    {
        if (!fault_shim_available())
            GTEST_SKIP() << "this build has no fault shim";
    }
};

// Also where the disk takes less than each write gives it: the rest,
// down to a last single byte, is written again.
TEST_F(fault_test, every_publish_mode_writes_the_same_files)
{
    for (const publish_mode& mode : publish_modes) {
        for (const bool short_writes : {false, true}) {
            SCOPED_TRACE(std::string(mode.what) + (short_writes ? " short writes" : ""));
            scratch dir;
            const bytes a = pcm(300, 1), b = pcm(7, 2);
            const kit spec{.entries = {{"a", a}, {"b", b}}};
            dir.write_kit("k.drumkit", spec);
            const auto faults = short_writes ? with(mode.faults, {{"FAULT_SHORT_WRITES", "1"}}) : mode.faults;
            const run_result result = dir.run({"k.drumkit"}, {.faults = faults});
            EXPECT_EQ(result.exit_status, 0) << result.output;
            expect_files(dir.work(), {{"k.drumkit", build(spec)},
                                      {"a.wav", wav_file(a)},
                                      {"b.wav", wav_file(b)}});
        }
    }
}

// A long sample goes to the system a megabyte at a time, in every mode of
// publishing: a signal then waits for one block, never for the whole file.
TEST_F(fault_test, long_samples_are_written_in_blocks_of_a_megabyte)
{
    constexpr std::size_t block_bytes = 1024 * 1024;
    const bytes large = pcm(3 * block_bytes / 2 + 7, 4);  // three blocks and a bit
    for (const publish_mode& mode : publish_modes) {
        SCOPED_TRACE(mode.what);
        scratch dir;
        dir.write_kit("k.drumkit", {.entries = {{"large", large}}});
        const run_result result = dir.run(
            {"k.drumkit"}, {.faults = with(mode.faults, {{"FAULT_WRITE_MOST_BYTES", std::to_string(block_bytes)}})});
        EXPECT_EQ(result.exit_status, 0) << result.output;
        EXPECT_TRUE(read_file(dir.path("large.wav")) == wav_file(large));
    }
}

// Into the folder the run is given, and into the kit's own folder, which
// the run has just made and in which it looks for no name before it writes.
struct appearing_name_case {
    const char* what;
    std::vector<std::string> options;
    std::string folder;  // where the files go, with its separator
};

TEST_F(fault_test, a_name_that_appears_during_the_write_wins)
{
    const std::string separator = windows_host() ? "\\" : "/";
    const appearing_name_case cases[] = {
        {"the given folder", {}, ""},
        {"the kit's own folder", {"-k"}, "k" + separator},
    };
    for (const appearing_name_case& c : cases) {
        for (const publish_mode& mode : publish_modes) {
            SCOPED_TRACE(std::string(c.what) + ", " + mode.what);
            scratch dir;
            const bytes big = pcm(100000, 1), after = pcm(5, 2);
            dir.write_kit("k.drumkit", {.entries = {{"big", big}, {"after", after}}});
            std::vector<std::string> arguments = c.options;
            arguments.push_back("k.drumkit");
            const std::string theirs = c.folder.empty() ? "big.wav" : "k/big.wav";
            const run_result result = dir.run(
                arguments, {.faults = with(mode.faults, {{"FAULT_CREATE", theirs}, {"FAULT_SIGNAL_MIN_BYTES", "1000"}})});
            EXPECT_EQ(result.output, lines("--> kit 'k.drumkit' opened\n+ 3 samples\n"
                                           "-> sample 'big' ('" + c.folder + "big.wav'), len=200000 bytes\n"
                                           "- file '" + c.folder + "big.wav' already exists! skipping file.\n"
                                           "-> sample 'after' ('" + c.folder + "after.wav'), len=10 bytes\n"
                                           "+ kit completely converted.\n") +
                                         closing_report(0, 1));
            EXPECT_EQ(result.exit_status, 0);
            EXPECT_EQ(read_file(dir.path(theirs)), (bytes{'t', 'h', 'e', 'i', 'r', 's'}));
            EXPECT_TRUE(read_file(dir.path(c.folder.empty() ? "after.wav" : "k/after.wav")) == wav_file(after));
            EXPECT_EQ(leftovers(dir.work()), std::vector<std::string>{});
            if (!c.folder.empty()) {
                EXPECT_EQ(leftovers(dir.path("k")), std::vector<std::string>{});
            }
        }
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

// Refused as FAT refuses it (EINVAL), as too long or as not of the file
// system's character set: the name is at fault, whichever step refused it.
TEST_F(fault_test, a_name_the_file_system_refuses_stops_the_run_in_any_mode)
{
    const std::vector<int> refusals =
        windows_host() ? std::vector<int>{EINVAL} : std::vector<int>{EINVAL, ENAMETOOLONG, EILSEQ};
    for (const int refusal : refusals) {
        for (const publish_mode& mode : publish_modes) {
            SCOPED_TRACE(std::string(mode.what) + ", errno " + std::to_string(refusal));
            scratch dir;
            const bytes fine = pcm(4, 1);
            dir.write_kit("k.drumkit", {.entries = {{"fine", fine}, {"what?", pcm(4, 2)}}});
            const run_result result = dir.run(
                {"k.drumkit"}, {.faults = with(mode.faults, {{"FAULT_REFUSE", "?"},
                                                             {"FAULT_REFUSE_ERRNO", std::to_string(refusal)}})});
            EXPECT_EQ(result.output, lines("--> kit 'k.drumkit' opened\n+ 3 samples\n"
                                           "-> sample 'fine' ('fine.wav'), len=8 bytes\n"
                                           "-> sample 'what?' ('what?.wav'), len=8 bytes\n"
                                           "can't create file 'what?.wav'!\a\n"));
            EXPECT_EQ(result.exit_status, 1);
            expect_files(dir.work(), {{"k.drumkit", read_file(dir.path("k.drumkit"))},
                                      {"fine.wav", wav_file(fine)}});
        }
    }
}

// A way the file system lacks is asked for once in a run, not for every
// file: the files after the first start with the way that worked.
TEST_F(fault_test, a_missing_way_of_publishing_is_tried_once_per_run)
{
    if (windows_host())
        GTEST_SKIP() << "the Windows host has one way only";
    struct way_case {
        const char* mode;
        std::map<std::string, int> calls;  // for the three files of the kit
    };
    const std::vector<way_case> cases = {
        {"hidden_file", {{"link", 3}}},
        {"hidden_file_renamed", {{"link", 1}, {"renameat2", 3}}},
        {"hidden_file_claimed", {{"link", 1}, {"renameat2", 1}, {"rename", 3}}},
    };
    for (const way_case& way : cases) {
        SCOPED_TRACE(way.mode);
        const auto mode = std::find_if(publish_modes.begin(), publish_modes.end(),
                                       [&](const publish_mode& m) { return std::string(m.what) == way.mode; });
        ASSERT_NE(mode, publish_modes.end());
        scratch dir;
        dir.write_kit("k.drumkit", {.entries = {{"a", pcm(4, 1)}, {"b", pcm(5, 2)}, {"c", pcm(6, 3)}}});
        const std::string log = dir.path("../calls.log");
        const run_result result =
            dir.run({"k.drumkit"}, {.faults = with(mode->faults, {{"FAULT_CALLS_LOG", log}})});
        EXPECT_EQ(result.exit_status, 0) << result.output;
        std::map<std::string, int> calls;
        const bytes logged = read_file(log);
        std::istringstream lines_of_log(std::string(logged.begin(), logged.end()));
        for (std::string call; std::getline(lines_of_log, call);)
            ++calls[call];
        EXPECT_EQ(calls, way.calls);
    }
}

// A hidden name that stands already (left by a run killed before) is
// passed over for the next: every file is written all the same, and no
// temporary file of this run stays.
TEST_F(fault_test, a_temporary_name_taken_already_is_passed_over)
{
    if (windows_host())
        GTEST_SKIP() << "the Windows host names its temporary files its own way";
    scratch dir;
    const bytes a = pcm(4, 1), b = pcm(6, 2);
    dir.write_kit("k.drumkit", {.entries = {{"a", a}, {"b", b}}});
    const run_result result =
        dir.run({"k.drumkit"}, {.faults = {{"FAULT_NO_TMPFILE", "1"}, {"FAULT_TEMPORARY_TAKEN", "3"}}});
    EXPECT_EQ(result.exit_status, 0) << result.output;
    expect_files(dir.work(), {{"k.drumkit", read_file(dir.path("k.drumkit"))},
                              {"a.wav", wav_file(a)},
                              {"b.wav", wav_file(b)}});
}

// When giving the finished file its name fails for another reason than
// the name, it is a failed write: the name was not at fault. The claimed
// way can't tell the two apart (its exclusive create of the name fails
// first), so it says the name can't be created.
TEST_F(fault_test, a_disk_that_fails_as_the_name_is_given_is_a_failed_write)
{
    if (windows_host())
        GTEST_SKIP() << "the Windows host's moves have cases of their own in windows_test";
    for (const publish_mode& mode : publish_modes) {
        SCOPED_TRACE(mode.what);
        const bool claimed = std::string(mode.what) == "hidden_file_claimed";
        scratch dir;
        const bytes fine = pcm(4, 1);
        dir.write_kit("k.drumkit", {.entries = {{"fine", fine}, {"lost", pcm(4, 2)}}});
        const run_result result = dir.run(
            {"k.drumkit"},
            {.faults = with(mode.faults, {{"FAULT_REFUSE", "lost.wav"},
                                          {"FAULT_REFUSE_ERRNO", std::to_string(EIO)}})});
        EXPECT_EQ(result.output, lines("--> kit 'k.drumkit' opened\n+ 3 samples\n"
                                       "-> sample 'fine' ('fine.wav'), len=8 bytes\n"
                                       "-> sample 'lost' ('lost.wav'), len=8 bytes\n" +
                                       std::string(claimed ? "can't create" : "can't write") +
                                       " file 'lost.wav'!\a\n"));
        EXPECT_EQ(result.exit_status, 1);
        expect_files(dir.work(), {{"k.drumkit", read_file(dir.path("k.drumkit"))},
                                  {"fine.wav", wav_file(fine)}});
    }
}

// Every hidden temporary file anywhere below the directory.
std::vector<std::string> temporary_files_under(const std::string& directory)
{
    std::vector<std::string> names;
    for (const auto& [name, content] : files_under(directory)) {
        if (name.find(".zeverive-") != std::string::npos)
            names.push_back(name);
    }
    return names;
}

// The SoundFont is begun at a kit's first sample and written beside the
// kit's WAV files as they pass; a kit that fails later drops it. Where the
// directory offers no unnamed file, the SoundFont and each WAV file are
// hidden files until published: none of them stays behind, whether the
// kit was cut short or the disk filled under a WAV file or under the
// SoundFont itself.
TEST_F(fault_test, a_soundfont_begun_in_a_kit_that_fails_leaves_no_temporary_file)
{
    struct font_case {
        const char* what;
        kit spec;
        std::size_t cut_bytes;  // taken off the kit's end
        long file_size_limit_bytes;
        int status;
        std::string failure_line;
    };
    const bytes hit = pcm(1000, 1);
    const std::vector<font_case> cases = {
        {"a kit cut short", {.entries = {{"kick", hit}, {"snare", hit}, {"crash", hit}}}, 3, -1, 3,
         "- unexpected end of file! file must be corrupt!\n"},
        // The crash's WAV file is larger than the limit; what the SoundFont
        // holds by then is not.
        {"a full disk under a WAV file", {.entries = {{"kick", hit}, {"snare", hit}, {"crash", pcm(20000, 2)}}},
         0, 20000, 1, "can't write file '" + host_path("rock", "crash.wav") + "'!\a\n"},
        // Each WAV file fits; the SoundFont outgrows the limit at its third sample.
        {"a full disk under the SoundFont",
         {.entries = {{"kick", hit}, {"snare", hit}, {"crash", hit}, {"ride", hit}}}, 0, 5000, 1,
         "can't write file '" + host_path("rock", "rock.sf2") + "'!\a\n"},
    };
    for (const publish_mode& mode : publish_modes) {
        for (const font_case& c : cases) {
            // wine's server writes the files, out of the limit's reach
            if (windows_host() && c.file_size_limit_bytes >= 0)
                continue;
            SCOPED_TRACE(std::string(mode.what) + ", " + c.what);
            scratch dir;
            const bytes whole = build(c.spec);
            dir.write("rock.drumkit", bytes(whole.begin(), whole.end() - static_cast<long>(c.cut_bytes)));

            const run_result result = dir.run(
                {"-i", "sf2", "rock.drumkit"},
                {.file_size_limit_bytes = c.file_size_limit_bytes, .faults = mode.faults});

            EXPECT_EQ(result.exit_status, c.status) << result.output;
            EXPECT_NE(result.output.find(lines(c.failure_line)), std::string::npos) << result.output;
            EXPECT_FALSE(std::filesystem::exists(dir.path("rock/rock.sf2")));
            EXPECT_TRUE(read_file(dir.path("rock/kick.wav")) == wav_file(hit));
            EXPECT_EQ(temporary_files_under(dir.work()), std::vector<std::string>{});
        }
    }
}

// ---- a disk that is really full ----------------------------------------------

// A small file system of its own, in an image mounted with mount -o loop,
// so that a disk fills as disks do (ENOSPC, not a limit on one process).
struct small_disk_case {
    const char* what;
    const char* type;  // for mount -t, and mkfs.TYPE makes it
    const char* make_options;
    const char* package;  // the Debian package with mkfs.TYPE
    // ext2 has unnamed files; the shim takes them away, as FAT does by itself.
    std::vector<std::pair<std::string, std::string>> faults;
};

void PrintTo(const small_disk_case& c, std::ostream* out)
{
    *out << c.what;
}

bool kernel_has(const std::string& type)
{
    std::ifstream known("/proc/filesystems");
    for (std::string line; std::getline(known, line);) {
        if (line.size() > type.size() && line.ends_with("\t" + type))
            return true;
    }
    return false;
}

bool quietly(const std::string& command)
{
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// Mounted below the scratch directory's root, beside its work directory,
// for as long as it lives; `refused` says why it couldn't be.
class small_disk {
public:
    small_disk(const scratch& dir, const small_disk_case& c, int kibibytes)
    {
        const std::filesystem::path root = std::filesystem::path(dir.work()).parent_path();
        const std::string image = (root / "disk.img").string();
        mount_point_ = (root / "disk").string();
        const std::string mkfs = std::string("/sbin/mkfs.") + c.type;
        if (!running_as_root())
            refused = "mounting needs root";
        else if (::access(mkfs.c_str(), X_OK) != 0)
            refused = "no " + mkfs + " (Debian: " + c.package + ")";
        else if (!kernel_has(c.type))
            refused = std::string("the kernel has no ") + c.type;
        else if (!quietly("truncate -s " + std::to_string(kibibytes) + "K " + image) ||
                 !quietly(mkfs + " " + c.make_options + " " + image))
            refused = mkfs + " could not make the image";
        else if (!std::filesystem::create_directory(mount_point_) ||
                 !quietly(std::string("mount -o loop -t ") + c.type + " " + image + " " + mount_point_))
            refused = "mount -o loop was refused here (no loop device, or no right to mount)";
        else
            mounted_ = true;
    }
    ~small_disk()
    {
        if (mounted_)
            quietly("umount " + mount_point_);
    }
    small_disk(const small_disk&) = delete;
    small_disk& operator=(const small_disk&) = delete;

    const std::string& mount_point() const { return mount_point_; }
    std::string refused;

private:
    std::string mount_point_;
    bool mounted_ = false;
};

class small_disks : public testing::TestWithParam<small_disk_case> {};

// The disk fills under a WAV file, or under a kit's WAV files and its
// SoundFont together; or a SoundFont is begun in a kit cut short: each time
// the run ends as it must, what it finished is whole, and no hidden
// temporary file stays on the disk.
TEST_P(small_disks, a_full_disk_leaves_no_temporary_file)
{
    if (!GetParam().faults.empty() && !fault_shim_available())
        GTEST_SKIP() << "this build has no fault shim";
    const bytes small = pcm(100, 1), hit = pcm(50000, 2);
    struct disk_case {
        const char* what;
        std::vector<std::string> options;
        kit spec;
        std::size_t cut_bytes;  // taken off the kit's end
        int status;
        // Any of these: a full disk may refuse a file's name as well as its bytes.
        std::vector<std::string> failure_lines;
        std::string finished;  // a file that must be whole, relative to the disk
    };
    const std::vector<std::string> full = {"can't write file '", "can't create file '"};
    const std::vector<disk_case> cases = {
        {"WAV files", {}, {.entries = {{"small", small}, {"large", pcm(400000, 3)}}}, 0, 1, full,
         "small.wav"},
        {"WAV files and a SoundFont", {"-i", "sf2"},
         {.entries = {{"kick", hit}, {"snare", hit}, {"crash", hit}, {"ride", hit}}}, 0, 1, full,
         "rock/kick.wav"},
        {"a SoundFont begun in a kit cut short", {"-i", "sf2"},
         {.entries = {{"kick", small}, {"snare", small}}}, 3, 3,
         {"- unexpected end of file! file must be corrupt!"}, "rock/kick.wav"},
    };
    for (const disk_case& c : cases) {
        SCOPED_TRACE(c.what);
        scratch dir;
        small_disk disk(dir, GetParam(), 512);
        if (!disk.refused.empty())
            GTEST_SKIP() << disk.refused;
        const bytes whole = build(c.spec);
        dir.write("rock.drumkit", bytes(whole.begin(), whole.end() - static_cast<long>(c.cut_bytes)));
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"-d", disk.mount_point(), "rock.drumkit"});

        const run_result result = dir.run(arguments, {.faults = GetParam().faults});

        EXPECT_EQ(result.exit_status, c.status) << result.output;
        EXPECT_TRUE(std::any_of(c.failure_lines.begin(), c.failure_lines.end(), [&](const std::string& line) {
            return result.output.find(line) != std::string::npos;
        })) << result.output;
        const auto on_disk = files_under(disk.mount_point());
        ASSERT_TRUE(on_disk.contains(c.finished)) << c.finished;
        EXPECT_TRUE(on_disk.at(c.finished) == wav_file(c.spec.entries.front().data));
        EXPECT_FALSE(on_disk.contains("rock/rock.sf2"));
        EXPECT_EQ(temporary_files_under(disk.mount_point()), std::vector<std::string>{});
    }
}

INSTANTIATE_TEST_SUITE_P(
    disks, small_disks,
    testing::Values(small_disk_case{"ext2 without unnamed files", "ext2", "-q -F -b 1024 -m 0", "e2fsprogs",
                                    {{"FAULT_NO_TMPFILE", "1"}}},
                    small_disk_case{"vfat", "vfat", "", "dosfstools", {}}),
    [](const testing::TestParamInfo<small_disk_case>& param) { return case_name(param.param.what); });

// The system's words for the read error the shim injects (EIO), as -v
// prints them: wine hands EIO to the program as ERROR_NOT_READY, in its own
// words for that code.
std::string read_error_reason()
{
    return windows_host() ? "Not ready." : "Input/output error";
}

// A kit that can't be read to its end (a dropped share, an unplugged stick)
// is not a kit that ends early: the sample being read gets no file, so a
// later run, with the kit readable again, converts it instead of skipping it.
TEST_F(fault_test, a_read_error_inside_a_sample_leaves_no_file_and_a_later_run_converts_it)
{
    const bytes one = pcm(3, 1), big = pcm(100000, 2), after = pcm(4, 3);
    const kit spec{.entries = {{"one", one}, {"big", big}, {"after", after}}};
    // Half the kit lies inside the data of "big", whatever its reader buffers.
    const std::string readable_bytes = std::to_string(build(spec).size() / 2);
    for (const bool verbose : {false, true}) {
        SCOPED_TRACE(verbose ? "-v" : "without -v");
        scratch dir;
        dir.write_kit("k.drumkit", spec);
        std::vector<std::string> arguments = {"k.drumkit"};
        if (verbose)
            arguments.insert(arguments.begin(), "-v");

        const run_result failed =
            dir.run(arguments, {.faults = {{"FAULT_READ_EIO_AFTER_BYTES", readable_bytes}}});

        EXPECT_EQ(failed.output,
                  lines("--> kit 'k.drumkit' opened\n+ 4 samples\n"
                        "-> sample 'one' ('one.wav'), len=6 bytes\n"
                        "-> sample 'big' ('big.wav'), len=200000 bytes\n"
                        "- unexpected end of file! file must be corrupt!\n" +
                        (verbose ? "o reason: " + read_error_reason() + "\n" : "")) +
                      closing_report(1, 0));
        EXPECT_EQ(failed.exit_status, 3);
        expect_files(dir.work(), {{"k.drumkit", build(spec)}, {"one.wav", wav_file(one)}});

        const run_result again = dir.run({"k.drumkit"});
        EXPECT_EQ(again.exit_status, 0) << again.output;
        expect_files(dir.work(), {{"k.drumkit", build(spec)},
                                  {"one.wav", wav_file(one)},
                                  {"big.wav", wav_file(big)},
                                  {"after.wav", wav_file(after)}});
    }
}

struct interruption {
    int signal;
    std::size_t large_values;
};

// Under wine SIGINT arrives as a console event (Ctrl-C): the tool's handler
// runs on a thread of its own and the process ends with the status the
// tool documents for an interrupted run, not by the signal.
bool ends_by_signal(int signal)
{
    return !windows_host() || signal != SIGINT;
}

constexpr int windows_interrupted_status = 130;

// Whether the run stops at its next safe point and says so: on Linux after
// every signal but SIGKILL; under wine only after Ctrl-C, for SIGTERM ends
// the process at once there, as TerminateProcess would.
bool stops_where_it_is_safe(int signal)
{
    return windows_host() ? signal == SIGINT : signal != SIGKILL;
}

// Whether the run may be asked to leave no temporary file: where it stops
// at a safe point, and an unnamed file needs no cleaning up.
bool cleans_up(const publish_mode& mode, int signal)
{
    return stops_where_it_is_safe(signal) || std::string(mode.what) == "unnamed_file";
}

// Under wine a console event is handled on a thread of its own, which must
// find the write unfinished: the shim holds the write for a moment.
std::vector<std::pair<std::string, std::string>> held_for_console_events(
    std::vector<std::pair<std::string, std::string>> faults)
{
    if (windows_host()) {
        faults.push_back({"FAULT_HOLD_SECONDS", "2"});
        faults.push_back({"FAULT_SIGNAL_GAP_MS", "300"});
    }
    return faults;
}

std::string interrupted_line()
{
    return lines("- interrupted! the run stopped; no half-written file was kept.\n");
}

TEST_F(fault_test, an_interrupted_run_leaves_no_partial_file_and_a_second_run_completes)
{
    const std::vector<interruption> interruptions = {
        {SIGKILL, 10000000},  // the largest sample a kit may hold
        {SIGINT, 500000},
        {SIGTERM, 500000},
        {SIGHUP, 500000},
    };
    for (const publish_mode& mode : publish_modes) {
        for (const interruption& stop : interruptions) {
            // Wine has no SIGHUP for a console program to receive.
            if (windows_host() && stop.signal == SIGHUP)
                continue;
            SCOPED_TRACE(std::string(mode.what) + " signal " + std::to_string(stop.signal));
            scratch dir;
            const bytes small = pcm(10, 1), large = pcm(stop.large_values, 2);
            dir.write_kit("k.drumkit", {.entries = {{"small", small}, {"large", large}, {"after", small}}});

            const auto faults = held_for_console_events(
                with(mode.faults, {{"FAULT_SIGNAL", std::to_string(stop.signal)},
                                   {"FAULT_SIGNAL_MIN_BYTES", "1000"}}));
            const run_result stopped = dir.run({"k.drumkit"}, {.faults = faults});
            if (ends_by_signal(stop.signal))
                EXPECT_EQ(stopped.signal, stop.signal);
            else
                EXPECT_EQ(stopped.exit_status, windows_interrupted_status);
            // The log, written to a file, names every file that is on disk
            // and ends by saying the run was interrupted.
            if (stops_where_it_is_safe(stop.signal)) {
                EXPECT_EQ(stopped.output, lines("--> kit 'k.drumkit' opened\n+ 4 samples\n"
                                                "-> sample 'small' ('small.wav'), len=20 bytes\n"
                                                "-> sample 'large' ('large.wav'), len=" +
                                                std::to_string(2 * stop.large_values) + " bytes\n") +
                                              interrupted_line());
            }
            EXPECT_FALSE(std::filesystem::exists(dir.path("large.wav")));
            EXPECT_FALSE(std::filesystem::exists(dir.path("after.wav")));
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
            EXPECT_TRUE(read_file(dir.path("after.wav")) == wav_file(small));
        }
    }
}

// The runs that write nothing stop as soon too: an interrupt while the kit
// is read ends the test or the listing where it is, before any verdict.
TEST_F(fault_test, an_interrupt_while_reading_stops_a_test_or_a_listing_before_its_verdict)
{
    for (const std::string mode : {"-t", "-l"}) {
        SCOPED_TRACE(mode);
        scratch dir;
        dir.write_kit("k.drumkit", {.entries = {{"small", pcm(10, 1)}, {"large", pcm(500000, 2)}}});
        dir.write_kit("next.drumkit", {.entries = {{"small", pcm(10, 1)}}});
        const run_result stopped = dir.run(
            {mode, "k.drumkit", "next.drumkit"},
            {.faults = held_for_console_events({{"FAULT_SIGNAL", std::to_string(SIGINT)},
                                                {"FAULT_SIGNAL_IN_READ", "1"}})});
        if (windows_host())
            EXPECT_EQ(stopped.exit_status, windows_interrupted_status);
        else
            EXPECT_EQ(stopped.signal, SIGINT);
        EXPECT_EQ(stopped.output, lines("--> kit 'k.drumkit' opened\n+ 3 samples\n") + interrupted_line());
    }
}

// Under --json the last event says the run was interrupted and carries the
// status an interrupted run has where it ends by a status (Windows), also
// on Linux, where the process ends by the signal.
TEST_F(fault_test, an_interrupted_json_run_ends_with_the_interrupted_status)
{
    scratch dir;
    dir.write_kit("k.drumkit", {.entries = {{"small", pcm(10, 1)}, {"large", pcm(500000, 2)}}});
    const run_result stopped = dir.run(
        {"--json", "-t", "k.drumkit"},
        {.faults = held_for_console_events({{"FAULT_SIGNAL", std::to_string(SIGINT)}, {"FAULT_SIGNAL_IN_READ", "1"}})});
    // JSON Lines end in a bare line feed on every host.
    const std::string last =
        "{\"event\":\"interrupted\",\"status\":" + std::to_string(windows_interrupted_status) + "}\n";
    ASSERT_GE(stopped.output.size(), last.size()) << stopped.output;
    EXPECT_EQ(stopped.output.substr(stopped.output.size() - last.size()), last) << stopped.output;
}

TEST_F(fault_test, a_second_interrupt_ends_the_run_at_once_and_still_removes_the_partial_file)
{
    for (const publish_mode& mode : publish_modes) {
        SCOPED_TRACE(mode.what);
        scratch dir;
        const bytes small = pcm(10, 1);
        dir.write_kit("k.drumkit", {.entries = {{"small", small}, {"large", pcm(500000, 2)}}});
        const run_result stopped = dir.run(
            {"k.drumkit"},
            {.faults = held_for_console_events(with(mode.faults, {{"FAULT_SIGNAL", std::to_string(SIGINT)},
                                                                 {"FAULT_SIGNAL_TWICE", "1"},
                                                                 {"FAULT_SIGNAL_MIN_BYTES", "1000"}}))});
        if (windows_host())
            EXPECT_EQ(stopped.exit_status, windows_interrupted_status);
        else
            EXPECT_EQ(stopped.signal, SIGINT);
        EXPECT_EQ(stopped.output.find(interrupted_line()), std::string::npos) << stopped.output;
        EXPECT_FALSE(std::filesystem::exists(dir.path("large.wav")));
        EXPECT_EQ(leftovers_once_settled(dir.work()), std::vector<std::string>{});
    }
}

// With -i sf2 two files are being written when the second interrupt comes:
// the sample's WAV file and the kit's SoundFont, begun at its first sample.
// Both go, also after a WAV file was finished while the SoundFont was
// being written (the snare's): finishing one file leaves the other's
// removal to come.
TEST_F(fault_test, a_second_interrupt_also_removes_the_soundfont_being_written)
{
    for (const publish_mode& mode : publish_modes) {
        SCOPED_TRACE(mode.what);
        scratch dir;
        dir.write_kit("rock.drumkit",
                      {.entries = {{"kick", pcm(10, 1)}, {"snare", pcm(10, 3)}, {"crash", pcm(500000, 2)}}});
        const run_result stopped = dir.run(
            {"-i", "sf2", "rock.drumkit"},
            {.faults = held_for_console_events(with(mode.faults, {{"FAULT_SIGNAL", std::to_string(SIGINT)},
                                                                 {"FAULT_SIGNAL_TWICE", "1"},
                                                                 {"FAULT_SIGNAL_MIN_BYTES", "100000"}}))});
        if (windows_host())
            EXPECT_EQ(stopped.exit_status, windows_interrupted_status);
        else
            EXPECT_EQ(stopped.signal, SIGINT);
        EXPECT_TRUE(std::filesystem::exists(dir.path("rock/kick.wav")));
        EXPECT_TRUE(std::filesystem::exists(dir.path("rock/snare.wav")));
        EXPECT_FALSE(std::filesystem::exists(dir.path("rock/crash.wav")));
        EXPECT_EQ(leftovers_once_settled(dir.path("rock")), std::vector<std::string>{});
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

// On Linux a directory that fails part way through its listing (readdir
// ending with an error, not at its end) leaves kits out: the run says so
// and counts it as a failure, for a conversion and a listing alike.
TEST_F(fault_test, a_directory_that_fails_part_way_is_a_failed_search)
{
    if (windows_host())
        GTEST_SKIP() << "the Windows host's search has a test of its own";
    scratch dir;
    constexpr int kit_count = 8;
    for (int i = 0; i < kit_count; ++i)
        dir.write_kit("kits/k" + std::to_string(i) + ".drumkit",
                      {.entries = {{"s" + std::to_string(i), pcm(2, static_cast<std::uint32_t>(i))}}});
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"kits/*.drumkit"}, std::vector<std::string>{"-l", "kits/*.drumkit"},
          std::vector<std::string>{"-v", "kits/*.drumkit"}}) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        const run_result result = dir.run(arguments, {.faults = {{"FAULT_READDIR_EIO_AFTER", "5"}}});
        const std::string failure = lines("- can't read the directory of 'kits/*.drumkit' to its end!\n");
        const std::size_t failed_at = result.output.find(failure);
        ASSERT_NE(failed_at, std::string::npos) << result.output;
        EXPECT_EQ(result.exit_status, 3) << result.output;
        const bool listing = arguments.front() == "-l";
        EXPECT_NE(result.output.find(listing ? "- some files could not be listed!" : "- some files could not be converted!"),
                  std::string::npos)
            << result.output;
        // With -v the system's reason follows, and only then.
        const std::string reason = lines("o reason: Input/output error\n");
        EXPECT_EQ(result.output.compare(failed_at + failure.size(), reason.size(), reason) == 0,
                  arguments.front() == "-v")
            << result.output;
    }
}

// The SoundFont takes its samples from the one reading of the kit: a read
// error anywhere in the kit fails the kit, with no instrument file at all
// and nothing half written, never "converted successfully".
TEST_F(fault_test, a_read_error_with_instruments_fails_the_kit)
{
    const kit spec{.entries = {{"kick", pcm(3, 1)}, {"snare", pcm(50000, 2)}, {"hat", pcm(4, 3)}}};
    scratch dir;
    dir.write_kit("rock.drumkit", spec);
    const std::string readable_bytes = std::to_string(build(spec).size() / 2);
    const run_result failed = dir.run({"-i", "hydrogen,drumgizmo,sf2,sfz", "rock.drumkit"},
                                      {.faults = {{"FAULT_READ_EIO_AFTER_BYTES", readable_bytes}}});
    EXPECT_EQ(failed.exit_status, 3) << failed.output;
    EXPECT_NE(failed.output.find(lines("- no instrument files for a kit that was not converted completely.\n")),
              std::string::npos)
        << failed.output;
    EXPECT_EQ(failed.output.find("converted successfully"), std::string::npos) << failed.output;
    const auto files = files_under(dir.work());
    for (const auto& [name, content] : files)
        EXPECT_TRUE(name == "rock.drumkit" || name == "rock/kick.wav") << name;

    // Readable again, the same command completes the kit and its files.
    const run_result again = dir.run({"-i", "hydrogen,drumgizmo,sf2,sfz", "rock.drumkit"});
    EXPECT_EQ(again.exit_status, 0) << again.output;
    EXPECT_TRUE(std::filesystem::exists(dir.path("rock/rock.sf2")));
}

// An interrupt or a fatal error while an instrument file is written leaves
// that file unpublished and writes none of the kit's later instrument
// files; the WAV files stand.
TEST_F(fault_test, an_instrument_file_cut_off_is_never_published)
{
    struct stop_case {
        const char* what;
        run_options options;
        int status;
    };
    // The samples are small; the first instrument file, drumkit.xml, is the
    // first write above 600 bytes.
    const std::vector<stop_case> stops = {
        {"interrupt", {.faults = held_for_console_events({{"FAULT_SIGNAL", std::to_string(SIGINT)},
                                                          {"FAULT_SIGNAL_MIN_BYTES", "600"}})},
         windows_host() ? windows_interrupted_status : -1},
        {"full disk", {.file_size_limit_bytes = 600}, 1},
    };
    for (const stop_case& stop : stops) {
        if (windows_host() && stop.options.file_size_limit_bytes > 0)
            continue;  // wine's server writes the files, out of the limit's reach
        SCOPED_TRACE(stop.what);
        scratch dir;
        dir.write_kit("rock.drumkit",
                      {.entries = {{"kick", pcm(3, 1)}, {"snare", pcm(3, 2)}, {"hihat closed", pcm(3, 3)}}});
        const run_result stopped = dir.run({"-i", "hydrogen,drumgizmo,sf2,sfz", "rock.drumkit"}, stop.options);
        if (stop.status == -1)
            EXPECT_EQ(stopped.signal, SIGINT) << stopped.output;
        else
            EXPECT_EQ(stopped.exit_status, stop.status) << stopped.output;
        EXPECT_EQ(stopped.output.find("instrument file"), std::string::npos) << stopped.output;
        std::set<std::string> names;
        for (const auto& [name, content] : files_under(dir.work()))
            names.insert(name);
        EXPECT_EQ(names, (std::set<std::string>{"rock.drumkit", "rock/kick.wav", "rock/snare.wav",
                                                 "rock/hihat closed.wav"}));
        EXPECT_EQ(leftovers_once_settled(dir.path("rock")), std::vector<std::string>{});
    }
}


// A SIGHUP that the caller ignores (nohup) stays ignored: the run goes on
// to its end, every file written.
TEST_F(fault_test, a_hangup_that_the_caller_ignores_stays_ignored)
{
    if (windows_host())
        GTEST_SKIP() << "wine has no SIGHUP for a console program";
    if (!std::filesystem::exists("/usr/bin/nohup"))
        GTEST_SKIP() << "no /usr/bin/nohup";
    scratch dir;
    const bytes small = pcm(10, 1), large = pcm(500000, 2);
    dir.write_kit("k.drumkit", {.entries = {{"small", small}, {"large", large}, {"after", small}}});
    const run_result result = dir.run(
        {"k.drumkit"}, {.faults = {{"FAULT_SIGNAL", std::to_string(SIGHUP)}, {"FAULT_SIGNAL_MIN_BYTES", "1000"}},
                        .wrapper = {"/usr/bin/nohup"}});
    EXPECT_EQ(result.exit_status, 0) << result.output;
    EXPECT_TRUE(read_file(dir.path("large.wav")) == wav_file(large));
    EXPECT_TRUE(read_file(dir.path("after.wav")) == wav_file(small));
}

// Stored zeros before the first entry are passed in blocks that grow, when
// listing as when converting: a few dozen reads for a megabyte, never one
// per byte.
TEST_F(fault_test, the_zero_scan_reads_in_growing_blocks_when_listing)
{
    if (windows_host())
        GTEST_SKIP() << "strace follows the Linux tool only";
    if (!std::filesystem::exists("/usr/bin/strace"))
        GTEST_SKIP() << "no /usr/bin/strace";
    const char* binary = std::getenv("ZEVERIVE_E2E_BINARY");
    if (binary != nullptr && std::string(binary).find("tiny_buffer") != std::string::npos)
        GTEST_SKIP() << "a build whose buffer holds three bytes reads three at a time";
    if (sanitized_binary())
        GTEST_SKIP() << "LeakSanitizer stops under ptrace";
    scratch dir;
    dir.write_kit("kits/z.drumkit", {.zero_run_bytes = 1 << 20, .entries = {{"tom", pcm(100, 3)}}});
    for (const std::string option : {"-l", "-k"}) {
        SCOPED_TRACE(option);
        const std::string trace = dir.path("trace-" + option.substr(1));
        const run_result result =
            dir.run({option, "-d", "out", host_path("kits", "z.drumkit")},
                    {.wrapper = {"/usr/bin/strace", "-qq", "-e", "trace=read,readv,pread64,preadv", "-o", trace}});
        EXPECT_EQ(result.exit_status, 0) << result.output;
        const bytes traced = read_file(trace);
        const std::string calls(traced.begin(), traced.end());
        std::size_t reads = 0;
        for (std::size_t at = calls.find('\n'); at != std::string::npos; at = calls.find('\n', at + 1))
            ++reads;
        EXPECT_GT(reads, 0u);
        EXPECT_LT(reads, 100u) << calls.substr(0, 2000);
    }
}

// A kit that stops fatally part way (its third WAV file can't be written)
// gets no instrument file at all, and its SoundFont, begun as the samples
// passed, is gone.
TEST_F(fault_test, a_kit_that_stops_fatally_gets_no_instrument_file)
{
    if (windows_host())
        GTEST_SKIP() << "wine's server writes the files, out of the limit's reach";
    scratch dir;
    dir.write_kit("rock.drumkit",
                  {.entries = {{"kick", pcm(3, 1)}, {"snare", pcm(3, 2)}, {"crash", pcm(20000, 3)}, {"hat", pcm(3, 4)}}});
    const run_result stopped =
        dir.run({"-i", "hydrogen,drumgizmo,sf2,sfz", "rock.drumkit"}, {.file_size_limit_bytes = 20000});
    EXPECT_EQ(stopped.exit_status, 1) << stopped.output;
    std::set<std::string> names;
    for (const auto& [name, content] : files_under(dir.work()))
        names.insert(name);
    EXPECT_EQ(names, (std::set<std::string>{"rock.drumkit", "rock/kick.wav", "rock/snare.wav"}));
}

}  // namespace
}  // namespace e2e
