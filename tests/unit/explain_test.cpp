// The model of a damaged kit on bytes in memory: the path it gives, step by
// step, for kits whose every byte the case states. The rows are the kits on
// which earlier rules went wrong; each says what the path must be.
#include "kit/explain.h"
#include "kit_builder.h"
#include "memory_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

using kit_builder::build;
using kit_builder::bytes;
using kit_builder::entry;
using kit_builder::kit;
using kit_builder::pcm;
using zeverive::path_kind;

// The path as text: one word a step, with the offsets that decide it.
std::string path_of(const bytes& content)
{
    const zeverive::explain_source source = memory_source(content);
    const zeverive::kit_start start = zeverive::find_kit_start(source);
    std::string text;
    switch (start.kind) {
    case zeverive::kit_start_kind::at_start: break;
    case zeverive::kit_start_kind::found_inside: text += "head@" + std::to_string(start.head_offset) + " "; break;
    case zeverive::kit_start_kind::damaged_magic: text += "damaged-magic "; break;
    case zeverive::kit_start_kind::not_a_kit: return "not-a-kit";
    case zeverive::kit_start_kind::cut_short: return "cut-short";
    case zeverive::kit_start_kind::read_failed: return "read-failed";
    case zeverive::kit_start_kind::stopped: return "stopped";
    }
    zeverive::explaining_ptr path = zeverive::begin_explaining(source, start);
    for (;;) {
        const zeverive::path_step step = zeverive::next_path_step(*path);
        const std::string counted = step.counted ? "" : "+";
        switch (step.kind) {
        case path_kind::sample:
            text += counted + "sample@" + std::to_string(step.offset);
            if (step.unchecked_at >= 0)
                text += "?" + std::to_string(step.unchecked_at);
            text += " ";
            break;
        case path_kind::cut_sample: text += counted + "cut@" + std::to_string(step.offset) + " "; break;
        case path_kind::empty: text += counted + "empty@" + std::to_string(step.offset) + " "; break;
        case path_kind::damage:
            text += "damage@" + std::to_string(step.offset) + "-" + std::to_string(step.next_offset) + " ";
            break;
        case path_kind::joined_kit: text += "kit@" + std::to_string(step.offset) + " "; break;
        case path_kind::trailing: text += "trailing@" + std::to_string(step.offset) + " "; break;
        case path_kind::read_failed: return text + "read-failed";
        case path_kind::stopped: return text + "stopped";
        case path_kind::end: return text + "end";
        }
    }
}

bytes joined(bytes first, const bytes& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

bytes with_byte(bytes content, std::size_t at, unsigned char value)
{
    content[at] = value;
    return content;
}

struct path_case {
    const char* what;
    bytes content;
    std::string path;
};

void PrintTo(const path_case& c, std::ostream* out)
{
    *out << c.what;
}

// A kick, `run` entries of `values` values each (empty ones for 0), a hat,
// under a count `count_short_by` too low; and the path its chain gives, an
// entry at a time.
bytes weak_run_kit(int run, int values, int count_short_by = 0)
{
    kit content{.entries = {{"kick", pcm(40, 1)}}};
    content.sample_count = run + 3 - count_short_by;
    for (int i = 0; i < run; ++i)
        content.entries.push_back(values == 0 ? entry{"", {}, 0} : entry{"s" + std::to_string(i), pcm(static_cast<std::size_t>(values), 2)});
    content.entries.push_back({"hat", pcm(36, 3)});
    return build(content);
}

std::string weak_run_path(int run, int values, bool last_past_count = false)
{
    std::int64_t offset = 160;
    std::string text = "sample@160 ";
    offset += 39 + 2 * 40;
    for (int i = 0; i < run; ++i) {
        text += (values == 0 ? "empty@" : "sample@") + std::to_string(offset) + " ";
        offset += 39 + 2 * values;
    }
    return text + (last_past_count ? "+" : "") + "sample@" + std::to_string(offset) + " end";
}

class explained_kits : public testing::TestWithParam<path_case> {};

TEST_P(explained_kits, give_the_path_the_bytes_show)
{
    EXPECT_EQ(path_of(GetParam().content), GetParam().path);
}

const kit three{.entries = {{"kick", pcm(40, 1)}, {"snare", pcm(50, 2)}, {"hat", pcm(36, 3)}}};
const kit five{.entries = {{"kick", pcm(40, 1)},
                           {"snare", pcm(50, 2)},
                           {"hat", pcm(36, 3)},
                           {"tom", pcm(45, 4)},
                           {"ride", pcm(38, 5)}}};

INSTANTIATE_TEST_SUITE_P(
    model, explained_kits,
    testing::Values(
        path_case{"an intact kit", build(three), "sample@160 sample@279 sample@418 end"},
        // Nothing to read is no read error.
        path_case{"an empty file", bytes{}, "not-a-kit"},
        // Empty entries of 39 zero bytes are entries a conversion reads.
        path_case{"four empty all-zero entries",
                  build({.entries = {{"kick", pcm(40, 1)},
                                     {"", {}, 0},
                                     {"", {}, 0},
                                     {"", {}, 0},
                                     {"", {}, 0},
                                     {"hat", pcm(36, 3)}}}),
                  "sample@160 empty@279 empty@318 empty@357 empty@396 sample@435 end"},
        // However many empty or short entries stand in a row, a chain
        // that runs on through them to the end is the conversion's own.
        path_case{"40 empty entries in a row", weak_run_kit(40, 0), weak_run_path(40, 0)},
        path_case{"30 short samples in a row", weak_run_kit(30, 10), weak_run_path(30, 10)},
        // A count one too low leaves the last entry past it, and no more.
        path_case{"40 empty entries in a row and a count one too low", weak_run_kit(40, 0, 1),
                  weak_run_path(40, 0, true)},
        path_case{"a sample named like a kit's head",
                  build({.entries = {{"kick", pcm(40, 1)}, {"VRKN snare", pcm(50, 2)}, {"hat", pcm(36, 3)}}}),
                  "sample@160 sample@279 sample@418 end"},
        path_case{"40 junk bytes after the last counted entry", joined(build(three), pcm(20, 9)),
                  "sample@160 sample@279 sample@418 +empty@529 trailing@568 end"},
        // Past the count, after an empty head, a head whose length runs past
        // the end of the file is no entry cut short: junk reads so.
        path_case{"an empty head and a head past the end of the file after the last counted entry",
                  joined(joined(build(three), bytes(39, 0)), [] {
                      bytes head(39, 'x');
                      head[35] = 100;
                      head[36] = head[37] = head[38] = 0;
                      return joined(head, bytes(10, 5));
                  }()),
                  "sample@160 sample@279 sample@418 +empty@529 trailing@568 end"},
        path_case{"the last sample cut by the end of the file",
                  [] {
                      bytes content = build(three);
                      content.resize(content.size() - 7);
                      return content;
                  }(),
                  "sample@160 sample@279 cut@418 end"},
        // The zeros past the count read as one empty head, which yields
        // nothing, then trailing bytes: the short sample before them stands.
        path_case{"a 32-value sample followed by zeros",
                  joined(build({.entries = {{"kick", pcm(40, 1)}, {"snare", pcm(32, 2)}}}), bytes(500, 0)),
                  "sample@160 sample@279 +empty@382 trailing@421 end"},
        path_case{"a count one too low", build({.sample_count = 3, .entries = three.entries}),
                  "sample@160 sample@279 +sample@418 end"},
        path_case{"names three quarters ASCII or beginning with a blank",
                  build({.entries = {{"abc\xE9", pcm(40, 1)}, {" snare", pcm(50, 2)}, {"hat", pcm(36, 3)}}}),
                  "sample@160 sample@279 sample@418 end"},
        // The sample before a length above the limit is written, unchecked.
        path_case{"a length above the limit", with_byte(build(three), 279 + 38, 0x40),
                  "sample@160?279 damage@279-418 sample@418 end"},
        // A found head whose length is under 256 values and whose byte
        // before the length is zero is still looked at.
        path_case{"a length above the limit before a head with a zero byte ahead of its length",
                  with_byte(build({.entries = {{"kick", pcm(40, 1)},
                                               {"snare", pcm(50, 2)},
                                               {"hat", pcm(36, 3), {}, {0x11, 0x22, 0}}}}),
                            279 + 38, 0x40),
                  "sample@160?279 damage@279-418 sample@418 end"},
        path_case{"another file's bytes before the kit", joined(pcm(512, 7), build(three)),
                  "head@1024 sample@1184 sample@1303 sample@1442 end"},
        // The magic, a count and the zero run inside another file's bytes
        // are not a kit's head unless entries that chain follow them.
        path_case{"a kit's head without entries after another file's bytes",
                  joined(joined(pcm(512, 7), [] {
                             bytes head = build(three);
                             head.resize(160);
                             return head;
                         }()),
                         pcm(200, 9)),
                  "not-a-kit"},
        // The limits themselves are within them (the longest sample below).
        path_case{"a count of exactly 10,000", build({.sample_count = 10'000, .entries = three.entries}),
                  "sample@160 sample@279 sample@418 end"},
        path_case{"a count of 10,001", build({.sample_count = 10'001, .entries = three.entries}),
                  "+sample@160 +sample@279 +sample@418 end"},
        // Past the count an empty entry is an entry of the path all the
        // same; what -r -l shows of it is the listing's business.
        path_case{"an empty entry past the count",
                  build({.sample_count = 3, .entries = {three.entries[0], three.entries[1], {"gone", {}, 0}}}),
                  "sample@160 sample@279 +empty@418 end"},
        path_case{"a count one too low whose extra entry is cut short",
                  [] {
                      bytes content = build({.sample_count = 3, .entries = three.entries});
                      content.resize(content.size() - 7);
                      return content;
                  }(),
                  "sample@160 sample@279 +cut@418 end"},
        // After damage the entries found are taken whatever their names.
        path_case{"names three quarters ASCII or beginning with a blank after damage",
                  with_byte(build({.entries = {{"kick", pcm(40, 1)},
                                               {"snare", pcm(50, 2)},
                                               {"abc\xE9", pcm(40, 4)},
                                               {" hat", pcm(36, 3)}}}),
                            279 + 38, 0x40),
                  "sample@160?279 damage@279-418 sample@418 sample@537 end"},
        // A length raised into the entries after it: they chain out of its
        // data, so it is damage, not they.
        path_case{"a length raised into the entries after it", with_byte(build(five), 279 + 35, 130),
                  "sample@160 damage@279-418 sample@418 sample@529 sample@658 end"},
        // A length raised past the end of the file over entries that chain
        // on inside it: damage, not the last entry cut short.
        path_case{"a length raised past the end of the file over the entries after it",
                  with_byte(build(five), 279 + 37, 1),
                  "sample@160?279 damage@279-418 sample@418 sample@529 sample@658 end"},
        // 32 values are a long sample's, found after damage as well.
        path_case{"a length above the limit before a sample of exactly 32 values",
                  with_byte(build({.entries = {{"kick", pcm(40, 1)},
                                               {"snare", pcm(50, 2)},
                                               {"hat", pcm(32, 3)},
                                               {"tom", pcm(45, 4)}}}),
                            279 + 38, 0x40),
                  "sample@160?279 damage@279-418 sample@418 sample@521 end"},
        // Bytes removed from the start of the next head: a head that stands
        // over the sample's end is the shifted one, and the sample stands
        // (unchecked, as damage follows it).
        path_case{"bytes removed from the start of a head",
                  [] {
                      bytes content = build(five);
                      content.erase(content.begin() + 418, content.begin() + 428);
                      return content;
                  }(),
                  "sample@160 sample@279?418 damage@418-519 sample@519 sample@648 end"},
        // A length raised by 18 values ends inside the next head's length:
        // no bytes removed from that head's start leave its length whole
        // there, so the head stands and the raised sample is damage.
        path_case{"a length raised to end inside the next head's length", with_byte(build(five), 279 + 35, 68),
                  "sample@160 damage@279-418 sample@418 sample@529 sample@658 end"},
        // A length raised by 2 values ends inside the next head's name:
        // text before the end is a name's start, not sound, so the head
        // stands and the raised sample is damage.
        path_case{"a length raised to end inside the next head's name", with_byte(build(five), 279 + 35, 52),
                  "sample@160 damage@279-418 sample@418 sample@529 sample@658 end"},
        // A length raised over an empty entry into the sample after it.
        path_case{"a length raised over an empty entry into the next sample",
                  with_byte(build({.entries = {{"kick", pcm(40, 1)},
                                               {"snare", pcm(50, 2)},
                                               {"", {}, 0},
                                               {"hat", pcm(36, 3)},
                                               {"tom", pcm(45, 4)},
                                               {"ride", pcm(38, 5)}}}),
                            279 + 35, 50 ^ 0x40),
                  "sample@160 damage@279-457 sample@457 sample@568 sample@697 end"},
        // An empty entry given a length: the sample after it stands where
        // the empty entry's data begins.
        path_case{"an empty entry given a length into the next sample",
                  with_byte(build({.entries = {{"kick", pcm(40, 1)},
                                               {"", {}, 0},
                                               {"snare", pcm(50, 2)},
                                               {"hat", pcm(36, 3)},
                                               {"tom", pcm(45, 4)}}}),
                            279 + 35, 48),
                  "sample@160 damage@279-318 sample@318 sample@457 sample@568 end"},
        // A byte inserted into the last head, before its length: read as a
        // conversion reads it, the length runs past the end of the file.
        path_case{"a byte inserted into the last head",
                  [] {
                      bytes content = build(three);
                      content.insert(content.begin() + 418 + 5, 0x55);
                      return content;
                  }(),
                  "sample@160 sample@279?418 damage@418-419 sample@419 end"},
        // A kit's head with nothing but zeros after it holds no kit: past
        // junk after the last entry it trails as the junk does.
        path_case{"junk and a kit's head before zeros after the last entry",
                  joined(joined(joined(build(three), pcm(30, 7)), [] {
                             bytes head = build(three);
                             head.resize(160);
                             return head;
                         }()),
                         bytes(200, 0)),
                  "sample@160 sample@279 sample@418 trailing@529 end"},
        // Inside a sample the chain walked before damage, a head whose
        // length runs to the end of the file, far past the sample's end:
        // sound that says nothing against the sample, and no read error.
        path_case{"a head reaching the end of the file inside a sample walked before damage",
                  [] {
                      bytes data = pcm(50, 2);
                      data[1 + 35] = 0x37;  // 567 values from offset 319: the file's end
                      data[1 + 36] = 0x02;
                      data[1 + 37] = 0;
                      data[1 + 38] = 0;
                      return with_byte(build({.entries = {{"kick", pcm(40, 1)},
                                                          {"snare", data},
                                                          {"", {}, 0},
                                                          {"hat", pcm(40, 3)},
                                                          {"", {}, 0},
                                                          {"tom", pcm(40, 4)},
                                                          {"ride", pcm(40, 5)},
                                                          {"long", pcm(300, 6)}}}),
                                       734 + 38, 0x40);
                  }(),
                  "sample@160 sample@279 empty@418 sample@457 empty@576 sample@615?734 damage@734-853 sample@853 end"},
        path_case{"two kits joined", joined(build(three), build(three)),
                  "sample@160 sample@279 sample@418 kit@529 +sample@689 +sample@808 +sample@947 end"}),
    [](const testing::TestParamInfo<path_case>& param) {
        std::string name;
        for (const char c : std::string(param.param.what))
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return name;
    });

// The table's rows are made when the unit suite starts, in each of its
// processes, one a case; a kit of 20 MB among them cost most of the suite's
// time. This one is made when its test runs.
TEST(explained_long_sample, gives_the_path_of_a_sample_of_exactly_10_000_000_values)
{
    EXPECT_EQ(path_of(build({.entries = {{"kick", pcm(40, 1)}, {"long", bytes(20'000'000, 1)}, {"hat", pcm(36, 3)}}})),
              "sample@160 sample@279 sample@20000318 end");
}

}  // namespace
