// A second reading of a kit, deliberately plain: the whole kit in memory,
// every field taken from where the format puts it, nothing buffered, nothing
// shared with the tool's reader. What the tool writes for a kit must be what
// this reading says it holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace reference {

struct kit_contents {
    bool converted = false;  // every entry was walked, nothing cut short
    // What an empty directory holds after the kit is converted into it:
    // file name and every byte of the file.
    std::map<std::string, std::vector<unsigned char>> files;
    // The samples a listing shows whole, and their bytes.
    std::int32_t whole_samples = 0;
    std::int64_t whole_sample_bytes = 0;
    // Where each entry the reading took stands, in order, and where the
    // reading stopped: after the last entry's data, or where it broke off.
    std::vector<std::int64_t> head_offsets;
    std::int64_t end_offset = 0;
};

kit_contents walk(const std::uint8_t* kit, std::size_t kit_bytes);

}  // namespace reference
