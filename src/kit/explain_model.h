// Inside the explaining of a kit (explain.h): what a candidate head is,
// what links and gaps cost, and the state the walk and the search inside a
// stretch share. The costs are the model; docs/kit-format.md says why each
// is what it is, and tests/unit/explain_test.cpp holds the cases that pin
// them.
#pragma once

#include "kit/explain.h"
#include "kit/format.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace zeverive::model {

constexpr std::size_t head_bytes = kit_format::entry_head_bytes;
// A sample of this many values or more is a long one: quiet sound and
// noise read as heads of a few values far more often than as longer ones.
constexpr std::int32_t long_values = 32;

enum class head_kind : std::uint8_t {
    none,          // no head stands here: its length is above the limit
    partial,       // fewer than 39 bytes before the end of the file
    long_sample,   // 32 values or more, its data inside the file
    short_sample,  // 1 to 31 values, its data inside the file
    empty,         // a length of 0 or less
    filler,        // 39 copies of one byte, a length of 0 or less: zeros, padding
    cut,           // a length whose data runs past the end of the file
};

struct head_info {
    head_kind kind = head_kind::none;
    std::int32_t length = 0;
    std::int64_t end = 0;  // where the link from this head ends
    bool magic = false;    // it begins as a kit's head does
    bool printable = false;
};

// The head whose first `available` bytes (at most 39) stand at `offset`.
head_info classify_head(const unsigned char* bytes, std::size_t available, std::int64_t offset,
                        std::int64_t size);

// Whether a name's bytes up to its NUL are all printable in some code page:
// no control character, no 0x7F, no 0xFF (quiet sound below zero reads as
// names of 0xFF and 0xFE), and at least one byte.
bool printable_name(const unsigned char* name);

bool links(head_kind kind);  // a head whose link ends inside the file
bool weak(head_kind kind);   // a link that tells little: short, empty, filler

std::int32_t stored_length(const unsigned char* head);

// ---- costs, in points; a path costs the sum of its parts -----------------

// How a head was reached, which decides what its own link is worth.
enum class arrival : std::uint8_t {
    chained,  // by a long link (or the kit's own head): the length pointed here
    found,    // by a link from a head found after a gap
    weak,     // by a short, empty or filler link
    gap,      // by a gap: the head was found by searching
};
constexpr int arrivals = 4;

enum class link_kind : std::uint8_t { long_sample, weak, cut, kit };

constexpr int gap_cost = 90;
int link_cost(link_kind kind);
// What taking a link from a head reached so earns: the length that led to
// the head proved right.
int take_credit(arrival reached, link_kind kind);
// What the head earns the link that reached it when a gap starts at it:
// the head stood where the chain said, but its own length is not taken.
int drop_credit(arrival reached, head_kind kind, bool kit_head);
// What a link that ends exactly at the end of the file earns.
int end_credit(arrival reached_by_link);

// A path's cost. Structure decides; where it is equal, printable names
// taken (the search may prefer them), then the conversion's own links, then
// fewer bytes of damage.
struct cost {
    std::int64_t structure = 0;
    std::int64_t names = 0;       // minus the printable names of samples taken
    std::int64_t conversion = 0;  // minus the conversion's own links taken
    std::int64_t damage = 0;      // bytes passed over
};

bool operator<(const cost& a, const cost& b);
cost operator+(const cost& a, const cost& b);
constexpr std::int64_t unreachable = INT64_MAX / 4;

// ---- the bytes, read through the source ----------------------------------

// Memory the file's bytes are read into. It is not zeroed when it grows:
// every byte handed out was read first, and zeroing a megabyte for each of
// a folder's small kits costs more than reading them.
struct read_buffer {
    std::unique_ptr<unsigned char[]> bytes;
    std::size_t size = 0;
};

// At least `bytes` of room; what the buffer held is not kept.
void make_room(read_buffer& buffer, std::size_t bytes);

// A block of the file held for peeks outside the window: heads at the end
// of a link lie up to 20 MB ahead, and reading each apart costs a system
// call and a buffer's worth of copying.
struct far_page {
    std::int64_t begin = -1;  // the offset of bytes[0]; -1 while empty
    std::size_t filled = 0;
    read_buffer bytes;
};

struct byte_window {
    const explain_source* source = nullptr;
    read_buffer bytes;
    std::int64_t begin = 0;   // the offset of bytes[0]
    std::size_t filled = 0;   // bytes held from `begin` on
    bool failed = false;      // a read delivered less than the file holds
    bool stopped = false;     // the run was asked to stop (`failed` is set too)
    std::vector<far_page> far_pages;  // by block number, as many as span the longest link
};

// Counts a candidate examined, and asks now and then whether the run is to
// stop; a stop sets the window's `stopped` and `failed`, so that every
// caller unwinds as it does after a read error.
void examine(byte_window& window, explain_stats& stats);

// The bytes from `offset` on, at least `wanted` of them where the file
// holds them (`got` says how many are there); null after a read error.
const unsigned char* window_at(byte_window& window, std::int64_t offset, std::size_t wanted,
                               std::size_t& got);

// Up to `bytes` at `offset`, from the window where it holds them, else read
// apart from it; false on a read error.
bool peek_bytes(byte_window& window, std::int64_t offset, unsigned char* out, std::size_t bytes,
                std::size_t& got);

// The same, for a search that peeks up to 20 MB ahead again and again:
// bytes outside the window come through blocks kept for it.
bool peek_ahead(byte_window& window, std::int64_t offset, unsigned char* out, std::size_t bytes,
                std::size_t& got);

// The first byte that is not zero at or after `offset`; the file's size
// when there is none; -1 after a read error.
std::int64_t first_non_zero(byte_window& window, std::int64_t offset);

// Where another kit's head at `offset` has its first entry (a count from 2
// to the limit, then the zero run), or -1 when no kit's head stands there.
std::int64_t kit_head_first_entry(byte_window& window, std::int64_t offset);

// ---- the state of one kit's explaining -----------------------------------

// A link the walk has gone along but not yet shown whole.
struct walked_link {
    std::int64_t offset = 0;
    head_info head;
    std::string name;
};

// A head's bytes as the walk read them, kept for the step that starts there.
struct read_head {
    std::int64_t offset = -1;
    unsigned char bytes[head_bytes] = {};
    std::size_t got = 0;
};

// One element of the path, as the search inside a stretch returns it.
struct path_element {
    bool gap = false;
    std::int64_t from = 0;
    std::int64_t to = 0;
    link_kind kind = link_kind::long_sample;  // for links
    head_info head;                           // for links
};

// Where a stretch begins: a head the path reached, and how.
struct stretch_start {
    std::int64_t offset = 0;
    arrival reached = arrival::chained;
};

struct stretch_result {
    std::vector<path_element> path;  // from the start, or from where the last part ended, on
    bool settled_part = false;       // a part no candidate can change any more; the search goes on
    bool to_end = false;             // the path reaches the end of the file
    stretch_start next;              // else: where the walk goes on
    bool failed = false;             // a read error
    bool stopped = false;
};

// The search over one stretch, held from one part of its path to the next.
struct stretch_search;

struct stretch_search_deleter {
    void operator()(stretch_search* search) const;
};
using stretch_search_ptr = std::unique_ptr<stretch_search, stretch_search_deleter>;

// The search for the cheapest path from `start` over the candidates after
// it, until one chain is shown to lead on (two long links, each landing on
// a long head) with no other candidate left that could beat it, or to the
// end of the file. `conversion_heads` are the heads of the conversion's own
// reading in the stretch, in order. The window and the counts must outlive
// the search.
stretch_search_ptr begin_stretch(byte_window& window, const stretch_start& start,
                                 std::vector<std::int64_t> conversion_heads, explain_stats& stats);

// The path on from where the last part ended: all of it, or, while the
// search holds many candidates, the part that all paths still open share
// (`settled_part`; ask again for the rest), so that what is held does not
// grow with the stretch.
stretch_result go_on_stretch(stretch_search& search);

}  // namespace zeverive::model

namespace zeverive {

struct explaining {
    explain_source source;
    kit_start start;
    model::byte_window window;
    std::deque<path_step> ready;  // steps found, not yet handed out
    std::int64_t at = 0;          // where the walk stands: the next head
    model::arrival reached = model::arrival::chained;
    model::stretch_start after_commit;  // the head after the last link shown whole
    std::vector<model::walked_link> walked;
    model::read_head here;  // the head where the walk stands, when read already
    std::int64_t counted_left = 0;      // entries of the count not yet handed out
    std::int64_t kit_entries = 0;       // entries of the kit's own chain so far
    bool in_joined_kit = false;
    bool on_conversion_chain = true;  // no damage met yet: the path is the conversion's
    model::stretch_search_ptr search;  // the stretch being searched, while its path comes in parts
    // The steps at the back of `ready` that damage later in the same
    // stretch may still mark unchecked: not handed out until it is known.
    std::size_t steps_held = 0;
    bool sample_last = false;  // the last entry of the part handed out is a sample
    std::int64_t weak_run_breaks_at = -1;  // where the last run of weak links followed on broke
    bool finished = false;
    explain_stats stats;
};

}  // namespace zeverive
