// The one rule for names in kit folders: what Windows refuses is replaced,
// on every host, so a folder made on Linux copies to a FAT stick, a Windows
// disk or a Mac without a file lost or renamed on the way.
#include "names/names.h"
#include "names/utf8.h"

#include <string_view>

namespace zeverive {

namespace {

// Control characters are gone already: display_name made them '_'.
constexpr std::string_view refused_by_windows = "\\/:*?\"<>|";

bool blank_or_dot(char c)
{
    return c == ' ' || c == '.';
}

// Where the stem of a name ends: before its wav_ending, else at its end.
std::size_t stem_bytes(const std::string& name)
{
    return ends_in_wav(name) ? name.size() - wav_ending.size() : name.size();
}

}  // namespace

std::string safe_name(const std::string& name, code_page page)
{
    std::string safe = display_name(name, page);
    for (char& c : safe) {
        if (refused_by_windows.find(c) != std::string_view::npos)
            c = '_';
    }
    // A leading dot hides a file, "." and ".." are no files at all, and
    // Windows drops trailing blanks and dots.
    for (std::size_t i = 0; i < safe.size() && blank_or_dot(safe[i]); ++i)
        safe[i] = '_';
    for (std::size_t i = safe.size(); i > 0 && blank_or_dot(safe[i - 1]); --i)
        safe[i - 1] = '_';
    if (safe.empty())
        safe = "unnamed";
    if (is_windows_device_name(safe))
        safe = "_" + safe;
    return safe;
}

std::string whole_output_name(const std::string& sample_name, code_page page)
{
    const std::string name = safe_name(sample_name, page);
    return ends_in_wav(name) ? name : name + std::string(wav_ending);
}

std::string kit_folder_name(const std::string& kit_file_name)
{
    return safe_name(kit_stem(kit_file_name), code_page::utf8);
}

std::string shortened(std::string_view text, std::size_t max_bytes)
{
    if (text.size() <= max_bytes)
        return std::string(text);
    std::size_t end = max_bytes;
    // Back to the first byte of a character: never inside one.
    while (end > 0 && utf8::is_continuation(static_cast<unsigned char>(text[end])))
        --end;
    return std::string(text.substr(0, end));
}

namespace {

// A safe stem cut short: a blank or dot it now ends in would be dropped by
// Windows, as at the end of any name.
std::string cut_stem(const std::string& stem, std::size_t max_bytes)
{
    std::string cut = shortened(stem, max_bytes);
    if (cut.size() == stem.size())
        return cut;
    for (std::size_t i = cut.size(); i > 0 && blank_or_dot(cut[i - 1]); --i)
        cut[i - 1] = '_';
    return cut;
}

}  // namespace

std::string unique_name(const std::string& name, std::set<std::string>& taken,
                        std::size_t reserved_bytes)
{
    const std::size_t limit_bytes = max_name_bytes - reserved_bytes;
    const std::string stem = name.substr(0, stem_bytes(name));
    const std::string ending = name.substr(stem.size());
    std::string candidate = cut_stem(stem, limit_bytes - ending.size()) + ending;
    for (std::size_t number = 2; taken.count(fold_case(candidate)) != 0; ++number) {
        const std::string copy = " (" + std::to_string(number) + ")";
        candidate = cut_stem(stem, limit_bytes - ending.size() - copy.size()) + copy + ending;
    }
    taken.insert(fold_case(candidate));
    return candidate;
}

}  // namespace zeverive
