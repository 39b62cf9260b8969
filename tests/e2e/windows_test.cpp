// Where the Windows build differs from the Linux one: the directory part of
// a pattern ends at any of "\", "/" and ":", names match without regard to
// case, and the file system refuses some names that Linux takes.
#include "harness.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <sys/xattr.h>
#include <cstring>

namespace e2e {
namespace {

namespace fs = std::filesystem;

using kit_builder::kit;
using kit_builder::pcm;

template <typename base>
class on_windows : public base {
protected:
    void SetUp() override
    {
        if (!windows_host())
            GTEST_SKIP() << "Windows rules";
    }
};

class windows_only : public on_windows<testing::Test> {};

// The drive on which wine shows a Linux path: the prefix's drive link that
// leads to the longest leading part of it.
struct wine_drive {
    std::string letter;  // "Z:"; empty when no drive shows the path
    std::string root;    // the Linux directory the drive shows, ending in "/"
};

wine_drive wine_drive_of(const std::string& path)
{
    const char* prefix = std::getenv("WINEPREFIX");
    const char* home = std::getenv("HOME");
    const fs::path devices =
        fs::path(prefix != nullptr ? prefix : std::string(home != nullptr ? home : "") + "/.wine") /
        "dosdevices";
    std::error_code error;
    const std::string place = fs::canonical(path, error).string();
    wine_drive drive;
    for (const auto& item : fs::directory_iterator(devices, error)) {
        const std::string name = item.path().filename().string();
        if (name.size() != 2 || name[1] != ':')
            continue;
        std::error_code unreachable;
        std::string target = fs::canonical(item.path(), unreachable).string();
        if (unreachable)
            continue;
        if (target.back() != '/')
            target += '/';
        if ((place + '/').starts_with(target) && target.size() > drive.root.size()) {
            drive.root = target;
            drive.letter = std::string(1, static_cast<char>(std::toupper(name[0]))) + ":";
        }
    }
    return drive;
}

// A kit of one sample whose name tells the kit apart from all others.
struct test_kit {
    std::string file;    // relative to the work directory, with "/"
    std::string sample;
    bytes data;
};

std::string kit_lines(const std::string& printed_path, const test_kit& k)
{
    return "--> kit '" + printed_path + "' opened\n+ 2 samples\n-> sample '" + k.sample + "' ('" +
           k.sample + ".wav'), len=" + std::to_string(k.data.size()) +
           " bytes\n+ kit completely converted.\n";
}

// The run's report of each match, one block per kit or directory, sorted:
// the search hands out entries in an order of its own.
std::vector<std::string> blocks_of(const std::string& text)
{
    std::vector<std::string> blocks;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        line += '\n';
        if (blocks.empty() || line.starts_with("-->") || line.starts_with("'"))
            blocks.push_back(line);
        else
            blocks.back() += line;
    }
    std::sort(blocks.begin(), blocks.end());
    return blocks;
}

const std::vector<test_kit> kits_in_kits = {
    {"kits/rock.drumkit", "rock_kick", pcm(3, 1)},
    {"kits/jazz.drumkit", "jazz_ride", pcm(4, 2)},
    {"kits/snare", "snare_hit", pcm(5, 3)},  // no extension
};
// Kits of the same names in the work directory: a pattern whose directory
// part is lost would convert these instead.
const std::vector<test_kit> kits_here = {
    {"rock.drumkit", "here_rock", pcm(6, 4)},
    {"jazz.drumkit", "here_jazz", pcm(7, 5)},
};

struct pattern_case {
    const char* what;
    bool drive_relative;  // the pattern starts with the drive of the work directory
    std::string pattern;
    std::string printed_prefix;
    std::vector<std::string> kit_files;    // the kits it must convert
    std::vector<std::string> directories;  // the entries it must report as directories
};

// Named by what they show, in test names and failure messages alike.
void PrintTo(const pattern_case& c, std::ostream* out)
{
    *out << c.what;
}

class patterns : public on_windows<testing::TestWithParam<pattern_case>> {};

TEST_P(patterns, convert_every_kit_they_name_and_print_its_path_as_given)
{
    const pattern_case& c = GetParam();
    scratch dir;
    std::map<std::string, bytes> expected_files;
    for (const auto* set : {&kits_in_kits, &kits_here}) {
        for (const test_kit& k : *set) {
            const kit drumkit{.entries = {{k.sample, k.data}}};
            dir.write_kit(k.file, drumkit);
            if (set == &kits_here)
                expected_files[k.file] = kit_builder::build(drumkit);
        }
    }
    std::string drive;
    if (c.drive_relative) {
        drive = wine_drive_of(dir.work()).letter;
        ASSERT_FALSE(drive.empty()) << "no wine drive shows " << dir.work();
    }
    const std::string prefix = drive + c.printed_prefix;

    std::string expected;
    for (const auto* set : {&kits_in_kits, &kits_here}) {
        for (const test_kit& k : *set) {
            if (std::find(c.kit_files.begin(), c.kit_files.end(), k.file) == c.kit_files.end())
                continue;
            expected += kit_lines(prefix + fs::path(k.file).filename().string(), k);
            expected_files[k.sample + ".wav"] = wav_file(k.data);
        }
    }
    for (const std::string& directory : c.directories)
        expected += "'" + prefix + directory + "' = dir\n";

    const run_result result = dir.run({drive + c.pattern});

    const std::string report = closing_report(0, 0);
    ASSERT_GE(result.output.size(), report.size()) << result.output;
    const std::string matches = result.output.substr(0, result.output.size() - report.size());
    EXPECT_EQ(result.output.substr(matches.size()), report);
    EXPECT_EQ(blocks_of(matches), blocks_of(lines(expected)));
    EXPECT_EQ(result.exit_status, 0);
    expect_files(dir.work(), expected_files);
}

const std::vector<std::string> rock_and_jazz = {"kits/rock.drumkit", "kits/jazz.drumkit"};

INSTANTIATE_TEST_SUITE_P(
    windows, patterns,
    testing::Values(
        pattern_case{"backslash", false, "kits\\*.drumkit", "kits\\", rock_and_jazz, {}},
        pattern_case{"forward slash", false, "kits/*.drumkit", "kits/", rock_and_jazz, {}},
        pattern_case{"the last of mixed separators", false, ".\\kits/*.drumkit", ".\\kits/",
                     rock_and_jazz, {}},
        pattern_case{"upper case", false, "KITS\\*.DRUMKIT", "KITS\\", rock_and_jazz, {}},
        pattern_case{"a name in another case prints the stored name", false,
                     "kits\\ROCK.DRUMKIT", "kits\\", {"kits/rock.drumkit"}, {}},
        pattern_case{"star dot star also matches names without a dot", false, "kits\\*.*",
                     "kits\\", {"kits/rock.drumkit", "kits/jazz.drumkit", "kits/snare"},
                     {".", ".."}},
        pattern_case{"drive and directory", true, "kits\\*.drumkit", "kits\\", rock_and_jazz, {}},
        pattern_case{"drive alone: the current directory of that drive", true, "*.drumkit", "",
                     {"rock.drumkit", "jazz.drumkit"}, {}}),
    [](const testing::TestParamInfo<pattern_case>& param) { return case_name(param.param.what); });

struct refused_case {
    const char* what;
    std::string sample;
};

void PrintTo(const refused_case& c, std::ostream* out)
{
    *out << c.what;
}

class refused_names : public on_windows<testing::TestWithParam<refused_case>> {};

// The name is only tried once the file is whole; nothing of it stays.
TEST_P(refused_names, stop_the_run)
{
    const std::string& sample = GetParam().sample;
    scratch dir;
    const bytes first = pcm(3, 1);
    const kit drumkit{.entries = {{"first", first}, {sample, pcm(2, 2)}, {"never", pcm(2, 3)}}};
    dir.write_kit("k.drumkit", drumkit);
    dir.write_kit("later.drumkit", {.entries = {{"later", pcm(2, 4)}}});

    const run_result result = dir.run({"k.drumkit", "later.drumkit"});

    EXPECT_EQ(result.output, lines("--> kit 'k.drumkit' opened\n+ 4 samples\n"
                                   "-> sample 'first' ('first.wav'), len=6 bytes\n"
                                   "-> sample '" + sample + "' ('" + sample +
                                   ".wav'), len=4 bytes\n"
                                   "can't create file '" + sample + ".wav'!\a\n"));
    EXPECT_EQ(result.exit_status, 1);
    expect_files(dir.work(), {{"k.drumkit", kit_builder::build(drumkit)},
                              {"later.drumkit", read_file(dir.path("later.drumkit"))},
                              {"first.wav", wav_file(first)}});
}

// Device names are refused alike, before anything is made, whatever the
// Windows version would make of them: with any extension, trailing blanks,
// in any case, and with the superscript digits of code page 1252.
INSTANTIATE_TEST_SUITE_P(
    windows, refused_names,
    testing::Values(refused_case{"star", "a*b"}, refused_case{"question mark", "a?b"},
                    refused_case{"less than", "a<b"}, refused_case{"greater than", "a>b"},
                    refused_case{"bar", "a|b"}, refused_case{"double quote", "a\"b"},
                    refused_case{"con", "con"}, refused_case{"PRN in capitals", "PRN"},
                    refused_case{"aux", "aux"}, refused_case{"nul with an extension", "nul.txt"},
                    refused_case{"com1 with a trailing blank", "COM1 "},
                    refused_case{"com9 with a blank before its extension", "com9 .mid"},
                    refused_case{"lpt1", "lpt1"}, refused_case{"Lpt9", "Lpt9"},
                    refused_case{"com superscript one", "com\xb9"},
                    refused_case{"LPT superscript two", "LPT\xb2"},
                    refused_case{"lpt superscript three with an extension", "lpt\xb3.x"}),
    [](const testing::TestParamInfo<refused_case>& param) { return case_name(param.param.what); });

// Names that only look like devices are files like any other.
TEST_F(windows_only, names_that_only_resemble_devices_are_written)
{
    scratch dir;
    const std::vector<std::string> names = {"con1", "com0", "lpt10", "xnul", "auxiliary", "com"};
    kit drumkit;
    std::map<std::string, bytes> expected;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const bytes data = pcm(2 + i, static_cast<std::uint32_t>(i + 1));
        drumkit.entries.push_back({names[i], data});
        expected[names[i] + ".wav"] = wav_file(data);
    }
    dir.write_kit("k.drumkit", drumkit);
    expected["k.drumkit"] = kit_builder::build(drumkit);

    const run_result result = dir.run({"k.drumkit"});

    EXPECT_EQ(result.exit_status, 0) << result.output;
    expect_files(dir.work(), expected);
}

TEST_F(windows_only, names_that_differ_only_in_case_are_one_file)
{
    scratch dir;
    const bytes upper = pcm(3, 1), lower = pcm(4, 2), snare = pcm(5, 3);
    const bytes old = {'o', 'l', 'd'};
    const kit drumkit{.entries = {{"Kick", upper}, {"kick", lower}, {"snare", snare}}};
    dir.write_kit("k.drumkit", drumkit);
    dir.write("SNARE.WAV", old);

    const run_result result = dir.run({"k.drumkit"});

    EXPECT_EQ(result.output, lines("--> kit 'k.drumkit' opened\n+ 4 samples\n"
                                   "-> sample 'Kick' ('Kick.wav'), len=6 bytes\n"
                                   "-> sample 'kick' ('kick.wav'), len=8 bytes\n"
                                   "- file 'kick.wav' already exists! skipping file.\n"
                                   "-> sample 'snare' ('snare.wav'), len=10 bytes\n"
                                   "- file 'snare.wav' already exists! skipping file.\n"
                                   "+ kit completely converted.\n") +
                                 closing_report(0, 2));
    EXPECT_EQ(result.exit_status, 0);
    expect_files(dir.work(), {{"k.drumkit", kit_builder::build(drumkit)},
                              {"Kick.wav", wav_file(upper)},
                              {"SNARE.WAV", old}});
}

// The DOS attributes of a file, which wine keeps in an extended attribute
// (0 when it keeps none).
long dos_attributes(const std::string& path)
{
    char value[32] = {};
    const ssize_t size = ::getxattr(path.c_str(), "user.DOSATTRIB", value, sizeof value - 1);
    return size > 0 ? std::strtol(value, nullptr, 16) : 0;
}

bool keeps_dos_attributes(const scratch& dir)
{
    const std::string probe = dir.path("probe");
    dir.write("probe", {});
    const bool keeps = ::setxattr(probe.c_str(), "user.DOSATTRIB", "0x20", 4, 0) == 0;
    fs::remove(probe);
    return keeps;
}

constexpr long hidden_attribute = 0x2;
constexpr long system_attribute = 0x4;

// A file is written hidden and must be shown once it has its name.
TEST_F(windows_only, finished_files_are_not_hidden)
{
    scratch dir;
    if (!keeps_dos_attributes(dir))
        GTEST_SKIP() << "this file system keeps no DOS attributes";
    const bytes data = pcm(3);
    dir.write_kit("k.drumkit", {.entries = {{"s", data}}});

    ASSERT_EQ(dir.run({"k.drumkit"}).exit_status, 0);

    ASSERT_TRUE(read_file(dir.path("s.wav")) == wav_file(data));
    EXPECT_EQ(dos_attributes(dir.path("s.wav")) & hidden_attribute, 0)
        << dos_attributes(dir.path("s.wav"));
}

// ---- files that other programs hold -------------------------------------------

std::vector<std::string> temporary_files(const std::string& directory)
{
    std::vector<std::string> names;
    for (const auto& [name, content] : files_in(directory)) {
        if (name.starts_with(".zeverive-") && name.ends_with(".tmp"))
            names.push_back(name);
    }
    return names;
}

// The helper program that holds the run's temporary file, then runs the
// tool; empty when the suite has none (or no fault shim to slow the tool).
std::string hold_new_file_helper()
{
    const char* helper = std::getenv("ZEVERIVE_E2E_HOLD_NEW_FILE");
    return helper != nullptr && fault_shim_available() ? helper : "";
}

std::string holder_report(const scratch& dir)
{
    return dir.path("../holder-report");
}

// The command that puts the helper before the tool: it holds the file for
// so many milliseconds.
std::vector<std::string> holding_it_for(const scratch& dir, int milliseconds)
{
    return {hold_new_file_helper(), holder_report(dir), std::to_string(milliseconds)};
}

// The sample's name appears while the sample is written, so the new file
// must go; a scanner holds a view of it that keeps it from being deleted
// for a moment, after it failed to open it without delete sharing. The
// write pauses long enough for the helper to map the file before the tool
// tries to delete it; the tool's waits then outlast a view held 900 ms.
const bytes big = pcm(100000, 1);
const bytes after_big = pcm(5, 2);
const kit big_then_after{.entries = {{"big", big}, {"after", after_big}}};
const std::vector<std::pair<std::string, std::string>> name_taken_while_writing = {
    {"FAULT_CREATE", "big.wav"}, {"FAULT_SIGNAL_MIN_BYTES", "1000"}, {"FAULT_PAUSE_MS", "600"}};

std::string big_then_after_log()
{
    return lines("--> kit 'k.drumkit' opened\n+ 3 samples\n"
                 "-> sample 'big' ('big.wav'), len=200000 bytes\n"
                 "- file 'big.wav' already exists! skipping file.\n"
                 "-> sample 'after' ('after.wav'), len=10 bytes\n"
                 "+ kit completely converted.\n") +
           closing_report(0, 1);
}

TEST_F(windows_only, a_file_another_program_holds_for_a_moment_is_still_removed)
{
    if (hold_new_file_helper().empty())
        GTEST_SKIP() << "no fault shim, or ZEVERIVE_E2E_HOLD_NEW_FILE names no helper program";
    scratch dir;
    dir.write_kit("k.drumkit", big_then_after);

    const run_result result =
        dir.run({"k.drumkit"}, {.faults = name_taken_while_writing, .wrapper = holding_it_for(dir, 900)});

    EXPECT_EQ(result.output, big_then_after_log());
    EXPECT_EQ(result.exit_status, 0);
    // Its handle has delete access: whoever opens the file must share
    // deleting, so nobody can block its removal by merely opening it.
    const bytes report = read_file(holder_report(dir));
    EXPECT_EQ(std::string(report.begin(), report.end()),
              "open without delete sharing: error 32\nmapped\nreleased\n");
    EXPECT_EQ(read_file(dir.path("big.wav")), (bytes{'t', 'h', 'e', 'i', 'r', 's'}));
    EXPECT_TRUE(read_file(dir.path("after.wav")) == wav_file(after_big));
    EXPECT_EQ(temporary_files(dir.work()), std::vector<std::string>{});
}

TEST_F(windows_only, a_file_held_past_the_waits_is_left_hidden)
{
    if (hold_new_file_helper().empty())
        GTEST_SKIP() << "no fault shim, or ZEVERIVE_E2E_HOLD_NEW_FILE names no helper program";
    scratch dir;
    if (!keeps_dos_attributes(dir))
        GTEST_SKIP() << "this file system keeps no DOS attributes";
    dir.write_kit("k.drumkit", big_then_after);

    const run_result result = dir.run(
        {"k.drumkit"}, {.faults = name_taken_while_writing, .wrapper = holding_it_for(dir, 3000)});

    EXPECT_EQ(result.output, big_then_after_log());
    EXPECT_EQ(result.exit_status, 0);
    const std::vector<std::string> left = temporary_files(dir.work());
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(dos_attributes(dir.path(left[0])) & hidden_attribute, hidden_attribute);
    EXPECT_EQ(read_file(dir.path("big.wav")), (bytes{'t', 'h', 'e', 'i', 'r', 's'}));
}

struct busy_move_case {
    const char* what;
    int refused_moves;
    std::string log;  // after the line of "big"
    int exit_status;
    std::vector<std::string> files;
};

void PrintTo(const busy_move_case& c, std::ostream* out)
{
    *out << c.what;
}

class busy_moves : public on_windows<testing::TestWithParam<busy_move_case>> {};

// A move refused with "access denied" is tried again, about a second in
// all; refused for longer, it is a failed write, and nothing of the file
// stays. Under wine the fault shim makes the move's look-up of its new
// name fail, where on Windows an antivirus would hold the file.
TEST_P(busy_moves, are_tried_again_for_about_a_second)
{
    const busy_move_case& c = GetParam();
    if (!fault_shim_available())
        GTEST_SKIP() << "this build has no fault shim";
    scratch dir;
    dir.write_kit("k.drumkit", big_then_after);

    const run_result result = dir.run(
        {"-v", "k.drumkit"}, {.faults = {{"FAULT_BUSY_AFTER_WRITE", std::to_string(c.refused_moves)},
                                         {"FAULT_SIGNAL_MIN_BYTES", "1000"}}});

    EXPECT_EQ(result.output, lines("--> kit 'k.drumkit' opened\n+ 3 samples\n"
                                   "-> sample 'big' ('big.wav'), len=200000 bytes\n" + c.log));
    EXPECT_EQ(result.exit_status, c.exit_status);
    std::map<std::string, bytes> expected = {{"k.drumkit", kit_builder::build(big_then_after)}};
    for (const std::string& file : c.files)
        expected[file] = file == "big.wav" ? wav_file(big) : wav_file(after_big);
    expect_files(dir.work(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    windows, busy_moves,
    testing::Values(
        busy_move_case{"refused three times", 3,
                       "-> sample 'after' ('after.wav'), len=10 bytes\n"
                       "+ kit completely converted.\n"
                       "+ all kits converted successfully.\n"
                       "o skipped files: 0   skipped samples: 0\n"
                       "thanks for using ZEVERIVE!\n"
                       "zeverive@example.org   https://zeverive.example.org\n",
                       0, {"big.wav", "after.wav"}},
        busy_move_case{"refused for longer", 1000,
                       "can't write file 'big.wav'!\a\no reason: Access denied.\n", 1, {}}),
    [](const testing::TestParamInfo<busy_move_case>& param) { return case_name(param.param.what); });

// ---- attributes ------------------------------------------------------------------

struct attribute_case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> faults;
    long attributes_after;  // of the finished file
};

void PrintTo(const attribute_case& c, std::ostream* out)
{
    *out << c.what;
}

class attributes : public on_windows<testing::TestWithParam<attribute_case>> {};

// Publishing clears the hidden bit alone; where the file system refuses
// the change but never kept the bit (some shares), there is nothing to do.
TEST_P(attributes, publishing_clears_the_hidden_bit_and_no_other)
{
    const attribute_case& c = GetParam();
    if (!fault_shim_available())
        GTEST_SKIP() << "this build has no fault shim";
    scratch dir;
    if (!keeps_dos_attributes(dir))
        GTEST_SKIP() << "this file system keeps no DOS attributes";
    const bytes data = pcm(1000, 3);
    dir.write_kit("k.drumkit", {.entries = {{"s", data}}});
    std::vector<std::pair<std::string, std::string>> faults = c.faults;
    faults.push_back({"FAULT_SIGNAL_MIN_BYTES", "1000"});

    const run_result result = dir.run({"k.drumkit"}, {.faults = faults});

    EXPECT_EQ(result.exit_status, 0) << result.output;
    ASSERT_TRUE(read_file(dir.path("s.wav")) == wav_file(data));
    EXPECT_EQ(dos_attributes(dir.path("s.wav")), c.attributes_after);
    EXPECT_EQ(temporary_files(dir.work()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    windows, attributes,
    testing::Values(attribute_case{"hidden alone", {}, 0},
                    attribute_case{"hidden and system", {{"FAULT_DOS_ATTRIB", "0x6"}}, system_attribute},
                    attribute_case{"a refused change to a file that is not hidden",
                                   {{"FAULT_DOS_ATTRIB", "none"}, {"FAULT_NO_FCHMOD", "1"}}, 0}),
    [](const testing::TestParamInfo<attribute_case>& param) { return case_name(param.param.what); });

TEST_F(windows_only, a_refused_change_to_a_hidden_file_stops_the_run_and_removes_it)
{
    if (!fault_shim_available())
        GTEST_SKIP() << "this build has no fault shim";
    scratch dir;
    if (!keeps_dos_attributes(dir))
        GTEST_SKIP() << "this file system keeps no DOS attributes";
    const kit drumkit{.entries = {{"s", pcm(3, 1)}}};
    dir.write_kit("k.drumkit", drumkit);

    const run_result result = dir.run({"-v", "k.drumkit"}, {.faults = {{"FAULT_NO_FCHMOD", "1"}}});

    EXPECT_EQ(result.output, lines("--> kit 'k.drumkit' opened\n+ 2 samples\n"
                                   "-> sample 's' ('s.wav'), len=6 bytes\n"
                                   "can't write file 's.wav'!\a\no reason: Access denied.\n"));
    EXPECT_EQ(result.exit_status, 1);
    expect_files(dir.work(), {{"k.drumkit", kit_builder::build(drumkit)}});
}

// ---- the search ------------------------------------------------------------------

// A directory that can't be read to its end leaves kits out: the run says
// so and counts it as a kit that failed, after converting what it found.
TEST_F(windows_only, a_directory_that_fails_part_way_is_a_failed_kit)
{
    if (!fault_shim_available())
        GTEST_SKIP() << "this build has no fault shim";
    scratch dir;
    // Long names, so the names come in more than one batch.
    constexpr int kit_count = 60;
    for (int i = 0; i < kit_count; ++i) {
        dir.write_kit("kits/" + std::string(150, 'k') + std::to_string(100 + i) + ".drumkit",
                      {.entries = {{"s" + std::to_string(i), pcm(2, static_cast<std::uint32_t>(i))}}});
    }

    const run_result result =
        dir.run({"-v", "kits\\*.drumkit"}, {.faults = {{"FAULT_LIST_EIO", "kits"}}});

    const std::string failure = lines("- can't read the directory of 'kits\\*.drumkit' to its end!\n"
                                      "o reason: ");
    const std::size_t failed_at = result.output.find(failure);
    ASSERT_NE(failed_at, std::string::npos) << result.output;
    const std::string before = result.output.substr(0, failed_at);
    int converted = 0;
    for (std::size_t at = before.find("+ kit completely converted."); at != std::string::npos;
         at = before.find("+ kit completely converted.", at + 1))
        ++converted;
    EXPECT_GT(converted, 0);
    EXPECT_LT(converted, kit_count);
    EXPECT_EQ(result.output.substr(result.output.size() - closing_report(1, 0).size()),
              closing_report(1, 0));
    EXPECT_EQ(result.exit_status, 3);
}

// ---- code pages and the console ----------------------------------------------

// The system locales the code-page tests run the exe under, made once with
// localedef: each sets wine's code page, while the Unix side stays UTF-8, so
// names on the disk are the Windows names whatever the locale.
struct system_locale {
    const char* name;  // as localedef and LC_ALL take it
    int code_page;
};
const std::vector<system_locale> system_locales = {
    {"en_US.UTF-8", 1252}, {"ru_RU.UTF-8", 1251}, {"ja_JP.UTF-8", 932}};
// Systems of other languages, each of whose kits only its own code page
// reads right: the tests of the default take them beside these.
const std::vector<system_locale> more_locales = {
    {"el_GR.UTF-8", 1253}, {"zh_CN.UTF-8", 936}, {"ko_KR.UTF-8", 949}};

struct made_locales {
    std::string directory;
    ~made_locales()
    {
        std::error_code ignored;
        if (!directory.empty())
            fs::remove_all(directory, ignored);
    }
};

// Makes the locale in the directory; false when localedef can't.
bool make_locale(const std::string& directory, const system_locale& locale)
{
    const std::string name = locale.name;
    const std::string command = "localedef -i " + name.substr(0, name.find('.')) + " -f UTF-8 " + directory + "/" +
                                name + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0 && fs::exists(directory + "/" + name);
}

// The directory the locales are made in, once for the test program;
// empty when it can't be made.
const std::string& locale_root()
{
    static made_locales locales;
    static bool tried = false;
    if (!tried) {
        tried = true;
        char directory[] = "/tmp/zeverive-e2e-locale-XXXXXX";
        if (::mkdtemp(directory) != nullptr)
            locales.directory = directory;
    }
    return locales.directory;
}

// Whether the locale stands in locale_root(), made now if it must be
// (localedef takes a second or more for each).
bool locale_made(const system_locale& locale)
{
    const std::string& directory = locale_root();
    if (directory.empty())
        return false;
    return fs::exists(directory + "/" + locale.name) || make_locale(directory, locale);
}

// locale_root() once it holds every locale of system_locales; empty when
// localedef can't make them all.
std::string locale_directory()
{
    for (const system_locale& locale : system_locales) {
        if (!locale_made(locale))
            return "";
    }
    return locale_root();
}

run_options in_locale(const system_locale& locale, bool terminal = false)
{
    return {.terminal = terminal,
            .environment = {{"LOCPATH", locale_root()}, {"LC_ALL", locale.name}}};
}

#define NEED_LOCALES()                                                                            \
    if (locale_directory().empty())                                                               \
    GTEST_SKIP() << "no en_US, ru_RU and ja_JP locales: localedef (Debian: locales) could not make them"

// What wine's console sends to the terminal it runs on, as the exe wrote it:
// without the cursor's hide-and-show around each write and without CRs.
std::string console_text(const std::string& terminal)
{
    std::string text = terminal;
    for (const std::string noise : {"\x1b[?25l", "\x1b[?25h", "\r"}) {
        for (std::size_t at = text.find(noise); at != std::string::npos; at = text.find(noise, at))
            text.erase(at, noise.size());
    }
    return text;
}

const std::string drums_ru = "\xd0\xa3\xd0\xb4\xd0\xb0\xd1\x80\xd0\xbd\xd1\x8b\xd0\xb5";  // "Ударные"
const std::string table_ja = "\xe8\xa1\xa8";                                               // "表"
const std::string cafe_1252 = "Caf\xe9 snare";   // as a kit of the time stores it
const std::string cafe_utf8 = "Caf\xc3\xa9 snare";
const std::string katakana_so = "\xe3\x82\xbd";  // "ソ", stored in UTF-8

// Under -k every name is the kit's, on every system, for one code page of
// the kits: a kit's folder is its file name as Windows gives it, a
// sample's file its stored bytes read in that code page (here utf-8: UTF-8
// where they are that, else Windows-1252), the -d folder the command line
// as typed, and the instrument file names exactly those files. A Russian,
// a Western and a Japanese system make the same tree and log.
TEST_F(windows_only, kit_folder_names_are_the_same_on_every_system_for_one_code_page)
{
    NEED_LOCALES();
    // Katakana that 1252 and 1251 lack, and a drum outside every code page.
    const std::string output = "\xe3\x83\x89\xe3\x83\xa9\xe3\x83\xa0 \xf0\x9f\xa5\x81";  // "ドラム 🥁"
    const bytes cafe = pcm(3, 1), kick = pcm(4, 2), so = pcm(5, 3);
    const kit russian{.entries = {{cafe_1252, cafe}, {"kick", kick}}};
    const kit japanese{.entries = {{katakana_so, so}}};

    std::map<std::string, bytes> first_tree;
    std::vector<std::string> first_log;
    for (const system_locale& locale : system_locales) {
        SCOPED_TRACE(locale.name);
        scratch dir;
        dir.write_kit("kits/" + drums_ru + ".drumkit", russian);
        dir.write_kit("kits/" + table_ja + ".drumkit", japanese);

        const run_result result =
            dir.run({"-k", "-c", "utf-8", "-i", "hydrogen", "-d", output, "kits\\*.drumkit"}, in_locale(locale));

        EXPECT_EQ(result.exit_status, 0) << result.output;
        const std::vector<std::string> log = blocks_of(result.output);
        const std::string russian_block =
            lines("--> kit 'kits\\" + drums_ru + ".drumkit' opened\n+ 3 samples\n"
                  "-> sample '" + cafe_utf8 + "' ('" + output + "\\" + drums_ru + "\\" + cafe_utf8 +
                  ".wav'), len=6 bytes\n"
                  "-> sample 'kick' ('" + output + "\\" + drums_ru + "\\kick.wav'), len=8 bytes\n"
                  "+ kit completely converted.\n"
                  "+ instrument file '" + output + "\\" + drums_ru + "\\drumkit.xml' written\n"
                  "o note 38 Acoustic Snare: sample '" + cafe_utf8 + "'\n"
                  "o note 36 Bass Drum 1: sample 'kick'\n"
                  "o note 40 Electric Snare: filled by sample '" + cafe_utf8 + "' (note 38)\n"
                  "o note 35 Acoustic Bass Drum: filled by sample 'kick' (note 36)\n");
        EXPECT_NE(std::find(log.begin(), log.end(), russian_block), log.end()) << result.output;

        std::map<std::string, bytes> tree = files_under(dir.path(output));
        std::set<std::string> names;
        for (const auto& [name, content] : tree)
            names.insert(name);
        EXPECT_EQ(names, (std::set<std::string>{drums_ru + "/" + cafe_utf8 + ".wav",
                                                drums_ru + "/kick.wav", drums_ru + "/drumkit.xml",
                                                table_ja + "/" + katakana_so + ".wav",
                                                table_ja + "/drumkit.xml"}));
        EXPECT_TRUE(tree[drums_ru + "/" + cafe_utf8 + ".wav"] == wav_file(cafe));
        EXPECT_TRUE(tree[table_ja + "/" + katakana_so + ".wav"] == wav_file(so));
        const bytes& xml = tree[drums_ru + "/drumkit.xml"];
        EXPECT_NE(std::string(xml.begin(), xml.end()).find("<filename>" + cafe_utf8 + ".wav</filename>"),
                  std::string::npos);
        if (&locale == &system_locales.front()) {
            first_tree = tree;
            first_log = log;
        } else {
            EXPECT_TRUE(tree == first_tree) << "the tree differs from " << system_locales.front().name;
            EXPECT_EQ(log, first_log);
        }
    }
}

struct default_case {
    system_locale locale;
    std::string own_kit;  // the code page of the kit it reads right; empty for 1.0's rule
};

void PrintTo(const default_case& c, std::ostream* out)
{
    *out << c.locale.name;
}

class systems_default : public on_windows<testing::TestWithParam<default_case>> {};

// Without an option a system reads the kits' names in its own code page,
// as it names files without -k: a Russian, Japanese, Greek, Chinese or
// Korean one each reads the kit of its language's names as its maker wrote
// them, the tree -c of that code page gives; a Western one keeps the names
// of 1.0, those of -c utf-8. -V says which.
TEST_P(systems_default, kit_folders_read_names_in_the_systems_code_page)
{
    const default_case& c = GetParam();
    if (!locale_made(c.locale))
        GTEST_SKIP() << "no " << c.locale.name << " locale: localedef (Debian: locales) could not make it";
    scratch dir;
    for (const std::string page : {"1251", "932", "1253", "936", "949"})
        dir.write_kit("kits/" + kit_builder::code_page_kit_file(page), kit_builder::code_page_kit(page));

    const run_result by_default = dir.run({"-k", "-d", "out", "kits\\*.drumkit"}, in_locale(c.locale));
    const run_result version = dir.run({"-V"}, in_locale(c.locale));

    EXPECT_EQ(by_default.exit_status, 0) << by_default.output;
    const std::map<std::string, bytes> tree = files_under(dir.path("out"));
    if (c.own_kit.empty()) {
        const run_result as_before = dir.run({"-k", "-c", "utf-8", "-d", "before", "kits\\*.drumkit"},
                                             in_locale(c.locale));
        EXPECT_EQ(as_before.exit_status, 0) << as_before.output;
        EXPECT_TRUE(tree == files_under(dir.path("before")));
    } else {
        std::map<std::string, bytes> own;
        const std::string folder = "names-" + c.own_kit + "/";
        for (const auto& [name, content] : tree) {
            if (name.starts_with(folder))
                own[name] = content;
        }
        EXPECT_TRUE(own == code_page_kit_tree(c.own_kit)) << testing::PrintToString(tree);
    }
    const std::string version_line =
        c.own_kit.empty() ? "o names read as utf-8\n" : "o names read in code page " + c.own_kit + "\n";
    EXPECT_EQ(version.output, lines("ZEVERIVE 1.0\nhttps://zeverive.example.org\n" + version_line));
}

INSTANTIATE_TEST_SUITE_P(windows, systems_default,
                         testing::Values(default_case{system_locales[0], ""}, default_case{system_locales[1], "1251"},
                                         default_case{system_locales[2], "932"}, default_case{more_locales[0], "1253"},
                                         default_case{more_locales[1], "936"}, default_case{more_locales[2], "949"}),
                         [](const testing::TestParamInfo<default_case>& param) {
                             return "cp" + std::to_string(param.param.locale.code_page);
                         });

// Under -c the system makes no difference: each page's kit of the names
// table gets its makers' names, and every kit the same names, on a
// Western, a Russian and a Japanese system alike.
TEST_F(windows_only, every_code_page_reads_every_kit_alike_on_every_system)
{
    NEED_LOCALES();
    scratch dir;
    const std::vector<std::string> pages = kit_builder::stored_name_code_pages();
    for (const std::string& page : pages)
        dir.write_kit("kits/" + kit_builder::code_page_kit_file(page), kit_builder::code_page_kit(page));
    std::map<std::string, std::map<std::string, bytes>> western;
    for (const system_locale& locale : system_locales) {
        for (const std::string& page : pages) {
            SCOPED_TRACE(std::string(locale.name) + ", -c " + page);
            const std::string out = "out-" + std::to_string(locale.code_page) + "-" + page;
            const run_result result = dir.run({"-k", "-c", page, "-d", out, "kits\\*.drumkit"}, in_locale(locale));
            EXPECT_EQ(result.exit_status, 0) << result.output;
            const std::map<std::string, bytes> tree = files_under(dir.path(out));
            for (const auto& [name, content] : code_page_kit_tree(page))
                EXPECT_TRUE(tree.count(name) == 1 && tree.at(name) == content) << name;
            if (&locale == &system_locales.front()) {
                western[page] = tree;
            } else {
                EXPECT_TRUE(tree == western[page]);
            }
        }
    }
}

// The notes a listing shows are the notes the conversion writes, on every
// system, with the system's default reading of the names.
TEST_F(windows_only, a_listing_with_a_note_map_shows_the_conversions_notes_on_every_system)
{
    NEED_LOCALES();
    const kit names{.entries = {{cafe_1252, pcm(3, 1)}, {"Caf\xc3\xa9 kick", pcm(4, 2)},
                                {"\xc1\xee\xf7\xea\xe0", pcm(5, 3)}, {"\x83\x6f\x83\x58", pcm(6, 4)}}};
    const std::string map = "61 Caf\xc3\xa9 s*\n62 caf? KICK\n63 \xd0\x91*\n64 \xe3\x83\x90?\n";
    for (const system_locale& locale : system_locales) {
        SCOPED_TRACE(locale.name);
        scratch dir;
        dir.write_kit("k.drumkit", names);
        dir.write("k.map", bytes(map.begin(), map.end()));

        const run_result listed = dir.run({"-l", "-i", "sfz", "-m", "k.map", "k.drumkit"}, in_locale(locale));
        const run_result converted = dir.run({"-i", "sfz", "-m", "k.map", "k.drumkit"}, in_locale(locale));

        EXPECT_EQ(listed.exit_status, 0) << listed.output;
        EXPECT_EQ(listed_notes(listed.output).size(), 4u) << listed.output;
        EXPECT_EQ(listed_notes(listed.output), written_notes(converted.output)) << converted.output;
        // Each system's own names meet the map's lines for them.
        const std::map<int, std::pair<std::size_t, std::string>> own_note = {
            {1252, {0, "61 Low Bongo"}}, {1251, {2, "63 Open Hi Conga"}}, {932, {3, "64 Low Conga"}}};
        const auto& [sample, note] = own_note.at(locale.code_page);
        const std::vector<std::string> notes = listed_notes(listed.output);
        ASSERT_GT(notes.size(), sample);
        EXPECT_EQ(notes[sample], note);
    }
}

struct outside_case {
    const char* what;
    std::string argument;  // as typed, in UTF-8
};

void PrintTo(const outside_case& c, std::ostream* out)
{
    *out << c.what;
}

class outside_the_code_page : public on_windows<testing::TestWithParam<outside_case>> {};

// A kit named outside the code page (Cyrillic on a Western system) is
// found and opened by its own name, and no '?' in its place matches other
// kits. Without -k the log is in the code page, so a file gets '?' for what
// the code page lacks; the same name on a Russian system is its own bytes.
TEST_P(outside_the_code_page, a_kit_converts_when_named_outright_or_through_a_pattern)
{
    NEED_LOCALES();
    const std::string bass = "\xd0\xb1\xd0\xb0\xd1\x81";  // "бас"
    const bytes data = pcm(2, 1);
    struct printed {
        const system_locale& locale;
        std::string bass;
    };
    for (const printed& expected : {printed{system_locales[0], "???"},
                                    printed{system_locales[1], "\xe1\xe0\xf1"}}) {
        SCOPED_TRACE(expected.locale.name);
        scratch dir;
        dir.write_kit("kits/" + bass + ".drumkit", {.entries = {{"bass", data}}});
        dir.write_kit("kits/pop.drumkit", {.entries = {{"pop", pcm(3, 2)}}});
        dir.write_kit("kits/abc.drumkit", {.entries = {{"abc", pcm(4, 3)}}});

        const run_result result = dir.run({"-d", "out", GetParam().argument}, in_locale(expected.locale));

        EXPECT_EQ(result.output, lines("--> kit 'kits\\" + expected.bass + ".drumkit' opened\n"
                                       "+ 2 samples\n-> sample 'bass' ('out\\bass.wav'), len=4 bytes\n"
                                       "+ kit completely converted.\n") +
                                     closing_report(0, 0));
        EXPECT_EQ(result.exit_status, 0);
        expect_files(dir.path("out"), {{"bass.wav", wav_file(data)}});
    }
}

INSTANTIATE_TEST_SUITE_P(
    windows, outside_the_code_page,
    testing::Values(outside_case{"named outright", "kits\\\xd0\xb1\xd0\xb0\xd1\x81.drumkit"},
                    outside_case{"through a pattern of its own letters", "kits\\\xd0\xb1*"},
                    outside_case{"through a wildcard among its letters",
                                 "kits\\\xd0\xb1\xd0\xb0?.drumkit"}),
    [](const testing::TestParamInfo<outside_case>& param) { return case_name(param.param.what); });

// Without -k a run names its files as it always did: the stored bytes go to
// the system through the code page, so a Western kit on a Russian system
// gets the Russian letter of each byte, and the log in a file holds the
// kit's bytes as they are, whatever the system.
TEST_F(windows_only, without_kit_folders_stored_names_go_through_the_code_page)
{
    NEED_LOCALES();
    const bytes data = pcm(3, 1);
    struct system_case {
        const system_locale& locale;
        std::string file;  // as it stands on the disk, in UTF-8
    };
    for (const system_case& c : {system_case{system_locales[0], cafe_utf8 + ".wav"},
                                 system_case{system_locales[1], "Caf\xd0\xb9 snare.wav"}}) {
        SCOPED_TRACE(c.locale.name);
        scratch dir;
        dir.write_kit("western.drumkit", {.entries = {{"drums\\" + cafe_1252, data}}});

        const run_result result = dir.run({"western.drumkit"}, in_locale(c.locale));

        EXPECT_EQ(result.output, lines("--> kit 'western.drumkit' opened\n+ 2 samples\n"
                                       "-> sample 'drums\\" + cafe_1252 + "' ('" + cafe_1252 +
                                       ".wav'), len=6 bytes\n+ kit completely converted.\n") +
                                     closing_report(0, 0));
        EXPECT_EQ(result.exit_status, 0);
        expect_files(dir.work(), {{"western.drumkit", read_file(dir.path("western.drumkit"))},
                                  {c.file, wav_file(data)}});
    }
}

// Without -k a file is named by the part of the stored name after its
// last "\" as the code page reads it: in 1252 and 1251 0xE9 is a letter of
// its own, so "Caf\xe9\kick" writes kick.wav and the run goes on; in 932
// 0xE9 begins a character whose second byte is 0x5C, and no separator is
// left in the name.
TEST_F(windows_only, a_stored_name_is_cut_at_its_last_separator_in_the_code_page)
{
    NEED_LOCALES();
    const std::string stored = "Caf\xe9\\kick";
    const bytes kick = pcm(3, 1), snare = pcm(4, 2);
    const kit drumkit{.entries = {{stored, kick}, {"snare", snare}}};
    struct cut_case {
        const system_locale& locale;
        std::string file;  // as it stands on the disk, in UTF-8
        std::string printed;  // as the log in a file names it, in the code page
    };
    for (const cut_case& c : {cut_case{system_locales[0], "kick.wav", "kick.wav"},
                              cut_case{system_locales[1], "kick.wav", "kick.wav"},
                              cut_case{system_locales[2], "Caf\xe9\xa5\x85kick.wav", stored + ".wav"}}) {
        SCOPED_TRACE(c.locale.name);
        scratch dir;
        dir.write_kit("rock.drumkit", drumkit);

        const run_result result = dir.run({"rock.drumkit"}, in_locale(c.locale));

        EXPECT_EQ(result.output, lines("--> kit 'rock.drumkit' opened\n+ 3 samples\n"
                                       "-> sample '" + stored + "' ('" + c.printed + "'), len=6 bytes\n"
                                       "-> sample 'snare' ('snare.wav'), len=8 bytes\n"
                                       "+ kit completely converted.\n") +
                                     closing_report(0, 0));
        EXPECT_EQ(result.exit_status, 0);
        expect_files(dir.work(), {{"rock.drumkit", kit_builder::build(drumkit)},
                                  {c.file, wav_file(kick)},
                                  {"snare.wav", wav_file(snare)}});
    }
}

// A console shows every name as it is, in any code page: the kit's path
// whole, a stored name as the run reads it (the code page without -k,
// Windows-1252 under -k), and '?' for control characters, C1 ones too,
// which a console could take for a command.
TEST_F(windows_only, the_console_shows_every_name_whole)
{
    NEED_LOCALES();
    const bytes data = pcm(3, 1);
    const std::string csi = "\xc2\x9b";  // U+009B, a terminal's one-character escape
    struct console_case {
        const char* what;
        const system_locale& locale;
        std::vector<std::string> options;
        std::string sample_line;
    };
    const std::vector<console_case> cases = {
        {"no options, Western", system_locales[0], {},
         "-> sample '" + cafe_utf8 + "' ('" + cafe_utf8 + ".wav'), len=6 bytes\n"},
        {"no options, Russian", system_locales[1], {},
         "-> sample 'Caf\xd0\xb9 snare' ('Caf\xd0\xb9 snare.wav'), len=6 bytes\n"},
        {"-k, Japanese", system_locales[2], {"-k"},
         "-> sample '" + cafe_utf8 + "' ('" + drums_ru + "_[1m\\" + cafe_utf8 + ".wav'), len=6 bytes\n"},
    };
    for (const console_case& c : cases) {
        SCOPED_TRACE(c.what);
        scratch dir;
        dir.write_kit(drums_ru + csi + "[1m.drumkit", {.entries = {{cafe_1252, data}}});
        std::vector<std::string> arguments = c.options;
        arguments.push_back("*.drumkit");

        const run_result result = dir.run(arguments, in_locale(c.locale, true));

        EXPECT_EQ(console_text(result.output),
                  "--> kit '" + drums_ru + "?[1m.drumkit' opened\n+ 2 samples\n" + c.sample_line +
                      "+ kit completely converted.\n" + console_text(closing_report(0, 0)));
        EXPECT_EQ(result.exit_status, 0);
    }
}

// In code page 932 the second byte of "表" (0x95 0x5C) and of "ソ" (0x83
// 0x5C) is the byte of "\": it is no separator, in a sample's name nor in
// a pattern.
TEST_F(windows_only, a_double_byte_character_is_never_cut_at_its_second_byte)
{
    NEED_LOCALES();
    scratch dir;
    const std::string table = "\x95\x5c";     // "表" in code page 932
    const std::string katakana = "\x83\x5c";  // "ソ"
    const bytes one = pcm(3, 1), two = pcm(4, 2);
    const kit drumkit{.entries = {{table, one}, {"drums\\" + katakana, two}}};
    dir.write_kit("\xe8\xa1\xa8.drumkit", drumkit);  // "表.drumkit", as wine shows it

    // Typed as "表.drumkit"; the tool gets it in code page 932.
    const run_result result =
        dir.run({"\xe8\xa1\xa8.drumkit"}, in_locale(system_locales[2]));

    EXPECT_EQ(result.output, lines("--> kit '" + table + ".drumkit' opened\n+ 3 samples\n"
                                   "-> sample '" + table + "' ('" + table + ".wav'), len=6 bytes\n"
                                   "-> sample 'drums\\" + katakana + "' ('" + katakana +
                                   ".wav'), len=8 bytes\n"
                                   "+ kit completely converted.\n") +
                                 closing_report(0, 0));
    EXPECT_EQ(result.exit_status, 0);
    expect_files(dir.work(), {{"\xe8\xa1\xa8.drumkit", kit_builder::build(drumkit)},
                              {"\xe8\xa1\xa8.wav", wav_file(one)},
                              {"\xe3\x82\xbd.wav", wav_file(two)}});
}

// ".." in -d is a step up, never a name whose dots Windows would drop:
// "..\out" is beside the current directory, never at the root of its drive.
TEST_F(windows_only, a_directory_above_the_current_one_is_beside_it)
{
    scratch dir;
    const bytes kick = pcm(3, 1);
    const kit drumkit{.entries = {{"kick", kick}}};
    dir.write_kit("rock.drumkit", drumkit);
    const wine_drive drive = wine_drive_of(dir.work());
    ASSERT_FALSE(drive.letter.empty()) << "no wine drive shows " << dir.work();
    // A name of this test's own, so that nothing else at the drive's root
    // can be taken for what the run wrote.
    const std::string out = "out-" + fs::path(dir.work()).parent_path().filename().string();
    struct up_case {
        std::vector<std::string> options;
        std::string folder;    // -d, relative to the work directory
        std::string written;   // where kick.wav must be, relative to the work directory
    };
    const std::vector<up_case> cases = {
        {{}, "..\\" + out, "../" + out + "/kick.wav"},
        {{}, ".\\..\\" + out + "\\deeper", "../" + out + "/deeper/kick.wav"},
        {{"-k"}, "..\\" + out, "../" + out + "/rock/kick.wav"},
    };
    for (const up_case& c : cases) {
        SCOPED_TRACE(c.folder + (c.options.empty() ? "" : " -k"));
        std::vector<std::string> arguments = c.options;
        arguments.insert(arguments.end(), {"-d", c.folder, "rock.drumkit"});

        const run_result result = dir.run(arguments);

        const std::string printed = c.folder + (c.options.empty() ? "" : "\\rock") + "\\kick.wav";
        EXPECT_EQ(result.output, lines("--> kit 'rock.drumkit' opened\n+ 2 samples\n"
                                       "-> sample 'kick' ('" + printed + "'), len=6 bytes\n"
                                       "+ kit completely converted.\n") +
                                     closing_report(0, 0));
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_TRUE(read_file(dir.path(c.written)) == wav_file(kick)) << c.written;
        std::error_code ignored;
        EXPECT_FALSE(fs::exists(drive.root + out, ignored)) << "written at the root of " << drive.letter;
        fs::remove_all(drive.root + out, ignored);
        fs::remove_all(dir.path("../" + out), ignored);
    }
}

// ---- long paths ------------------------------------------------------------------

// Past the old limit of 260 characters a path goes to the system in its
// "\\?\" form: an output directory and the kit folders below it are made
// and written, and a second run finds what the first one wrote. (Under wine
// only a long relative path shows it: a current directory that long isn't
// one wine starts a program in.)
TEST_F(windows_only, output_paths_past_the_old_path_limit_are_made_and_written)
{
    const std::string segment(100, 'd');
    const std::string deep = "out\\" + segment + "\\" + segment + "\\" + segment;
    const std::string deep_on_disk = "out/" + segment + "/" + segment + "/" + segment;
    const bytes kick = pcm(3, 1), snare = pcm(4, 2);
    const kit drumkit{.entries = {{"kick", kick}, {"snare", snare}}};
    for (const bool kit_folders : {false, true}) {
        SCOPED_TRACE(kit_folders ? "-k -d" : "-d");
        scratch dir;
        dir.write_kit("rock.drumkit", drumkit);
        std::vector<std::string> arguments = {"-d", deep, "rock.drumkit"};
        if (kit_folders)
            arguments.insert(arguments.begin(), "-k");
        const std::string printed = kit_folders ? deep + "\\rock" : deep;
        const std::string on_disk = kit_folders ? deep_on_disk + "/rock" : deep_on_disk;

        const run_result first = dir.run(arguments);

        EXPECT_EQ(first.output, lines("--> kit 'rock.drumkit' opened\n+ 3 samples\n"
                                      "-> sample 'kick' ('" + printed + "\\kick.wav'), len=6 bytes\n"
                                      "-> sample 'snare' ('" + printed + "\\snare.wav'), len=8 bytes\n"
                                      "+ kit completely converted.\n") +
                                    closing_report(0, 0));
        EXPECT_EQ(first.exit_status, 0);
        expect_tree(dir.work(), {{"rock.drumkit", kit_builder::build(drumkit)},
                                 {on_disk + "/kick.wav", wav_file(kick)},
                                 {on_disk + "/snare.wav", wav_file(snare)}});

        const run_result second = dir.run(arguments);
        EXPECT_NE(second.output.find(lines("- file '" + printed + "\\kick.wav' already exists! "
                                           "skipping file.\n")),
                  std::string::npos)
            << second.output;
        EXPECT_EQ(second.output.substr(second.output.size() - closing_report(0, 2).size()),
                  closing_report(0, 2));
        EXPECT_EQ(second.exit_status, 0);
    }
}

}  // namespace
}  // namespace e2e
