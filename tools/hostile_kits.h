// Kits made to cost a reader of damaged kits the most: bytes where a head
// could stand at nearly every offset, links that land on other heads, long
// runs of empty heads, megabytes of zeros or of text. None is a kit anyone
// would bring; each is a shape that made a search over candidate heads take
// more than linear time once. Used by the benchmark and the tests of the
// search's cost.
#pragma once

#include "kit_builder.h"

#include <cstddef>
#include <string>

namespace hostile_kits {

using kit_builder::bytes;

enum class hostile_kind {
    heads_13,     // a head every 13 bytes, its length landing on another such head
    heads_39,     // a head every 39 bytes, so, with a byte now and then that shifts them
    empty_runs,   // heads every 13 bytes whose links land in runs of empty heads, then noise
    zeros,        // the kit's head, then nothing but zeros
    names,        // the kit's head, then text like names, with a NUL now and then
};
inline constexpr int hostile_kinds = 5;

const char* kind_name(hostile_kind kind);
// The kind a name gives; false for none.
bool kind_of(const std::string& name, hostile_kind& kind);

// A kit of that kind of `size_bytes` bytes (at least the kit's head),
// the same bytes every time.
bytes hostile_kit(hostile_kind kind, std::size_t size_bytes);

}  // namespace hostile_kits
