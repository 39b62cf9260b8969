// The kit file format, as the tool reads it: the one home of its constants,
// for the tool, the kit builder of the tests and the kit generator alike.
// docs/kit-format.md describes the layout in words.
//
//   offset 0    4 bytes   magic "VRKN"
//   offset 4    4 bytes   sample count, signed 32-bit little-endian: one
//                         more than the entries the kit holds
//   offset 8    152 bytes nobody interprets
//   offset 160  a run of zero bytes, maybe empty, then the first entry
//   entry:      32 bytes name (NUL-filled, or all 32 used), 3 bytes nobody
//               interprets, 4 bytes length (16-bit values, signed 32-bit
//               little-endian), then 2 x length bytes of 16-bit mono PCM
//               (none when the length is 0 or less); the next entry follows
#pragma once

#include "wav/pcm.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zeverive::kit_format {

inline constexpr std::string_view magic = "VRKN";
inline constexpr std::size_t magic_bytes = 4;
inline constexpr std::size_t count_bytes = 4;
// Where the search for the first entry starts; before it, the header.
inline constexpr std::int64_t entries_search_offset = 160;

inline constexpr std::size_t name_bytes = 32;
inline constexpr std::size_t gap_bytes = 3;  // after the name; nobody interprets them
inline constexpr std::size_t length_bytes = 4;
inline constexpr std::size_t entry_head_bytes = name_bytes + gap_bytes + length_bytes;

// A count above this rejects the kit; a length above this ends it.
inline constexpr std::int32_t max_sample_count = 10000;
inline constexpr std::int32_t max_sample_length = 10000000;  // 16-bit values
// Every sample is of the one sound of pcm.h (mono, 16-bit): a length counts
// its frames.
inline constexpr std::uint32_t bytes_per_value = pcm::bytes_per_frame;
inline constexpr std::uint32_t max_data_bytes = max_sample_length * bytes_per_value;

// The count a kit stores for so many entries: one more, as the tool
// assumes and our kits do.
constexpr std::int64_t stored_count(std::int64_t entries)
{
    return entries + 1;
}

// The entries a stored count announces: one fewer, none below that.
constexpr std::int64_t counted_entries(std::int32_t stored)
{
    return static_cast<std::int64_t>(stored) - 1;
}

}  // namespace zeverive::kit_format
