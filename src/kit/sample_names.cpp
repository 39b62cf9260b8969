// The names of a kit's samples, as the plain walk hands them out.
#include "kit/kit.h"

#include "kit/reader.h"

#include <algorithm>

namespace zeverive {

// Both functions open the kit, step through it with next_event and close it again. They count the
// same entry events in the same order, so a name's index in the first one's list is the sample
// number that `wanted` and `take` use in the second.
std::vector<std::string> sample_names(const std::string& path)
{
    std::vector<std::string> names;
    kit_reader kit;
    if (open_kit(path, read_pattern::heads_only, kit) != open_result::opened)
        return names;
    // A walk that stops early still returns the names met before it.
    for (walk_event event = next_event(kit); event != walk_event::end && event != walk_event::stopped;
         event = next_event(kit)) {
        if (event == walk_event::entry)
            names.push_back(kit.entry.name);
    }
    close_kit(kit);
    return names;
}

void read_sample_parts(const std::string& path, const std::vector<bool>& wanted,
                       const std::function<void(std::size_t sample, const unsigned char* part, std::size_t bytes)>& take)
{
    kit_reader kit;
    if (open_kit(path, read_pattern::heads_only, kit) != open_result::opened)
        return;
    // A part of a fixed size: a long sample needs no buffer of its length.
    unsigned char part[1 << 16];
    std::size_t sample = 0;
    bool readable = true;
    for (walk_event event = next_event(kit); readable && event != walk_event::end && event != walk_event::stopped;
         event = next_event(kit)) {
        if (event != walk_event::entry)
            continue;
        // Unwanted entries use up a number too, and those past the end of `wanted` are skipped.
        const std::size_t number = sample++;
        if (number >= wanted.size() || !wanted[number])
            continue;
        // 150000 bytes arrive as 65536, 65536 and 18928; an entry without data never reaches
        // `take`.
        for (std::uint32_t left = kit.entry.data_bytes; readable && left > 0;) {
            const std::size_t bytes = std::min<std::size_t>(left, sizeof part);
            readable = read_entry_data(kit, part, bytes) == read_result::ok;
            // The next read overwrites `part`, so `take` must copy what it keeps.
            if (readable)
                take(number, part, bytes);
            left -= static_cast<std::uint32_t>(bytes);
        }
    }
    close_kit(kit);
}

}  // namespace zeverive
