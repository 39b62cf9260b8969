// Names from old kits made fit to show: bytes of any kind in, UTF-8 out.
#include "instrument/instrument.h"
#include "instrument/shared.h"

#include <map>
#include <set>

namespace zeverive {

std::string wav_stem(std::string_view file_name)
{
    if (ends_in_wav(file_name))
        file_name.remove_suffix(wav_ending.size());
    return std::string(file_name);
}

std::string sample_display_name(const instrument_sample& sample, code_page page)
{
    const std::string name = wav_stem(display_name(sample.stored_name, page));
    if (!name.empty())
        return name;
    return wav_stem(sample.file_name);
}

std::string kit_display_name(const instrument_kit& kit)
{
    const std::string name = display_name(kit.name, code_page::utf8);
    return name.empty() ? "unnamed kit" : name;
}

std::string xml_escaped(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (const char c : utf8) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out.push_back(c); break;
        }
    }
    return out;
}

std::vector<std::string> unique_names(const std::vector<std::string>& names)
{
    std::set<std::string> taken;
    // The copy number each name tries next, so a name that comes thousands
    // of times doesn't try every number before its own again.
    std::map<std::string, int> next_copy;
    std::vector<std::string> unique;
    unique.reserve(names.size());
    for (const std::string& name : names) {
        std::string candidate = name;
        if (taken.count(fold_case(candidate)) != 0) {
            int& copy = next_copy.try_emplace(fold_case(name), 2).first->second;
            do
                candidate = name + " (" + std::to_string(copy++) + ")";
            while (taken.count(fold_case(candidate)) != 0);
        }
        taken.insert(fold_case(candidate));
        unique.push_back(candidate);
    }
    return unique;
}

}  // namespace zeverive
