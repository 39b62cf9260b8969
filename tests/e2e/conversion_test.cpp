// A kit in, WAV files out: what the tool prints and writes for kits that
// are whole.
#include "harness.h"

#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace e2e {
namespace {

using kit_builder::entry;
using kit_builder::kit;
using kit_builder::pcm;

TEST(usage, printed_when_there_is_nothing_to_do)
{
    scratch dir;
    dir.make_directory("kits");
    dir.write("kits/rock.drumkit", kit_builder::build({}));
    const std::vector<std::vector<std::string>> argument_lists = {
        {},                                  // no pattern
        {"*.nothing"},                       // matches nothing
        {host_path("missing", "*.drumkit")}, // a directory that doesn't exist
        {host_path("kits", "")},             // a directory with an empty name pattern
    };
    for (const auto& arguments : argument_lists) {
        const run_result result = dir.run(arguments);
        EXPECT_EQ(result.output, usage_text()) << testing::PrintToString(arguments);
        EXPECT_EQ(result.exit_status, 2) << testing::PrintToString(arguments);
    }
    expect_files(dir.work(), {});
}

TEST(conversion, three_samples_become_three_wav_files)
{
    scratch dir;
    const bytes kick = pcm(1000, 1), snare = pcm(1, 2), hat = pcm(4321, 3);
    dir.write_kit("kits/rock.drumkit",
                  {.zero_run_bytes = 17,
                   .entries = {{"kick", kick}, {"snare.WAV", snare}, {"hats\\closed hat", hat}}});

    const run_result result = dir.run({host_path("kits", "*.drumkit")});

    const std::string path = host_path("kits", "rock.drumkit");
    EXPECT_EQ(result.output,
              lines("--> kit '" + path + "' opened\n+ 4 samples\n" +
                    sample_line("kick", "kick.wav", 2000) +
                    sample_line("snare.WAV", "snare.WAV", 2) +
                    sample_line("hats\\closed hat", "closed hat.wav", 8642) +
                    "+ kit completely converted.\n") +
                  closing_report(0, 0));
    EXPECT_EQ(result.exit_status, 0);
    expect_files(dir.work(), {{"kick.wav", wav_file(kick)},
                              {"snare.WAV", wav_file(snare)},
                              {"closed hat.wav", wav_file(hat)}});
}

// Started with standard input closed, the tool gets descriptor 0 for the
// first file it opens: the kit, which must read as any other.
TEST(conversion, a_kit_opened_as_descriptor_0_converts)
{
    if (windows_host())
        GTEST_SKIP() << "descriptors are the POSIX host's";
    scratch dir;
    const bytes kick = pcm(10, 1);
    dir.write_kit("k.drumkit", {.entries = {{"kick", kick}}});
    const run_result result =
        dir.run({"k.drumkit"}, {.wrapper = {"/bin/sh", "-c", "exec \"$0\" \"$@\" <&-"}});
    EXPECT_EQ(result.output, lines(opened("k.drumkit") + "+ 2 samples\n" +
                                   sample_line("kick", "kick.wav", 20) +
                                   "+ kit completely converted.\n") +
                                 closing_report(0, 0));
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_TRUE(read_file(dir.path("kick.wav")) == wav_file(kick));
}

// The other tests run as root; a plain user gets the same files (where
// the kernel wants a privilege to link a file by its descriptor, the
// unnamed file is linked through /proc instead).
TEST(conversion, a_user_without_privileges_gets_the_same_files)
{
    if (windows_host())
        GTEST_SKIP() << "the privilege is the Linux host's";
    scratch dir;
    const bytes kick = pcm(10, 1), snare = pcm(7, 2);
    dir.write_kit("k.drumkit", {.entries = {{"kick", kick}, {"snare", snare}}});
    dir.give_to_unprivileged_user();
    const run_result result = dir.run({"k.drumkit"}, {.unprivileged = true});
    EXPECT_EQ(result.exit_status, 0) << result.output;
    EXPECT_TRUE(read_file(dir.path("kick.wav")) == wav_file(kick));
    EXPECT_TRUE(read_file(dir.path("snare.wav")) == wav_file(snare));
}

TEST(conversion, kit_in_current_directory_is_named_bare)
{
    scratch dir;
    const bytes tom = pcm(50);
    dir.write_kit("jazz.drumkit", {.entries = {{"tom", tom}}});
    const run_result result = dir.run({"*.drumkit"});
    EXPECT_EQ(result.output, lines("--> kit 'jazz.drumkit' opened\n+ 2 samples\n" +
                                   sample_line("tom", "tom.wav", 100) +
                                   "+ kit completely converted.\n") +
                                 closing_report(0, 0));
    expect_files(dir.work(), {{"jazz.drumkit", read_file(dir.path("jazz.drumkit"))},
                              {"tom.wav", wav_file(tom)}});
}

// A kit the user may not change is a kit all the same: on Windows its
// entry carries the read-only attribute, which says nothing of a folder.
TEST(patterns, a_read_only_kit_is_converted_like_any_other)
{
    scratch dir;
    const bytes kick = pcm(10, 1);
    dir.write_kit("k.drumkit", {.entries = {{"kick", kick}}});
    namespace fs = std::filesystem;
    fs::permissions(dir.path("k.drumkit"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const run_result result = dir.run({"k.drumkit"});
    EXPECT_EQ(result.exit_status, 0) << result.output;
    EXPECT_EQ(read_file(dir.path("kick.wav")), wav_file(kick));
}

// "?" stands for one character of a name, é as much as e; the directory
// part is taken as it stands. On Windows the system's own search matches.
TEST(patterns, a_question_mark_is_one_character_however_many_bytes_it_takes)
{
    scratch dir;
    const bytes kick = pcm(10, 1), snare = pcm(12, 2);
    const std::string e_acute = "\xC3\xA9";
    dir.write_kit("pat/" + e_acute + ".drumkit", {.entries = {{"kick", kick}}});
    dir.write_kit("pat/ab.drumkit", {.entries = {{"snare", snare}}});

    // Kit folders print and name in UTF-8 on every host.
    const run_result one = dir.run({"-k", "-d", "one", host_path("pat", "?.drumkit")});
    EXPECT_EQ(one.output, lines(opened(host_path("pat", e_acute + ".drumkit")) + "+ 2 samples\n" +
                                sample_line("kick", host_path(host_path("one", e_acute), "kick.wav"), 20) +
                                "+ kit completely converted.\n") +
                              closing_report(0, 0));
    EXPECT_EQ(one.exit_status, 0);
    expect_tree(dir.path("one"), {{e_acute + "/kick.wav", wav_file(kick)}});

    if (windows_host())
        return;  // "??." may match one character there, as DOS did
    const run_result two = dir.run({"-k", "-d", "two", "pat/??.drumkit"});
    EXPECT_EQ(two.output.find(e_acute), std::string::npos) << two.output;
    expect_tree(dir.path("two"), {{"ab/snare.wav", wav_file(snare)}});
}

// Kits whose walk ends normally, whatever their count says.
struct whole_kit_case {
    const char* what;
    kit spec;
    std::string lines_after_open;  // up to, not including, the verdict of the kit
    std::map<std::string, bytes> wavs;
};

// Named by what they show, in test names and failure messages alike.
void PrintTo(const whole_kit_case& c, std::ostream* out)
{
    *out << c.what;
}

class whole_kits : public testing::TestWithParam<whole_kit_case> {};

TEST_P(whole_kits, convert_completely)
{
    const whole_kit_case& c = GetParam();
    scratch dir;
    dir.write_kit("k.drumkit", c.spec);
    const run_result result = dir.run({"k.drumkit"});
    EXPECT_EQ(result.output, lines("--> kit 'k.drumkit' opened\n" + c.lines_after_open +
                                   "+ kit completely converted.\n") +
                                 closing_report(0, 0));
    EXPECT_EQ(result.exit_status, 0);
    std::map<std::string, bytes> expected = c.wavs;
    expected["k.drumkit"] = kit_builder::build(c.spec);
    expect_files(dir.work(), expected);
}

const bytes first = pcm(3, 7);
const bytes second = pcm(5, 8);
const std::string name_32 = "0123456789abcdef0123456789ABCDEF";

INSTANTIATE_TEST_SUITE_P(
    counts_and_layouts, whole_kits,
    testing::Values(
        whole_kit_case{"count 1 holds no entry", {.sample_count = 1}, "+ 1 samples\n", {}},
        whole_kit_case{"count 0", {.sample_count = 0}, "+ 0 samples\n", {}},
        whole_kit_case{"negative count", {.sample_count = -5}, "+ -5 samples\n", {}},
        whole_kit_case{"most negative count",
                       {.sample_count = INT32_MIN},
                       "+ -2147483648 samples\n",
                       {}},
        whole_kit_case{"count larger than the entries read: only count - 1 are read",
                       {.sample_count = 2, .entries = {{"one", first}, {"two", second}}},
                       "+ 2 samples\n" + sample_line("one", "one.wav", 6),
                       {{"one.wav", wav_file(first)}}},
        whole_kit_case{"first entry right at offset 160",
                       {.zero_run_bytes = 0, .entries = {{"a", first}}},
                       "+ 2 samples\n" + sample_line("a", "a.wav", 6),
                       {{"a.wav", wav_file(first)}}},
        whole_kit_case{"first entry after a long zero run",
                       {.zero_run_bytes = 70000, .entries = {{"a", first}}},
                       "+ 2 samples\n" + sample_line("a", "a.wav", 6),
                       {{"a.wav", wav_file(first)}}},
        whole_kit_case{"a name of all 32 bytes, no NUL",
                       {.entries = {{name_32, first}}},
                       "+ 2 samples\n" + sample_line(name_32, name_32 + ".wav", 6),
                       {{name_32 + ".wav", wav_file(first)}}},
        whole_kit_case{"empty entries consume no data",
                       {.entries = {{"zero", {}, 0}, {"minus", {}, -1}, {"least", {}, INT32_MIN},
                                    {"real", second}}},
                       "+ 5 samples\no empty...\no empty...\no empty...\n" +
                           sample_line("real", "real.wav", 10),
                       {{"real.wav", wav_file(second)}}},
        whole_kit_case{"separators never lead out of the current directory",
                       {.entries = {{"..\\..\\up", first}, {"/etc/passwd", second}}},
                       "+ 3 samples\n" + sample_line("..\\..\\up", "up.wav", 6) +
                           sample_line("/etc/passwd", "passwd.wav", 10),
                       {{"up.wav", wav_file(first)}, {"passwd.wav", wav_file(second)}}}),
    [](const testing::TestParamInfo<whole_kit_case>& param) { return case_name(param.param.what); });

TEST(conversion, count_of_10000_is_accepted)
{
    scratch dir;
    kit spec;
    for (int i = 0; i < 9999; ++i)
        spec.entries.push_back({"e", {}, 0});
    dir.write_kit("k.drumkit", spec);
    const run_result result = dir.run({"k.drumkit"});
    std::string empties;
    for (int i = 0; i < 9999; ++i)
        empties += "o empty...\n";
    EXPECT_EQ(result.output, lines("--> kit 'k.drumkit' opened\n+ 10000 samples\n" + empties +
                                   "+ kit completely converted.\n") +
                                 closing_report(0, 0));
    EXPECT_EQ(result.exit_status, 0);
}

TEST(conversion, longest_sample_is_extracted_whole)
{
    scratch dir;
    const bytes longest = pcm(10000000, 5);
    dir.write_kit("k.drumkit", {.entries = {{"big", longest}}});
    const run_result result = dir.run({"k.drumkit"});
    EXPECT_EQ(result.output, lines("--> kit 'k.drumkit' opened\n+ 2 samples\n" +
                                   sample_line("big", "big.wav", 20000000) +
                                   "+ kit completely converted.\n") +
                                 closing_report(0, 0));
    EXPECT_TRUE(read_file(dir.path("big.wav")) == wav_file(longest));
}

TEST(conversion, long_paths_have_no_limit)
{
    scratch dir;
    std::string deep = "kits";
    for (int i = 0; i < 6; ++i)
        deep += "/" + std::string(60, static_cast<char>('a' + i));
    const bytes data = pcm(8);
    dir.write_kit(deep + "/" + std::string(100, 'k') + ".drumkit", {.entries = {{"s", data}}});
    std::string pattern = "kits";
    for (int i = 0; i < 6; ++i)
        pattern = host_path(pattern, std::string(60, static_cast<char>('a' + i)));
    pattern = host_path(pattern, "*.drumkit");
    ASSERT_GT(pattern.size(), 255u);

    const run_result result = dir.run({pattern});
    const std::string path = pattern.substr(0, pattern.size() - 9) + std::string(100, 'k') + ".drumkit";
    EXPECT_EQ(result.output, lines("--> kit '" + path + "' opened\n+ 2 samples\n" +
                                   sample_line("s", "s.wav", 16) + "+ kit completely converted.\n") +
                                 closing_report(0, 0));
    EXPECT_TRUE(read_file(dir.path("s.wav")) == wav_file(data));
}

// The tool reads kits through a buffer of 65,536 bytes: the first read (of
// the magic) fills it up to offset 65,540, and each refill that a read
// straight into the caller brings along reaches 65,537 bytes further. The
// fields at and around those edges must read as anywhere else; the suite's
// run against the tool with a buffer of a few bytes moves the edges
// everywhere else.
struct edge_layout {
    std::size_t zero_run_bytes;
    std::size_t first_data_bytes;
};

void expect_converted_whole(const edge_layout& layout)
{
    SCOPED_TRACE("zero run " + std::to_string(layout.zero_run_bytes) + ", first sample " +
                 std::to_string(layout.first_data_bytes) + " bytes");
    scratch dir;
    const bytes kick = pcm(layout.first_data_bytes / 2, 1), snare = pcm(300, 2);
    const kit spec{.zero_run_bytes = layout.zero_run_bytes,
                   .entries = {{"kick", kick}, {"snare", snare}}};
    dir.write_kit("k.drumkit", spec);
    const run_result result = dir.run({"k.drumkit"});
    EXPECT_EQ(result.output, lines("--> kit 'k.drumkit' opened\n+ 3 samples\n" +
                                   sample_line("kick", "kick.wav", kick.size()) +
                                   sample_line("snare", "snare.wav", 600) +
                                   "+ kit completely converted.\n") +
                                 closing_report(0, 0));
    EXPECT_EQ(result.exit_status, 0);
    expect_files(dir.work(), {{"k.drumkit", kit_builder::build(spec)},
                              {"kick.wav", wav_file(kick)},
                              {"snare.wav", wav_file(snare)}});
}

TEST(buffer_edges, the_first_entry_reads_whole_wherever_it_starts)
{
    constexpr std::size_t buffer_bytes = 65536;
    constexpr std::size_t first_search_offset = 160;
    for (std::size_t refill = 0; refill < 3; ++refill) {
        const std::size_t edge = 4 + buffer_bytes + refill * (buffer_bytes + 1);
        for (std::size_t start = edge - 2; start <= edge + 2; ++start)
            expect_converted_whole({start - first_search_offset, 512});
    }
}

TEST(buffer_edges, an_entry_head_reads_whole_wherever_the_buffer_ends_in_it)
{
    // The first entry's data begins at offset 199 without a zero run; its
    // size puts the second entry's 39-byte head across the first edge.
    constexpr std::size_t first_edge = 4 + 65536;
    constexpr std::size_t first_data_offset = 160 + 39;
    for (std::size_t before_edge = 1; before_edge <= 41; before_edge += 2)
        expect_converted_whole({0, first_edge - before_edge - first_data_offset});
}

// Gigabytes of zeros before the first entry: the holes of a sparse file are
// passed over, the zeros after them read, and a kit of nothing but zeros
// ends as cut short.
TEST(conversion, a_sparse_run_of_zeros_before_the_first_entry)
{
    constexpr long long hole_bytes = 1LL << 30;
    scratch dir;
    const bytes tom = pcm(100, 3);
    const kit spec{.entries = {{"tom", tom}}};
    const bytes whole = kit_builder::build(spec);
    const bytes head(whole.begin(), whole.begin() + 160);
    const bytes entry(whole.begin() + 160, whole.end());

    // In a directory of their own: the checks of the work directory read
    // every file in it.
    dir.write("kits/sparse.drumkit", head);
    dir.write("kits/zeros.drumkit", head);
    for (const std::string name : {"sparse.drumkit", "zeros.drumkit"}) {
        const int descriptor = ::open(dir.path("kits/" + name).c_str(), O_WRONLY);
        ASSERT_GE(descriptor, 0);
        // A hole, a stretch of zeros that is stored, then (in one of them)
        // the entry.
        ASSERT_EQ(::ftruncate(descriptor, 160 + hole_bytes), 0);
        ASSERT_EQ(::lseek(descriptor, 0, SEEK_END), 160 + hole_bytes);
        const bytes stored_zeros(70000, 0);
        ASSERT_EQ(::write(descriptor, stored_zeros.data(), stored_zeros.size()),
                  static_cast<ssize_t>(stored_zeros.size()));
        if (name == "sparse.drumkit")
            ASSERT_EQ(::write(descriptor, entry.data(), entry.size()), static_cast<ssize_t>(entry.size()));
        else
            ASSERT_EQ(::ftruncate(descriptor, 160 + 2 * hole_bytes), 0);
        ASSERT_EQ(::close(descriptor), 0);
    }

    const std::string sparse = host_path("kits", "sparse.drumkit");
    const std::string zeros = host_path("kits", "zeros.drumkit");
    const run_result result = dir.run({sparse, zeros});
    EXPECT_EQ(result.output, lines("--> kit '" + sparse + "' opened\n+ 2 samples\n" +
                                   sample_line("tom", "tom.wav", 200) +
                                   "+ kit completely converted.\n"
                                   "--> kit '" + zeros + "' opened\n+ 2 samples\n"
                                   "- unexpected end of file! file must be corrupt!\n") +
                                 closing_report(1, 0));
    EXPECT_TRUE(read_file(dir.path("tom.wav")) == wav_file(tom));
}

TEST(conversion, the_demo_kit_converts)
{
    scratch dir;
    dir.write("demo.drumkit", read_file(ZEVERIVE_SOURCE_DIR "/examples/demo.drumkit"));
    const run_result result = dir.run({"demo.drumkit"});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(files_in(dir.work()).size(), 6u);  // the kit and its five samples
    EXPECT_NE(result.output.find(lines("+ kit completely converted.\n")), std::string::npos);
}

}  // namespace
}  // namespace e2e
