#include "kit.h"
#include "reader.h"

namespace zeverive {

std::vector<std::string> sample_names(const std::string& path)
{
    std::vector<std::string> names;
    kit_reader kit;
    if (open_kit(path, read_pattern::heads_only, kit) != open_result::opened)
        return names;
    if (read_kit_head(kit) == read_result::ok && start_entries(kit) == read_result::ok) {
        kit_entry entry;
        while (kit.entries_left > 0 && next_entry(kit, entry) == read_result::ok) {
            if (entry.length <= 0)
                continue;
            names.push_back(entry.name);
            if (skip_entry_data(kit) != read_result::ok)
                break;
        }
    }
    close_kit(kit);
    return names;
}

}  // namespace zeverive
