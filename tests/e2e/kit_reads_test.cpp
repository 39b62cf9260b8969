// What reading a kit costs, in the bytes the tool asks the system for: a
// listing reads nothing of a kit but its head and its entries' heads, so a
// kit of hundreds of megabytes is listed at once; a conversion reads each
// byte of the kit once.
#include "harness.h"

#include <cstdlib>
#include <filesystem>

namespace e2e {
namespace {

using kit_builder::build;
using kit_builder::kit;
using kit_builder::pcm;

// Why the reads can't be counted here, or empty when they can.
std::string why_reads_are_not_counted()
{
    if (windows_host())
        return "strace follows the Linux tool only";
    if (!std::filesystem::exists("/usr/bin/strace"))
        return "no /usr/bin/strace";
    if (sanitized_binary())
        return "LeakSanitizer stops under ptrace";
    return "";
}

// The bytes the run's reads delivered from files whose name ends in
// ".drumkit", as strace -y shows them: "readv(3</w/k.drumkit>, ...) = 39".
std::size_t kit_bytes_read(const scratch& dir, const std::vector<std::string>& arguments)
{
    const std::string trace = dir.path("trace");
    const run_result result = dir.run(
        arguments, {.wrapper = {"/usr/bin/strace", "-qq", "-y", "-e", "trace=read,readv,pread64,preadv", "-o", trace}});
    EXPECT_EQ(result.exit_status, 0) << result.output;
    const bytes traced = read_file(trace);
    std::filesystem::remove(trace);
    const std::string calls(traced.begin(), traced.end());
    std::size_t total = 0;
    for (std::size_t start = 0, end; (end = calls.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string call = calls.substr(start, end - start);
        const std::size_t result_at = call.rfind(") = ");
        if (call.find(".drumkit>,") == std::string::npos || result_at == std::string::npos)
            continue;
        total += std::strtoul(call.c_str() + result_at + 4, nullptr, 10);
    }
    return total;
}

// Samples of some size, an empty entry among them, and a run of zeros
// before the first.
const kit collection_kit{.zero_run_bytes = 100,
                         .entries = {{"kick", pcm(3000, 1)}, {"e", {}, 0}, {"snare", pcm(2000, 2)},
                                     {"hat", pcm(1000, 3)}}};

TEST(kit_reads, a_listing_reads_only_the_heads)
{
    if (const std::string why = why_reads_are_not_counted(); !why.empty())
        GTEST_SKIP() << why;
    namespace format = zeverive::kit_format;
    scratch dir;
    dir.write_kit("k.drumkit", collection_kit);
    // The magic and the count, the zero run, and each entry's head.
    const std::size_t heads = format::magic_bytes + format::count_bytes + collection_kit.zero_run_bytes +
                              collection_kit.entries.size() * format::entry_head_bytes;
    EXPECT_EQ(kit_bytes_read(dir, {"-l", "k.drumkit"}), heads);
    EXPECT_EQ(kit_bytes_read(dir, {"-l", "-k", "k.drumkit"}), heads);
    // The notes need the whole kit's names first: its heads twice.
    EXPECT_EQ(kit_bytes_read(dir, {"-l", "-i", "sf2", "k.drumkit"}), 2 * heads);
}

// Every byte at most once, and all but the header's bytes nobody
// interprets, which a reader may pass over.
void expect_each_byte_read_once(std::size_t read_bytes, std::size_t kit_bytes)
{
    namespace format = zeverive::kit_format;
    const auto uninterpreted_bytes = static_cast<std::size_t>(format::entries_search_offset) -
                                     format::magic_bytes - format::count_bytes;
    EXPECT_LE(read_bytes, kit_bytes);
    EXPECT_GE(read_bytes, kit_bytes - uninterpreted_bytes);
}

TEST(kit_reads, a_conversion_reads_each_byte_of_the_kit_once)
{
    if (const std::string why = why_reads_are_not_counted(); !why.empty())
        GTEST_SKIP() << why;
    scratch dir;
    dir.write_kit("k.drumkit", collection_kit);
    const std::size_t kit_bytes = build(collection_kit).size();
    expect_each_byte_read_once(kit_bytes_read(dir, {"-d", "plain", "k.drumkit"}), kit_bytes);
    // A fresh kit folder needs no look into the kit before its conversion,
    // and the SoundFont takes its samples from the same reading.
    expect_each_byte_read_once(kit_bytes_read(dir, {"-d", "folders", "-k", "-i", "sf2", "k.drumkit"}),
                               kit_bytes);
}

}  // namespace
}  // namespace e2e
