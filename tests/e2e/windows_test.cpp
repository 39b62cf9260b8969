// Where the Windows build differs from the Linux one: the directory part of
// a pattern ends at any of "\", "/" and ":", names match without regard to
// case, and the file system refuses some names that Linux takes.
#include "harness.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <sys/xattr.h>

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
// leads to the longest leading part of it. Empty when there is none.
std::string wine_drive_of(const std::string& path)
{
    const char* prefix = std::getenv("WINEPREFIX");
    const char* home = std::getenv("HOME");
    const fs::path devices =
        fs::path(prefix != nullptr ? prefix : std::string(home != nullptr ? home : "") + "/.wine") /
        "dosdevices";
    std::error_code error;
    const std::string place = fs::canonical(path, error).string();
    std::string drive;
    std::size_t longest = 0;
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
        if ((place + '/').starts_with(target) && target.size() > longest) {
            longest = target.size();
            drive = std::string(1, static_cast<char>(std::toupper(name[0]))) + ":";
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
        drive = wine_drive_of(dir.work());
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

INSTANTIATE_TEST_SUITE_P(
    windows, refused_names,
    testing::Values(refused_case{"star", "a*b"}, refused_case{"question mark", "a?b"},
                    refused_case{"less than", "a<b"}, refused_case{"greater than", "a>b"},
                    refused_case{"bar", "a|b"}, refused_case{"double quote", "a\"b"}),
    [](const testing::TestParamInfo<refused_case>& param) { return case_name(param.param.what); });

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

// A file is written hidden and must be shown once it has its name. Wine
// keeps the DOS attributes of a file in this extended attribute.
TEST_F(windows_only, finished_files_are_not_hidden)
{
    scratch dir;
    const std::string probe = dir.path("probe");
    dir.write("probe", {});
    if (::setxattr(probe.c_str(), "user.DOSATTRIB", "0x20", 4, 0) != 0)
        GTEST_SKIP() << "this file system keeps no DOS attributes";
    fs::remove(probe);
    const bytes data = pcm(3);
    dir.write_kit("k.drumkit", {.entries = {{"s", data}}});

    ASSERT_EQ(dir.run({"k.drumkit"}).exit_status, 0);

    ASSERT_TRUE(read_file(dir.path("s.wav")) == wav_file(data));
    char value[32] = {};
    const ssize_t size = ::getxattr(dir.path("s.wav").c_str(), "user.DOSATTRIB", value, sizeof value - 1);
    const unsigned long attributes = size > 0 ? std::strtoul(value, nullptr, 16) : 0;
    constexpr unsigned long hidden = 0x2;
    EXPECT_EQ(attributes & hidden, 0u) << "user.DOSATTRIB " << value;
}

}  // namespace
}  // namespace e2e
