#include "wav.h"

namespace zeverive {

namespace {

bool ends_in_wav(const std::string& name)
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

}  // namespace

std::string output_name(const std::string& sample_name)
{
    // Whatever host made the kit, no separator may lead the file out of the
    // current directory.
    const std::size_t last_separator = sample_name.find_last_of("\\/:");
    std::string name = last_separator == std::string::npos
                           ? sample_name
                           : sample_name.substr(last_separator + 1);
    if (!ends_in_wav(sample_name))
        name += ".wav";
    return name;
}

}  // namespace zeverive
