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

// What may stand under a sample's name, and how a test puts it there.
struct occupant {
    const char* sample;
    bool posix_only;  // needs what only a POSIX host offers
    void (*make)(const scratch& dir, const std::string& file);
};

const std::vector<occupant> occupants = {
    {"folder", false, [](const scratch& dir, const std::string& file) { dir.make_directory(file); }},
    // Windows: the read-only attribute, which wine keeps in the mode bits.
    {"readonly", false,
     [](const scratch& dir, const std::string& file) {
         dir.write(file, {'x'});
         ::chmod(dir.path(file).c_str(), 0444);
     }},
    // Under wine a dangling link is no file at all, and a move replaces it.
    {"link", true,
     [](const scratch& dir, const std::string& file) {
         ASSERT_EQ(::symlink("nowhere", dir.path(file).c_str()), 0);
     }},
    // Windows: a file its access list keeps from us; wine takes the mode bits.
    {"locked", false,
     [](const scratch& dir, const std::string& file) {
         dir.write(file, {'x'});
         ::chmod(dir.path(file).c_str(), 0);
     }},
};

TEST(existing_files, anything_under_the_name_counts_as_existing)
{
    scratch dir;
    kit drumkit;
    std::string expected = "--> kit 'k.drumkit' opened\n";
    std::vector<const occupant*> used;
    for (const occupant& o : occupants) {
        if (!o.posix_only || !windows_host())
            used.push_back(&o);
    }
    expected += "+ " + std::to_string(used.size() + 1) + " samples\n";
    for (const occupant* o : used) {
        const std::string sample = o->sample;
        drumkit.entries.push_back({sample, pcm(2)});
        expected += "-> sample '" + sample + "' ('" + sample + ".wav'), len=4 bytes\n" +
                    "- file '" + sample + ".wav' already exists! skipping file.\n";
    }
    expected += "+ kit completely converted.\n";
    dir.write_kit("k.drumkit", drumkit);
    dir.give_to_unprivileged_user();
    for (const occupant* o : used)
        o->make(dir, std::string(o->sample) + ".wav");

    // Root may read a locked file; the tool must find it there all the same.
    // Wine's prefix belongs to the user who runs the suite.
    const run_result result = dir.run({"k.drumkit"}, {.unprivileged = !windows_host()});

    EXPECT_EQ(result.output, lines(expected) + closing_report(0, static_cast<int>(used.size())));
    EXPECT_FALSE(std::filesystem::exists(dir.path("nowhere")));
    EXPECT_EQ(read_file(dir.path("readonly.wav")), bytes{'x'});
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

// Under wine a Linux symbolic link stands for a Windows directory link.
// Named or matched by a pattern (where a POSIX listing calls it a link,
// not a directory), it is the directory it points to.
TEST(directories, a_link_to_a_directory_is_a_directory)
{
    const std::vector<std::string> arguments =
        windows_host() ? std::vector<std::string>{"linked.drumkit"}
                       : std::vector<std::string>{"linked.drumkit", "linked*"};
    for (const std::string& argument : arguments) {
        SCOPED_TRACE(argument);
        scratch dir;
        dir.make_directory("real");
        ASSERT_EQ(::symlink("real", dir.path("linked.drumkit").c_str()), 0);
        const run_result result = dir.run({argument});
        EXPECT_EQ(result.output, lines("'linked.drumkit' = dir\n") + closing_report(0, 0));
    }
}

// A directory that may be listed but not entered: nothing in it can be
// examined, but the listing says which entries are directories.
TEST(directories, in_a_directory_that_cannot_be_entered_are_still_directories)
{
    if (windows_host())
        GTEST_SKIP() << "listing without entering is a POSIX permission";
    scratch dir;
    dir.make_directory("rnox/sub");
    dir.give_to_unprivileged_user();
    // Readable, not searchable, for the user who runs the tool.
    ::chmod(dir.path("rnox").c_str(), 0644);
    const run_result result = dir.run({"rnox/*"}, {.unprivileged = true});
    const std::string report = closing_report(0, 0);
    ASSERT_GE(result.output.size(), report.size()) << result.output;
    EXPECT_EQ(result.output.substr(result.output.size() - report.size()), report);
    EXPECT_EQ(sorted_lines(result.output.substr(0, result.output.size() - report.size())),
              sorted_lines("'rnox/.' = dir\n'rnox/..' = dir\n'rnox/sub' = dir\n"));
    EXPECT_EQ(result.exit_status, 0);
}

// A name without wildcards is opened as named, also where the directory
// may be entered but not listed.
TEST(permissions, a_kit_named_in_a_directory_that_cannot_be_listed_converts)
{
    if (windows_host() && running_as_root())
        GTEST_SKIP() << "wine run by root ignores permissions";
    scratch dir;
    const bytes data = pcm(4);
    dir.write_kit("kits/rock.drumkit", {.entries = {{"s", data}}});
    dir.write_kit("kits/pop.drumkit", {.entries = {{"t", data}}});
    dir.give_to_unprivileged_user();
    // Searchable, not readable.
    ::chmod(dir.path("kits").c_str(), 0111);
    const std::string rock = host_path("kits", "rock.drumkit");
    const std::string pop = host_path("kits", "pop.drumkit");
    const std::string converted = "+ 2 samples\n-> sample 's' ('s.wav'), len=8 bytes\n"
                                  "+ kit completely converted.\n";
    // Alone and among others, where a failed search would give the usage
    // text or a can't-open line.
    const run_result alone = dir.run({rock}, {.unprivileged = true});
    EXPECT_EQ(alone.output, lines("--> kit '" + rock + "' opened\n" + converted) + closing_report(0, 0));
    EXPECT_EQ(alone.exit_status, 0);
    const run_result among = dir.run({pop, rock}, {.unprivileged = true});
    EXPECT_EQ(among.output, lines("--> kit '" + pop + "' opened\n+ 2 samples\n"
                                  "-> sample 't' ('t.wav'), len=8 bytes\n"
                                  "+ kit completely converted.\n"
                                  "--> kit '" + rock + "' opened\n+ 2 samples\n"
                                  "-> sample 's' ('s.wav'), len=8 bytes\n"
                                  "- file 's.wav' already exists! skipping file.\n"
                                  "+ kit completely converted.\n") +
                                closing_report(0, 1));
}

// Every pattern is searched before the first kit is converted: a later
// pattern never matches a file the same run has written.
TEST(patterns, never_match_files_the_run_has_written)
{
    scratch dir;
    const bytes data = pcm(4);
    dir.write_kit("a.drumkit", {.entries = {{"new", data}}});
    dir.write("old.wav", {'o', 'l', 'd'});
    const run_result result = dir.run({"a.drumkit", "*.wav"});
    EXPECT_EQ(result.output, lines("--> kit 'a.drumkit' opened\n+ 2 samples\n"
                                   "-> sample 'new' ('new.wav'), len=8 bytes\n"
                                   "+ kit completely converted.\n"
                                   "--> kit 'old.wav' opened\n"
                                   "not a .drumkit file!\a\n") +
                                 closing_report(1, 0));
    EXPECT_EQ(result.exit_status, 3);
    EXPECT_TRUE(read_file(dir.path("new.wav")) == wav_file(data));
}

// On a terminal a kit's names can't act as control sequences: every
// control byte shows as '?'. In a file or a pipe the names stay as they are,
// and the files always get the names the kit gives.
TEST(names, control_bytes_show_as_question_marks_on_a_terminal_only)
{
    if (windows_host())
        GTEST_SKIP() << "a pseudo-terminal is no Windows console";
    // The edges of the control bytes too: 0x1f is one, space and '~' are not.
    const std::string hostile = "red\x1b[31m\nline\x7f\x01\x1f ~";
    const std::string shown_name = "red?[31m?line??? ~";
    const bytes data = pcm(2);
    for (const bool terminal : {true, false}) {
        SCOPED_TRACE(terminal ? "terminal" : "file");
        scratch dir;
        dir.write_kit("k\x1b.drumkit", {.entries = {{hostile, data}}});
        const run_result result = dir.run({"k*.drumkit"}, {.terminal = terminal});
        const std::string& name = terminal ? shown_name : hostile;
        const std::string kit_path = terminal ? "k?.drumkit" : "k\x1b.drumkit";
        EXPECT_EQ(result.output, "--> kit '" + kit_path + "' opened\n+ 2 samples\n"
                                 "-> sample '" + name + "' ('" + name + ".wav'), len=4 bytes\n"
                                 "+ kit completely converted.\n" + closing_report(0, 0));
        EXPECT_TRUE(read_file(dir.path(hostile + ".wav")) == wav_file(data));
    }
}

// Nothing can be said about output that can't be written; the files are
// all written, and the status says the log was lost: with kit folders too,
// whose log the Windows exe writes as UTF-8 rather than in the code page.
TEST(fatal, standard_output_that_cannot_be_written_makes_the_status_1)
{
    const bytes a = pcm(4, 1), b = pcm(5, 2);
    for (const bool kit_folders : {false, true}) {
        SCOPED_TRACE(kit_folders ? "-k" : "no options");
        scratch dir;
        dir.write_kit("k.drumkit", {.entries = {{"a", a}, {"b", b}}});
        std::vector<std::string> arguments = {"k.drumkit"};
        if (kit_folders)
            arguments.insert(arguments.begin(), "-k");
        const run_result result = dir.run(arguments, {.standard_output = "/dev/full"});
        EXPECT_EQ(result.exit_status, 1);
        const std::string folder = kit_folders ? "k/" : "";
        expect_tree(dir.work(), {{"k.drumkit", read_file(dir.path("k.drumkit"))},
                                 {folder + "a.wav", wav_file(a)},
                                 {folder + "b.wav", wav_file(b)}});
    }
}

TEST(permissions, a_read_only_kit_converts)
{
    if (windows_host() && running_as_root())
        GTEST_SKIP() << "wine run by root ignores permissions and the read-only attribute";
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
    if (windows_host() && running_as_root())
        GTEST_SKIP() << "wine run by root ignores permissions and the read-only attribute";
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

// The file size limit stands for a full disk; under wine it holds the
// tool's own writes as well, since they are made in the process it limits.
TEST(fatal, a_full_disk_leaves_no_partial_file)
{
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
        GTEST_SKIP() << "wine reserves its address space at start and serves the buffer from it";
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
