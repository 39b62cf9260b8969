// The names of a kit's samples, as the plain walk hands them out.
#include "kit/kit.h"

#include "kit/reader.h"

namespace zeverive {

std::vector<std::string> sample_names(const std::string& path)
{
    std::vector<std::string> names;
    kit_reader kit;
    if (open_kit(path, read_pattern::heads_only, kit) != open_result::opened)
        return names;
    for (walk_event event = next_event(kit); event != walk_event::end && event != walk_event::stopped;
         event = next_event(kit)) {
        if (event == walk_event::entry)
            names.push_back(kit.entry.name);
    }
    close_kit(kit);
    return names;
}

}  // namespace zeverive
