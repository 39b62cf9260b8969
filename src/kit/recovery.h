// Damaged kits: the walk that testing (-t) and recovering (-r) share. It
// goes by the chain of entries rather than by the count: an entry counts
// as plausible when it ends where another plausible head begins (or the
// file ends, or a run of zeros leads to one of those); where none can,
// the walk looks for the next place a whole entry can stand.
// docs/kit-format.md gives the rules in words.
#pragma once

#include "kit/reader.h"

#include <array>
#include <cstdint>
#include <unordered_set>

namespace zeverive {

enum class step_kind {
    entry,       // a head that may chain on: its data comes next, then entry_chains
    cut_entry,   // the last entry, cut by the end of the file: its data is read padded
    empty,       // an entry without data that chains on
    damage,      // nothing can stand at `damage_offset`; `found_offset` is where the next entry does, or -1
    joined_kit,  // another kit's head at `damage_offset`; its entries follow
    trailing,    // `trailing_bytes` from `damage_offset` to the end, holding no entry
    end,         // the kit has nothing more
    read_failed, // a head could not be read; the file's error says why
};

struct walk_step {
    step_kind kind = step_kind::end;
    kit_entry entry;
    bool counted = false;          // an entry the count announces
    read_result reason = read_result::ok;  // for damage: what a conversion would have met, or ok
    std::int64_t damage_offset = -1;
    std::int64_t found_offset = -1;
    std::int64_t trailing_bytes = 0;
    bool zeros_only = false;       // for trailing: every byte zero
};

// A head looked at ahead: a chain looks at the head after an entry's
// end, and the next chain at it again.
struct peeked_head {
    std::int64_t offset = -1;
    std::array<unsigned char, kit_format::entry_head_bytes> bytes{};
};

struct recovery_walk {
    kit_reader& reader;
    std::int64_t next_head = 0;     // where the next head is expected
    std::int64_t counted_left = 0;  // entries the count announces, not yet met
    bool count_trusted = true;      // the count is within its limits
    std::int64_t damage_pending = -1;  // the next step is damage there
    std::int64_t found_pending = -1;   // ... and the next entry is known to stand here (-1: search)
    read_result reason_pending = read_result::ok;
    std::int64_t trailing_from = -1;   // bytes from here on hold no entry
    std::unordered_set<std::int64_t> chained;    // heads known to chain on
    std::unordered_set<std::int64_t> unchained;  // heads known not to
    std::array<peeked_head, 4> peeked;           // the last whole heads looked at ahead
    std::size_t next_peeked = 0;
};

enum class recovery_start {
    entries,     // the walk can begin
    not_a_kit,   // another magic and no three chained entries after it
    read_failed,
};

// After read_kit_head: where the entries begin. A kit whose magic is
// damaged is taken only when three chained entries follow its head; then
// the first step is the damage at byte 0.
recovery_start start_recovery(recovery_walk& walk, read_result head);

// The next thing the walk meets. After an `entry` step the caller reads or
// skips the entry's data through the reader and then asks entry_chains.
walk_step next_step(recovery_walk& walk);

// Whether the entry handed out last is plausible: its end leads to another
// entry, or to zeros or damage with no entry standing inside its data.
// When it is not, the next step is the damage at its head; when damage
// follows it, the next step is that damage.
bool entry_chains(recovery_walk& walk, const kit_entry& entry, bool counted);

// Puts the reader back at the entry's data after entry_chains looked
// ahead; false: the seek failed, and the file's error says why.
bool return_to_data(recovery_walk& walk, const kit_entry& entry);

}  // namespace zeverive
