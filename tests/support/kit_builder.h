// Builds kit files field by field, so every test states the bytes it feeds
// the tool instead of shipping opaque blobs.
#pragma once

#include "kit/format.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kit_builder {

using bytes = std::vector<unsigned char>;

struct entry {
    std::string name;                   // up to 32 bytes, padded with NULs
    bytes data;                         // the sample's bytes as they stand in the kit
    std::optional<std::int32_t> length; // 16-bit values; data.size() / 2 when unset
    unsigned char gap[3] = {0x11, 0x22, 0x33};
};

struct kit {
    std::string magic = std::string(zeverive::kit_format::magic);
    std::optional<std::int32_t> sample_count;  // entries + 1 when unset
    std::size_t zero_run_bytes = 0;            // zeros between offset 160 and the first entry
    std::vector<entry> entries;
};

// Header bytes 8 to 159 are filled with a non-zero pattern: the tool must
// not read them.
bytes build(const kit& layout);

// The pieces of build(), for writers that stream kits too large to hold:
// everything before the first entry, and an entry's 39 bytes before its data
// (its own data is not looked at when `length` is set).
bytes kit_head(const kit& layout);
bytes entry_head(const entry& e);

// Deterministic 16-bit PCM: `values` samples, 2 bytes each.
bytes pcm(std::size_t values, std::uint32_t seed = 1);

// The same bytes as pcm(), into memory the caller holds, so large workloads
// need neither a fresh vector per sample nor a push_back per byte.
void fill_pcm(unsigned char* out, std::size_t values, std::uint32_t seed = 1);

bool write_file(const std::string& path, const bytes& content);

}  // namespace kit_builder
