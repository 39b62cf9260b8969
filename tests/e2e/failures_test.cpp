// Kits that are not kits, are corrupt or end too soon: each fails with its
// own line, the run goes on, and the closing report counts it.
#include "harness.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace e2e {
namespace {

using kit_builder::build;
using kit_builder::kit;
using kit_builder::pcm;

const std::string unexpected_end = "- unexpected end of file! file must be corrupt!\n";

bytes cut(bytes content, std::size_t size)
{
    content.resize(size);
    return content;
}

struct failing_case {
    const char* what;
    bytes content;
    std::string lines_after_open;
    std::map<std::string, bytes> wavs;
};

// Named by what they show, in test names and failure messages alike.
void PrintTo(const failing_case& c, std::ostream* out)
{
    *out << c.what;
}

class failing_kits : public testing::TestWithParam<failing_case> {};

// Each failing kit runs after a good kit, so nothing left over from a kit
// before it can pass for its own data.
TEST_P(failing_kits, fail_with_their_reason)
{
    const failing_case& c = GetParam();
    scratch dir;
    const bytes good_data = pcm(2, 99);
    const kit good{.entries = {{"good", good_data}}};
    dir.write_kit("a.drumkit", good);
    dir.write("b.drumkit", c.content);

    const run_result result = dir.run({"a.drumkit", "b.drumkit"});

    EXPECT_EQ(result.output,
              lines("--> kit 'a.drumkit' opened\n+ 2 samples\n"
                    "-> sample 'good' ('good.wav'), len=4 bytes\n+ kit completely converted.\n"
                    "--> kit 'b.drumkit' opened\n" +
                    c.lines_after_open) +
                  closing_report(1, 0));
    EXPECT_EQ(result.exit_status, 3);
    std::map<std::string, bytes> expected = c.wavs;
    expected["a.drumkit"] = build(good);
    expected["b.drumkit"] = c.content;
    expected["good.wav"] = wav_file(good_data);
    expect_files(dir.work(), expected);
}

const bytes one = pcm(3, 1);
const bytes two = pcm(4, 2);
const kit two_samples{.entries = {{"one", one}, {"two", two}}};
const std::size_t second_entry = 160 + 39 + 6;  // offset of "two" in two_samples

INSTANTIATE_TEST_SUITE_P(
    reasons, failing_kits,
    testing::Values(
        failing_case{"another magic", build({.magic = "RIFF"}), "not a .drumkit file!\a\n", {}},
        failing_case{"lower-case magic", build({.magic = "vrkn"}), "not a .drumkit file!\a\n", {}},
        failing_case{"empty file", {}, "not a .drumkit file!\a\n", {}},
        failing_case{"shorter than its magic", cut(build({}), 3), "not a .drumkit file!\a\n", {}},
        failing_case{"ends inside the count", cut(build({}), 6), unexpected_end, {}},
        failing_case{"too many samples", build({.sample_count = 10001}),
                     "+ 10001 samples\n- too many samples! file must be corrupt!\n", {}},
        failing_case{"largest count", build({.sample_count = INT32_MAX}),
                     "+ 2147483647 samples\n- too many samples! file must be corrupt!\n", {}},
        failing_case{"ends before the first entry", cut(build(two_samples), 100),
                     "+ 3 samples\n" + unexpected_end, {}},
        failing_case{"ends inside a name", cut(build(two_samples), second_entry + 20),
                     "+ 3 samples\n-> sample 'one' ('one.wav'), len=6 bytes\n" + unexpected_end,
                     {{"one.wav", wav_file(one)}}},
        failing_case{"ends inside a length", cut(build(two_samples), second_entry + 37),
                     "+ 3 samples\n-> sample 'one' ('one.wav'), len=6 bytes\n" + unexpected_end,
                     {{"one.wav", wav_file(one)}}},
        failing_case{"fewer entries than counted",
                     build({.sample_count = 4, .entries = two_samples.entries}),
                     "+ 4 samples\n-> sample 'one' ('one.wav'), len=6 bytes\n"
                     "-> sample 'two' ('two.wav'), len=8 bytes\n" + unexpected_end,
                     {{"one.wav", wav_file(one)}, {"two.wav", wav_file(two)}}},
        // The file keeps its announced size; what the kit lacked is silence.
        failing_case{"ends inside the data", cut(build(two_samples), second_entry + 39 + 3),
                     "+ 3 samples\n-> sample 'one' ('one.wav'), len=6 bytes\n"
                     "-> sample 'two' ('two.wav'), len=8 bytes\n" + unexpected_end,
                     {{"one.wav", wav_file(one)},
                      {"two.wav", wav_file({two[0], two[1], two[2], 0, 0, 0, 0, 0})}}},
        failing_case{"sample too long, after one that was extracted",
                     build({.entries = {{"one", one}, {"huge", {}, 10000001}}}),
                     "+ 3 samples\n-> sample 'one' ('one.wav'), len=6 bytes\n"
                     "- sample too long! (> 20000000 bytes). skipping file.\n",
                     {{"one.wav", wav_file(one)}}},
        failing_case{"largest length", build({.entries = {{"huge", {}, INT32_MAX}}}),
                     "+ 2 samples\n- sample too long! (> 20000000 bytes). skipping file.\n", {}}),
    [](const testing::TestParamInfo<failing_case>& param) { return case_name(param.param.what); });

TEST(failures, each_failed_kit_is_counted)
{
    scratch dir;
    const bytes data = pcm(6);
    dir.write("bad1.drumkit", build({.magic = "XXXX"}));
    dir.write_kit("good.drumkit", {.entries = {{"s", data}}});
    dir.write("bad2.drumkit", build({.sample_count = 20000}));
    const run_result result = dir.run({"bad1.drumkit", "good.drumkit", "bad2.drumkit"});
    EXPECT_EQ(result.output,
              lines("--> kit 'bad1.drumkit' opened\nnot a .drumkit file!\a\n"
                    "--> kit 'good.drumkit' opened\n+ 2 samples\n"
                    "-> sample 's' ('s.wav'), len=12 bytes\n+ kit completely converted.\n"
                    "--> kit 'bad2.drumkit' opened\n+ 20000 samples\n"
                    "- too many samples! file must be corrupt!\n") +
                  closing_report(2, 0));
    EXPECT_EQ(result.exit_status, 3);
}

TEST(failures, a_pattern_among_several_that_matches_nothing_is_a_failed_kit)
{
    scratch dir;
    const bytes data = pcm(2);
    dir.write_kit("k.drumkit", {.entries = {{"s", data}}});
    const run_result result = dir.run({"none*.drumkit", "k.drumkit"});
    EXPECT_EQ(result.output,
              lines("- can't open file 'none*.drumkit'!\n--> kit 'k.drumkit' opened\n+ 2 samples\n"
                    "-> sample 's' ('s.wav'), len=4 bytes\n+ kit completely converted.\n") +
                  closing_report(1, 0));
    EXPECT_EQ(result.exit_status, 3);
}

TEST(failures, unreadable_kit_cannot_be_opened)
{
    if (windows_host() && running_as_root())
        GTEST_SKIP() << "wine run by root ignores permissions and the read-only attribute";
    scratch dir;
    dir.write_kit("locked.drumkit", {.entries = {{"s", pcm(2)}}});
    dir.give_to_unprivileged_user();
    ::chmod(dir.path("locked.drumkit").c_str(), 0);
    const run_result result = dir.run({"locked.drumkit"}, {.unprivileged = true});
    EXPECT_EQ(result.output, lines("- can't open file 'locked.drumkit'!\n") + closing_report(1, 0));
    EXPECT_EQ(result.exit_status, 3);
}

TEST(failures, entries_that_are_not_files_fail_without_blocking)
{
    if (windows_host())
        GTEST_SKIP() << "pipes and symbolic links in a directory are POSIX";
    scratch dir;
    ASSERT_EQ(::mkfifo(dir.path("pipe.drumkit").c_str(), 0644), 0);
    ASSERT_EQ(::symlink("nowhere", dir.path("dangling.drumkit").c_str()), 0);
    const run_result result = dir.run({"pipe.drumkit", "dangling.drumkit"});
    EXPECT_EQ(result.output, lines("- can't open file 'pipe.drumkit'!\n"
                                   "- can't open file 'dangling.drumkit'!\n") +
                                 closing_report(2, 0));
    EXPECT_EQ(result.exit_status, 3);
}

}  // namespace
}  // namespace e2e
