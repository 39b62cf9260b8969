#include "reference_walk.h"

#include <algorithm>
#include <cstring>

namespace reference {

namespace {

constexpr std::size_t first_entry_search_offset = 160;
constexpr std::size_t entry_head_bytes = 32 + 3 + 4;
constexpr std::int64_t max_sample_count = 10000;
constexpr std::int64_t max_sample_length = 10000000;

std::int64_t i32_at(const std::uint8_t* at)
{
    const std::uint32_t value = static_cast<std::uint32_t>(at[0]) |
                                static_cast<std::uint32_t>(at[1]) << 8 |
                                static_cast<std::uint32_t>(at[2]) << 16 |
                                static_cast<std::uint32_t>(at[3]) << 24;
    return static_cast<std::int32_t>(value);
}

void put_u32(std::vector<unsigned char>& out, std::uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<unsigned char>(value >> shift));
}

void put_text(std::vector<unsigned char>& out, const char* text)
{
    out.insert(out.end(), text, text + std::strlen(text));
}

std::vector<unsigned char> header(std::uint32_t data_bytes)
{
    std::vector<unsigned char> out;
    put_text(out, "RIFF");
    put_u32(out, data_bytes + 36);
    put_text(out, "WAVEfmt ");
    put_u32(out, 16);
    out.insert(out.end(), {1, 0, 1, 0});  // PCM, one channel
    put_u32(out, 44100);
    put_u32(out, 88200);
    out.insert(out.end(), {2, 0, 16, 0});
    put_text(out, "data");
    put_u32(out, data_bytes);
    return out;
}

std::string file_name(const std::string& sample_name)
{
    std::string name = sample_name;
    const std::size_t cut = name.find_last_of("\\/:");
    if (cut != std::string::npos)
        name = name.substr(cut + 1);
    std::string tail = sample_name.size() >= 4 ? sample_name.substr(sample_name.size() - 4) : "";
    for (char& c : tail)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return tail == ".wav" ? name : name + ".wav";
}

}  // namespace

kit_contents walk(const std::uint8_t* kit, std::size_t kit_bytes)
{
    kit_contents contents;
    if (kit_bytes < 8 || std::memcmp(kit, "VRKN", 4) != 0)
        return contents;
    const std::int64_t sample_count = i32_at(kit + 4);
    if (sample_count > max_sample_count)
        return contents;
    const std::int64_t entry_count = sample_count - 1;

    std::size_t offset = first_entry_search_offset;
    while (offset < kit_bytes && kit[offset] == 0)
        ++offset;
    if (offset >= kit_bytes) {
        contents.converted = entry_count <= 0;
        return contents;
    }

    for (std::int64_t entry = 0; entry < entry_count; ++entry) {
        contents.end_offset = static_cast<std::int64_t>(offset);
        if (kit_bytes - offset < entry_head_bytes)
            return contents;
        contents.head_offsets.push_back(static_cast<std::int64_t>(offset));
        const auto* name_begin = reinterpret_cast<const char*>(kit + offset);
        const std::string sample_name(name_begin, strnlen(name_begin, 32));
        const std::int64_t length = i32_at(kit + offset + 35);
        offset += entry_head_bytes;
        if (length > max_sample_length)
            return contents;
        if (length <= 0)
            continue;

        const auto data_bytes = static_cast<std::size_t>(2 * length);
        const std::size_t present = std::min(data_bytes, kit_bytes - offset);
        const std::string name = file_name(sample_name);
        if (contents.files.count(name) == 0) {
            std::vector<unsigned char> file = header(static_cast<std::uint32_t>(data_bytes));
            file.insert(file.end(), kit + offset, kit + offset + present);
            file.resize(file.size() + (data_bytes - present), 0);
            contents.files[name] = std::move(file);
        }
        offset += present;
        contents.end_offset = static_cast<std::int64_t>(offset);
        if (present < data_bytes)
            return contents;
        ++contents.whole_samples;
        contents.whole_sample_bytes += static_cast<std::int64_t>(data_bytes);
    }
    contents.converted = true;
    contents.end_offset = static_cast<std::int64_t>(offset);
    return contents;
}

}  // namespace reference
