#include "names/names.h"

#include "platform/platform.h"

namespace zeverive {

bool ends_in_wav(std::string_view name)
{
    return ends_but_ascii_case(name, wav_ending);
}

std::string output_name(const std::string& sample_name)
{
    // Whatever host made the kit, no separator may lead the file out of the
    // current directory.
    std::string name = sample_name.substr(name_part_start(sample_name));
    if (!ends_in_wav(sample_name))
        name += wav_ending;
    return name;
}

std::string kit_stem(const std::string& kit_file_name)
{
    static constexpr std::string_view suffix = ".drumkit";
    if (!ends_but_ascii_case(kit_file_name, suffix))
        return kit_file_name;
    return kit_file_name.substr(0, kit_file_name.size() - suffix.size());
}

}  // namespace zeverive
