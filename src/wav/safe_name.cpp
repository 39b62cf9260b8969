#include "wav.h"

namespace zeverive {

namespace {

// What the host can't hold in a name becomes '_' too.
std::string holdable(std::string utf8)
{
    for (char& c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80 && !host_allows_in_name(byte))
            c = '_';
    }
    return utf8;
}

bool blank_or_dot(char c)
{
    return c == ' ' || c == '.';
}

}  // namespace

std::string safe_name(const std::string& name)
{
    std::string safe = host_name_from_utf8(holdable(display_name(name)));
    // A leading dot hides a file, "." and ".." are no files at all, and
    // Windows drops trailing blanks and dots.
    for (std::size_t i = 0; i < safe.size() && blank_or_dot(safe[i]); ++i)
        safe[i] = '_';
    for (std::size_t i = safe.size(); i > 0 && blank_or_dot(safe[i - 1]); --i)
        safe[i - 1] = '_';
    if (safe.empty())
        safe = "unnamed";
    if (is_device_name(safe))
        safe = "_" + safe;
    return safe;
}

std::string whole_output_name(const std::string& sample_name)
{
    const std::string name = safe_name(sample_name);
    return ends_in_wav(name) ? name : name + ".wav";
}

std::string unique_name(const std::string& name, std::set<std::string>& taken)
{
    std::string candidate = name;
    const std::size_t stem_bytes = ends_in_wav(name) ? name.size() - 4 : name.size();
    for (std::size_t number = 2; taken.count(collision_key(candidate)) != 0; ++number)
        candidate = name.substr(0, stem_bytes) + " (" + std::to_string(number) + ")" +
                    name.substr(stem_bytes);
    taken.insert(collision_key(candidate));
    return candidate;
}

}  // namespace zeverive
