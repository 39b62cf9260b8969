// Damaged kits: one explanation of a kit's bytes as entries and damage,
// found once, for testing (-t) and recovering (-r, -r -l) alike. Where the
// conversion's own chain of entries runs without a break, that chain is the
// answer; inside a stretch where it breaks, the cheapest path over the
// candidates (offsets where a head can stand) and gaps between them is.
// docs/kit-format.md gives the model and its costs in words.
//
// The model reads the kit through `explain_source`, so that it runs on the
// tool's reader and, in the tests, on bytes in memory; it prints nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zeverive {

// Where the kit's bytes come from.
struct explain_source {
    std::int64_t size_bytes = 0;
    // Puts up to `bytes` from `offset` at `out` and returns how many; fewer
    // than the file holds there is a read error.
    std::function<std::size_t(std::int64_t offset, unsigned char* out, std::size_t bytes)> read;
    // Asked every few candidates: true ends the explaining (`stopped`).
    std::function<bool()> stop_requested;
    // What the search may spend: found heads are looked at only while the
    // candidates examined so far stay below this many for each byte up to
    // the one looked at. Kits of every kind we know examine fewer than one a
    // byte; the cap keeps bytes built to cost the most linear too.
    double candidates_per_byte = 48.0;
};

// How often the explaining asks `stop_requested`: every this many
// candidates, a few milliseconds of work at the slowest a candidate costs.
inline constexpr std::int64_t candidates_between_stop_checks = 256;

// Where the kit's head stands, as the model takes it.
enum class kit_start_kind {
    at_start,       // the magic at byte 0
    found_inside,   // the magic further in, found by searching the first 1 MiB
    damaged_magic,  // no magic, but entries that chain stand where a kit's would
    not_a_kit,
    cut_short,      // the magic, but the file ends inside the count
    read_failed,
    stopped,        // the run was asked to stop meanwhile
};

struct kit_start {
    kit_start_kind kind = kit_start_kind::not_a_kit;
    std::int64_t head_offset = 0;  // of the magic (0 for a damaged one)
    std::int32_t stored_count = 0;
    bool count_trusted = false;    // an intact magic and a count within the limit
    std::int64_t first_entry = 0;  // the first byte that is not zero from head + 160 on
};

// Reads the magic and the count; where the magic is not at byte 0, looks for
// a kit's head in the file's first 1 MiB.
kit_start find_kit_start(const explain_source& source);

enum class path_kind {
    sample,     // an entry with data, standing whole where the path shows it
    empty,      // an entry without data
    cut_sample, // the last sample: the file ends inside its data
    damage,     // bytes from `offset` to `next_offset` hold no entry; an entry stands there
    joined_kit, // another kit's head at `offset`; its entries follow
    trailing,   // bytes from `offset` to the end of the file hold no entry
    read_failed,
    stopped,
    end,
};

struct path_step {
    path_kind kind = path_kind::end;
    // For entries: the head's offset and what it holds.
    std::int64_t offset = 0;
    std::string name;  // the stored bytes up to the first NUL
    std::int32_t length = 0;
    std::uint32_t data_bytes = 0;
    std::int64_t data_offset = 0;
    bool counted = false;  // one of the entries the kit's count announces
    // For a sample whose end the path can't show whole: where the damage
    // after it begins (its data may have gained or lost bytes); else -1.
    std::int64_t unchecked_at = -1;
    // For damage: where the next entry stands.
    std::int64_t next_offset = 0;
};

struct explain_stats {
    std::int64_t candidates = 0;  // offsets and link ends examined
    // The most nodes (heads reached, each with its costs) a search held at
    // once: what its memory grows with.
    std::int64_t most_nodes_held = 0;
    // The most steps found and not yet handed out, at once.
    std::int64_t most_steps_ready = 0;
};

struct explaining;

struct explaining_deleter {
    void operator()(explaining* state) const;
};
using explaining_ptr = std::unique_ptr<explaining, explaining_deleter>;

// Begins explaining the kit from its head on.
explaining_ptr begin_explaining(const explain_source& source, const kit_start& start);

// The path's next step, in the kit's order; `end` once the file is
// explained, and from then on.
path_step next_path_step(explaining& state);

explain_stats explaining_stats(const explaining& state);

}  // namespace zeverive
