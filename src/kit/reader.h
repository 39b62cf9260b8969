// The one reader of kit files, and the plain walk over it: the kit read as
// a conversion reads it, its head and then the entries its count announces,
// handed out one event at a time. Converting, listing, naming the samples
// and choosing a kit's folder all take the kit from the walk; recovery
// follows it where it can and reads bytes at offsets where it can't. The
// reader prints nothing: what is done with an entry is its caller's.
#pragma once

#include "kit/format.h"
#include "platform/platform.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace zeverive {

// An entry's head, and where its parts lie in the kit.
struct kit_entry {
    std::string name;              // the stored bytes up to the first NUL, at most 32
    std::int32_t length = 0;       // 16-bit values, as stored; 0 or less: an empty entry
    std::uint32_t data_bytes = 0;  // 2 x length for an entry with data, else 0
    std::int64_t head_offset = 0;
    std::int64_t data_offset = 0;
};

enum class read_result {
    ok,
    not_a_kit,    // another magic, or too short for one
    too_many,     // a count above the limit
    too_long,     // an entry's length above the limit
    cut_short,    // the file ends before the part asked for
    read_failed,  // the host could not read the file; `file.error` says why
    interrupted,  // the run was asked to stop meanwhile
};

// What the walk met. Every offset counts from the start of the file.
enum class walk_event {
    kit_head,  // the magic and the count: `sample_count`
    entry,     // an entry with data, `entry`; its data comes next, to be read or passed over
    empty,     // an entry without data (length 0 or less), `entry`
    end,       // the count's last entry is behind, its data in the file; the walk ends at `end_offset`
    stopped,   // the walk can't go on: `stop` says why, `stop_offset` where
};

// Where the walk stands.
enum class walk_stage { kit_head, first_entry, entries, ended, stopped };

struct kit_reader {
    input_file file;
    std::int32_t sample_count = 0;      // as stored
    std::int64_t entries_left = 0;      // counted entries not yet handed out
    std::uint32_t data_left_bytes = 0;  // of the entry handed out last
    // The walk.
    walk_stage stage = walk_stage::kit_head;
    kit_entry entry;  // the entry met last: of an entry or empty event, or a head too long
    read_result stop = read_result::ok;
    // Where the part begins that the walk could not read whole or take: the
    // magic (0), the count (4), the zero run before the first entry (160),
    // an entry's head, or its data.
    std::int64_t stop_offset = -1;
    // Where the count's entries end: after the last one's data, or after
    // the count (8) when it announces none.
    std::int64_t end_offset = -1;
};

open_result open_kit(const std::string& path, read_pattern pattern, kit_reader& reader);
void close_kit(kit_reader& reader);

// ---- the walk -----------------------------------------------------------------

// The next thing the walk meets: first the kit's head, then each counted
// entry in turn (from the first byte that is not zero at or after offset
// 160), then the end. Data the caller left unread is passed over first, so
// a caller that wants no data reads none. Once the walk has ended or
// stopped, it says so again, reading nothing.
walk_event next_event(kit_reader& reader);

// Reads `bytes` more of the entry's data (no more than is left of it). At
// the end of the file the rest of `out` is zeros and the result is
// cut_short; fewer bytes than the file holds is a read error. Either stops
// the walk there.
read_result read_entry_data(kit_reader& reader, unsigned char* out, std::size_t bytes);

// Passes over what is left of the entry's data; cut_short, which stops the
// walk, when the file holds less.
read_result skip_entry_data(kit_reader& reader);

// ---- reading apart from the walk ---------------------------------------------------

// The magic and the count; ok: `sample_count` holds the count as stored.
read_result read_kit_head(kit_reader& reader);

// An entry's head from its 39 stored bytes, found at `head_offset`.
kit_entry parse_entry_head(const unsigned char* head, std::int64_t head_offset);

// Reads `bytes` at `offset`, wherever the kit stands; ok, cut_short (the
// file holds fewer) or read_failed. The entry's data left is then none,
// and the walk can't go on from there (peek_input leaves it where it is).
read_result read_kit_bytes(kit_reader& reader, std::int64_t offset, unsigned char* out,
                           std::size_t bytes);

}  // namespace zeverive
