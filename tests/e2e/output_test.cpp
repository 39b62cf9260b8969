// What the tool does around the files it writes: it never replaces
// anything, reports directories, and stops when it can't write.
#include "harness.h"

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace e2e {
namespace {

using kit_builder::build;
using kit_builder::kit;
using kit_builder::pcm;

const std::string exists_line_kick = "- file 'kick.wav' already exists! skipping file.\n";

TEST(existing_files, are_left_alone_and_their_data_is_passed_over)
{
    scratch dir;
    const bytes kick = pcm(10, 1), snare = pcm(20, 2);
    const bytes old = {'o', 'l', 'd'};
    dir.write_kit("k.drumkit", {.entries = {{"kick", kick}, {"snare", snare}}});
    dir.write("kick.wav", old);

    const run_result result = dir.run({"k.drumkit"});

    EXPECT_EQ(result.output, lines("--> kit 'k.drumkit' opened\n+ 3 samples\n"
                                   "-> sample 'kick' ('kick.wav'), len=20 bytes\n" +
                                   exists_line_kick +
                                   "-> sample 'snare' ('snare.wav'), len=40 bytes\n"
                                   "+ kit completely converted.\n") +
                                 closing_report(0, 1));
    EXPECT_EQ(result.exit_status, 0);
    expect_files(dir.work(), {{"k.drumkit", read_file(dir.path("k.drumkit"))},
                              {"kick.wav", old},
                              {"snare.wav", wav_file(snare)}});
}

TEST(existing_files, a_second_run_skips_everything_and_changes_nothing)
{
    scratch dir;
    const bytes kick = pcm(10, 1);
    dir.write_kit("k.drumkit", {.entries = {{"kick", kick}}});
    ASSERT_EQ(dir.run({"k.drumkit"}).exit_status, 0);
    const run_result again = dir.run({"k.drumkit"});
    EXPECT_EQ(again.output, lines("--> kit 'k.drumkit' opened\n+ 2 samples\n"
                                  "-> sample 'kick' ('kick.wav'), len=20 bytes\n" +
                                  exists_line_kick + "+ kit completely converted.\n") +
                                closing_report(0, 1));
    EXPECT_TRUE(read_file(dir.path("kick.wav")) == wav_file(kick));
}

TEST(existing_files, same_name_twice_in_a_kit_and_across_kits)
{
    scratch dir;
    const bytes a = pcm(2, 1), b = pcm(3, 2), c = pcm(4, 3);
    dir.write_kit("one.drumkit", {.entries = {{"kick", a}, {"KICK\\kick.wav", b}}});
    dir.write_kit("two.drumkit", {.entries = {{"x/kick", c}}});
    const run_result result = dir.run({"one.drumkit", "two.drumkit"});
    EXPECT_EQ(result.output,
              lines("--> kit 'one.drumkit' opened\n+ 3 samples\n"
                    "-> sample 'kick' ('kick.wav'), len=4 bytes\n"
                    "-> sample 'KICK\\kick.wav' ('kick.wav'), len=6 bytes\n" +
                    exists_line_kick +
                    "+ kit completely converted.\n"
                    "--> kit 'two.drumkit' opened\n+ 2 samples\n"
                    "-> sample 'x/kick' ('kick.wav'), len=8 bytes\n" +
                    exists_line_kick + "+ kit completely converted.\n") +
                  closing_report(0, 2));
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_TRUE(read_file(dir.path("kick.wav")) == wav_file(a));
}

TEST(existing_files, anything_under_the_name_counts_as_existing)
{
    if (windows_host())
        GTEST_SKIP() << "symbolic links and POSIX permissions";
    scratch dir;
    dir.write_kit("k.drumkit",
                  {.entries = {{"link", pcm(2)}, {"locked", pcm(2)}, {"folder", pcm(2)}}});
    ASSERT_EQ(::symlink("nowhere", dir.path("link.wav").c_str()), 0);
    dir.write("locked.wav", {'x'});
    dir.make_directory("folder.wav");
    dir.give_to_unprivileged_user();
    ::chmod(dir.path("locked.wav").c_str(), 0);

    const run_result result = dir.run({"k.drumkit"}, {.unprivileged = true});

    EXPECT_EQ(result.output, lines("--> kit 'k.drumkit' opened\n+ 4 samples\n"
                                   "-> sample 'link' ('link.wav'), len=4 bytes\n"
                                   "- file 'link.wav' already exists! skipping file.\n"
                                   "-> sample 'locked' ('locked.wav'), len=4 bytes\n"
                                   "- file 'locked.wav' already exists! skipping file.\n"
                                   "-> sample 'folder' ('folder.wav'), len=4 bytes\n"
                                   "- file 'folder.wav' already exists! skipping file.\n"
                                   "+ kit completely converted.\n") +
                                 closing_report(0, 3));
    EXPECT_FALSE(std::filesystem::exists(dir.path("nowhere")));
}

TEST(existing_files, data_of_a_skipped_sample_must_be_in_the_kit)
{
    scratch dir;
    bytes content = build({.entries = {{"kick", pcm(10)}}});
    content.resize(content.size() - 1);
    dir.write("k.drumkit", content);
    dir.write("kick.wav", {'o'});
    const run_result result = dir.run({"k.drumkit"});
    EXPECT_EQ(result.output, lines("--> kit 'k.drumkit' opened\n+ 2 samples\n"
                                   "-> sample 'kick' ('kick.wav'), len=20 bytes\n" +
                                   exists_line_kick +
                                   "- unexpected end of file! file must be corrupt!\n") +
                                 closing_report(1, 1));
    EXPECT_EQ(result.exit_status, 3);
}

std::vector<std::string> sorted_lines(const std::string& text)
{
    std::vector<std::string> all;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        all.push_back(line);
    std::sort(all.begin(), all.end());
    return all;
}

TEST(directories, are_reported_with_their_path_and_not_counted)
{
    scratch dir;
    dir.make_directory("kits/sub.drumkit");
    dir.make_directory("kits/other");
    const run_result result = dir.run({host_path("kits", "*")});
    // Entries come in the directory's own order.
    const std::string report = closing_report(0, 0);
    ASSERT_GE(result.output.size(), report.size());
    EXPECT_EQ(result.output.substr(result.output.size() - report.size()), report);
    const std::string prefix = host_path("kits", "");
    EXPECT_EQ(sorted_lines(result.output.substr(0, result.output.size() - report.size())),
              sorted_lines(lines("'" + prefix + ".' = dir\n'" + prefix + "..' = dir\n'" + prefix +
                                 "other' = dir\n'" + prefix + "sub.drumkit' = dir\n")));
    EXPECT_EQ(result.exit_status, 0);
}

TEST(directories, a_link_to_a_directory_is_a_directory)
{
    if (windows_host())
        GTEST_SKIP() << "symbolic links";
    scratch dir;
    dir.make_directory("real");
    ASSERT_EQ(::symlink("real", dir.path("linked.drumkit").c_str()), 0);
    const run_result result = dir.run({"linked.drumkit"});
    EXPECT_EQ(result.output, lines("'linked.drumkit' = dir\n") + closing_report(0, 0));
}

TEST(permissions, a_read_only_kit_converts)
{
    if (windows_host())
        GTEST_SKIP() << "POSIX permissions";
    scratch dir;
    const bytes data = pcm(4);
    dir.write_kit("k.drumkit", {.entries = {{"s", data}}});
    dir.give_to_unprivileged_user();
    ::chmod(dir.path("k.drumkit").c_str(), 0444);
    const run_result result = dir.run({"k.drumkit"}, {.unprivileged = true});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.output, lines("--> kit 'k.drumkit' opened\n+ 2 samples\n"
                                   "-> sample 's' ('s.wav'), len=8 bytes\n"
                                   "+ kit completely converted.\n") +
                                 closing_report(0, 0));
    EXPECT_TRUE(read_file(dir.path("s.wav")) == wav_file(data));
}

TEST(fatal, a_read_only_directory_stops_the_run)
{
    if (windows_host())
        GTEST_SKIP() << "POSIX permissions";
    scratch dir;
    dir.write_kit("k.drumkit", {.entries = {{"s", pcm(4)}}});
    dir.write_kit("later.drumkit", {.entries = {{"t", pcm(4)}}});
    dir.give_to_unprivileged_user();
    ::chmod(dir.work().c_str(), 0555);
    const run_result result = dir.run({"k.drumkit", "later.drumkit"}, {.unprivileged = true});
    EXPECT_EQ(result.output, lines("--> kit 'k.drumkit' opened\n+ 2 samples\n"
                                   "-> sample 's' ('s.wav'), len=8 bytes\n"
                                   "can't create file 's.wav'!\a\n"));
    EXPECT_EQ(result.exit_status, 1);
}

TEST(fatal, a_full_disk_leaves_no_partial_file)
{
    if (windows_host())
        GTEST_SKIP() << "file size limits are POSIX";
    scratch dir;
    const bytes small = pcm(100, 1);
    dir.write_kit("k.drumkit", {.entries = {{"small", small}, {"large", pcm(50000, 2)}}});
    const run_result result = dir.run({"k.drumkit"}, {.file_size_limit_bytes = 10000});
    EXPECT_EQ(result.output, lines("--> kit 'k.drumkit' opened\n+ 3 samples\n"
                                   "-> sample 'small' ('small.wav'), len=200 bytes\n"
                                   "-> sample 'large' ('large.wav'), len=100000 bytes\n"
                                   "can't write file 'large.wav'!\a\n"));
    EXPECT_EQ(result.exit_status, 1);
    expect_files(dir.work(), {{"k.drumkit", read_file(dir.path("k.drumkit"))},
                              {"small.wav", wav_file(small)}});
}

TEST(fatal, out_of_memory_stops_the_run_before_any_file)
{
    if (windows_host())
        GTEST_SKIP() << "address space limits are POSIX";
    if (sanitized_binary())
        GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space for its shadow "
                        "memory, so the tool can't start under a 16 MiB limit";
    scratch dir;
    dir.write_kit("k.drumkit", {.entries = {{"big", pcm(10000000)}}});
    // Room for the program, not for a 20 MB buffer on top of it.
    const run_result result = dir.run({"k.drumkit"}, {.address_space_limit_bytes = 16 << 20});
    EXPECT_EQ(result.output, lines("--> kit 'k.drumkit' opened\n+ 2 samples\n"
                                   "-> sample 'big' ('big.wav'), len=20000000 bytes\n"
                                   "- out of memory!\a\n"));
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_FALSE(std::filesystem::exists(dir.path("big.wav")));
}

}  // namespace
}  // namespace e2e
