#include "names/names.h"

#include "platform/platform.h"

namespace zeverive {

bool ends_in_wav(std::string_view name)
{
    static constexpr char suffix[] = ".wav";
    if (name.size() < 4)
        return false;
    const std::size_t start = name.size() - 4;
    for (std::size_t i = 0; i < 4; ++i) {
        char c = name[start + i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != suffix[i])
            return false;
    }
    return true;
}

std::string output_name(const std::string& sample_name)
{
    // Whatever host made the kit, no separator may lead the file out of the
    // current directory.
    std::string name = sample_name.substr(name_part_start(sample_name));
    if (!ends_in_wav(sample_name))
        name += ".wav";
    return name;
}

std::string kit_stem(const std::string& kit_file_name)
{
    static constexpr char suffix[] = ".drumkit";
    constexpr std::size_t suffix_bytes = sizeof suffix - 1;
    std::string stem = kit_file_name;
    if (stem.size() >= suffix_bytes) {
        bool matches = true;
        for (std::size_t i = 0; i < suffix_bytes; ++i) {
            char c = stem[stem.size() - suffix_bytes + i];
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            matches = matches && c == suffix[i];
        }
        if (matches)
            stem.resize(stem.size() - suffix_bytes);
    }
    return stem;
}

}  // namespace zeverive
