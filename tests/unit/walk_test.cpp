// The plain walk on kits of known bytes: what it meets, at which offsets,
// and where and why it stops. Recovery follows this walk as far as it
// goes, so every offset it hands out is checked, not only the outcome.
#include "kit/reader.h"
#include "kit_builder.h"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using kit_builder::bytes;
using kit_builder::pcm;
using zeverive::walk_event;

// The switch has no default, so a compiler that checks enum switches can point out a new reason
// left without a name. A value outside the list comes out as "read_failed".
std::string reason_name(zeverive::read_result why)
{
    switch (why) {
    case zeverive::read_result::ok: return "ok";
    case zeverive::read_result::not_a_kit: return "not_a_kit";
    case zeverive::read_result::too_many: return "too_many";
    case zeverive::read_result::too_long: return "too_long";
    case zeverive::read_result::cut_short: return "cut_short";
    case zeverive::read_result::interrupted: return "interrupted";
    case zeverive::read_result::read_failed: break;
    }
    return "read_failed";
}

// How the caller takes each entry's data: passed over by the walk (as a
// listing does), or read in full (as a conversion does).
enum class data_use { passed_over, read };

// One line per event: "head 4", "entry kick 160 199 20", "empty e 219 0",
// "end 307", "stop cut_short 297"; a second event after the last one must
// repeat it without moving the file.
std::vector<std::string> walk(const std::string& path, data_use use)
{
    std::vector<std::string> events;
    zeverive::kit_reader kit;
    // No case expects this line, so a kit that fails to open shows up as a readable mismatch.
    if (zeverive::open_kit(path, zeverive::read_pattern::whole_kit, kit) != zeverive::open_result::opened)
        return {"can't open"};
    // The longest expected list has five events. The bound makes a walk that never ends fail the
    // comparison instead of hanging the run.
    for (int guard = 0; guard < 100; ++guard) {
        const walk_event event = zeverive::next_event(kit);
        const zeverive::kit_entry& entry = kit.entry;
        // In this switch "continue" goes on to the next event, while "break" leaves only the
        // switch and falls through to the check below. An event that ends the walk must therefore
        // use "break", and one that doesn't must use "continue".
        switch (event) {
        case walk_event::kit_head:
            events.push_back("head " + std::to_string(kit.sample_count));
            continue;
        case walk_event::entry:
            events.push_back("entry " + entry.name + " " + std::to_string(entry.head_offset) + " " +
                             std::to_string(entry.data_offset) + " " + std::to_string(entry.data_bytes));
            // When the data is passed over, nothing is done here, and the following next_event has
            // to get past it by itself.
            if (use == data_use::read) {
                std::vector<unsigned char> data(entry.data_bytes);
                // Nothing is checked at this call: a read that comes up short must show as the
                // next event. With the file cut at 210, the data at 199 needs 20 bytes and has 11,
                // so "stop cut_short 199" has to follow the entry.
                zeverive::read_entry_data(kit, data.data(), data.size());
            }
            continue;
        // The length is printed as the kit gives it, so a negative one stays visible, as in "empty
        // minus 160 -5".
        case walk_event::empty:
            events.push_back("empty " + entry.name + " " + std::to_string(entry.head_offset) + " " +
                             std::to_string(entry.length));
            continue;
        case walk_event::end:
            events.push_back("end " + std::to_string(kit.end_offset));
            break;
        case walk_event::stopped:
            // Only too_long adds the length, because there the refused value is itself part of the
            // answer.
            events.push_back("stop " + reason_name(kit.stop) + " " + std::to_string(kit.stop_offset) +
                             (kit.stop == zeverive::read_result::too_long
                                  ? " length " + std::to_string(entry.length)
                                  : ""));
            break;
        }
        // Taken before next_event is called again; read afterwards, it could not show that the
        // extra call had moved the file.
        const std::int64_t position = kit.file.position_bytes;
        if (zeverive::next_event(kit) != event || kit.file.position_bytes != position)
            events.push_back("moved on after its last event");
        break;
    }
    zeverive::close_kit(kit);
    return events;
}

// Takes a copy, so one built kit can be cut at several places. A size above the content's own
// would pad it with zeros instead of cutting.
bytes cut(bytes content, std::size_t bytes_kept)
{
    content.resize(bytes_kept);
    return content;
}

bytes joined(bytes content, const bytes& more)
{
    content.insert(content.end(), more.begin(), more.end());
    return content;
}

const kit_builder::kit three_entries{
    .entries = {{"kick", pcm(10)}, {"e", {}, 0}, {"snare", pcm(5)}}};
// The count is one more than the entries, so three give "head 4". The first head begins at 160 and
// each head takes 39 bytes: kick's data is at 199 and its 20 bytes end at 219, where e begins.
// With no data, e is followed at 258 by snare, whose data runs from 297 to 307.
const std::vector<std::string> three_entries_events = {
    "head 4", "entry kick 160 199 20", "empty e 219 0", "entry snare 258 297 10", "end 307"};

// The text in "what" is also the source of the test's name, so it must differ between rows in more
// than punctuation. "use" stands last with a default, so only the rows that read data name it.
struct walk_case {
    std::string what;
    bytes content;
    std::vector<std::string> events;
    data_use use = data_use::passed_over;
};

void PrintTo(const walk_case& c, std::ostream* out)
{
    *out << c.what;
}

// Each case gets a temporary file of its own, so cases running at the same time don't overwrite
// each other's kit.
class walk_test : public testing::TestWithParam<walk_case> {
protected:
    void SetUp() override
    {
        // An array and not a pointer to a literal, because mkstemp writes the chosen letters over
        // the X's.
        char name[] = "/tmp/zeverive-walk-XXXXXX";
        const int descriptor = ::mkstemp(name);
        // A failure here skips the test body, so no walk runs without a file of its own.
        ASSERT_GE(descriptor, 0);
        ::close(descriptor);
        path_ = name;
    }
    void TearDown() override { ::unlink(path_.c_str()); }

    std::string path_;
};

TEST_P(walk_test, meets_what_a_conversion_meets_where_it_stands)
{
    const walk_case& c = GetParam();
    // Without the bytes in place, the walk would run on the empty file from SetUp and its mismatch
    // would mislead.
    ASSERT_TRUE(kit_builder::write_file(path_, c.content));
    EXPECT_EQ(walk(path_, c.use), c.events);
}

// A stop names where the missing piece begins, not where the file ends: a cut at 180, inside the
// head at 160, gives 160. An entry is announced before its data is known to be whole, so a cut in
// the data still yields the "entry" line, then a stop at the data's offset. The count's own offset
// is 4 and what follows it starts at 8. Lengths are in samples of two bytes, so the limit of
// 10,000,000 gives 20,000,000 bytes.
std::vector<walk_case> cases()
{
    namespace format = zeverive::kit_format;
    // Heads at 160 and 219, data at 199 and 258, 278 bytes in all; the cuts below are chosen
    // against these offsets.
    const bytes two = kit_builder::build({.entries = {{"kick", pcm(10)}, {"snare", pcm(10)}}});
    return {
        {"entries, an empty one among them", kit_builder::build(three_entries), three_entries_events},
        {"entries whose data is read", kit_builder::build(three_entries), three_entries_events, data_use::read},
        {"a run of zeros before the first entry",
         kit_builder::build({.zero_run_bytes = 3, .entries = {{"kick", pcm(2)}}}),
         {"head 2", "entry kick 163 202 4", "end 206"}},
        // The zero run ends at the first byte that is not zero, whatever
        // it is.
        {"a first name that begins with a byte of 1", kit_builder::build({.entries = {{"\x01kick", pcm(2)}}}),
         {"head 2", "entry \x01kick 160 199 4", "end 203"}},
        {"a first name of the one byte 1, zeros after it", kit_builder::build({.entries = {{"\x01", pcm(2)}}}),
         {"head 2", "entry \x01 160 199 4", "end 203"}},
        {"a negative length: an empty entry",
         kit_builder::build({.entries = {{"minus", {}, -5}, {"kick", pcm(2)}}}),
         {"head 3", "empty minus 160 -5", "entry kick 199 238 4", "end 242"}},
        {"bytes after the count's entries: the walk ends where they begin",
         joined(kit_builder::build({.entries = {{"kick", pcm(2)}}}), pcm(30)),
         {"head 2", "entry kick 160 199 4", "end 203"}},
        {"another magic", joined({'R', 'I', 'F', 'F'}, bytes(200, 1)), {"stop not_a_kit 0"}},
        {"too short for a magic", {'V', 'R', 'K'}, {"stop not_a_kit 0"}},
        {"cut inside the count", {'V', 'R', 'K', 'N', 2, 0}, {"stop cut_short 4"}},
        {"a count above the limit",
         kit_builder::build({.sample_count = format::max_sample_count + 1, .entries = {{"kick", pcm(2)}}}),
         {"head 10001", "stop too_many 4"}},
        {"a count at the limit is read on",
         kit_builder::build({.sample_count = format::max_sample_count, .entries = {{"kick", pcm(2)}}}),
         {"head 10000", "entry kick 160 199 4", "stop cut_short 203"}},
        {"a count of one announces no entry: nothing past the count is read",
         kit_builder::build({.sample_count = 1, .entries = {{"kick", pcm(2)}}}), {"head 1", "end 8"}},
        {"the most negative count", kit_builder::build({.sample_count = INT32_MIN}), {"head -2147483648", "end 8"}},
        {"a file that ends before the entries begin", cut(two, 100), {"head 3", "stop cut_short 160"}},
        {"zeros to the end where the first entry should be",
         joined(kit_builder::kit_head({.sample_count = 2}), bytes(100, 0)), {"head 2", "stop cut_short 160"}},
        {"cut inside the first head", cut(two, 160 + 20), {"head 3", "stop cut_short 160"}},
        {"cut right after an entry", cut(two, 219), {"head 3", "entry kick 160 199 20", "stop cut_short 219"}},
        {"the last entry's data cut, passed over", cut(two, two.size() - 5),
         {"head 3", "entry kick 160 199 20", "entry snare 219 258 20", "stop cut_short 258"}},
        {"the last entry's data cut, read", cut(two, two.size() - 5),
         {"head 3", "entry kick 160 199 20", "entry snare 219 258 20", "stop cut_short 258"}, data_use::read},
        {"a data cut before the last entry, read", cut(two, 210),
         {"head 3", "entry kick 160 199 20", "stop cut_short 199"}, data_use::read},
        {"a length above the limit",
         kit_builder::build({.entries = {{"kick", pcm(2)}, {"huge", {}, format::max_sample_length + 1}}}),
         {"head 3", "entry kick 160 199 4", "stop too_long 203 length 10000001"}},
        {"a length at the limit is an entry",
         kit_builder::build({.entries = {{"huge", {}, format::max_sample_length}}}),
         {"head 2", "entry huge 160 199 20000000", "stop cut_short 199"}},
    };
}

INSTANTIATE_TEST_SUITE_P(kits, walk_test, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<walk_case>& tested) {
                             std::string name;
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter's name and refuses duplicates. The cast is needed because
                             // isalnum is undefined for a negative char.
                             for (const char c : tested.param.what)
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

}  // namespace
