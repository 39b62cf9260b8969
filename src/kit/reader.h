// The one reader of kit files: it hands out the kit's head and its entries
// one by one, and tells a kit cut short from one that could not be read.
// What is done with an entry (converting, listing, testing, choosing a
// folder) is its caller's; the reader prints nothing.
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
};

struct kit_reader {
    input_file file;
    std::int32_t sample_count = 0;      // as stored
    std::int64_t entries_left = 0;      // counted entries not yet handed out
    std::uint32_t data_left_bytes = 0;  // of the entry handed out last
};

open_result open_kit(const std::string& path, read_pattern pattern, kit_reader& reader);
void close_kit(kit_reader& reader);

// The magic and the count; ok: `sample_count` holds the count as stored.
read_result read_kit_head(kit_reader& reader);

// Checks the count against the limit and finds the first entry, at the
// first byte that is not zero from offset 160 on; ok: the counted entries
// can be read. A kit that announces none needs no first entry.
read_result start_entries(kit_reader& reader);

// The next counted entry's head; its data_bytes of data come next and must
// be read or skipped before the following entry. too_long: the entry's
// length is above the limit, and the kit ends there.
read_result next_entry(kit_reader& reader, kit_entry& entry);

// Reads `bytes` more of the entry's data (no more than is left of it). At
// the end of the file the rest of `out` is zeros and the result is
// cut_short; fewer bytes than the file holds is a read error.
read_result read_entry_data(kit_reader& reader, unsigned char* out, std::size_t bytes);

// Passes over what is left of the entry's data; cut_short when the file
// holds less.
read_result skip_entry_data(kit_reader& reader);

// An entry's head from its 39 stored bytes, found at `head_offset`.
kit_entry parse_entry_head(const unsigned char* head, std::int64_t head_offset);

// Reads `bytes` at `offset`, wherever the kit stands; ok, cut_short (the
// file holds fewer) or read_failed. The entry's data left is then none.
read_result read_kit_bytes(kit_reader& reader, std::int64_t offset, unsigned char* out,
                           std::size_t bytes);

}  // namespace zeverive
