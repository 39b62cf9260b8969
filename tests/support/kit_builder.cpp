/*
 * Turns a kit description into file bytes: a head, then for each entry its own head followed by
 * its data. Optional fields override the derived counts, so a test can store a count or length
 * that disagrees with the content. The file also makes repeatable sample data and writes finished
 * bytes to disk.
 */
#include "kit_builder.h"

#include "kit/format.h"
#include "wav/little_endian.h"

#include <cstdio>

namespace kit_builder {

namespace {

void put_i32(bytes& out, std::int32_t value)
{
    zeverive::little_endian::append_u32(out, static_cast<std::uint32_t>(value));
}

}  // namespace

bytes kit_head(const kit& layout)
{
    namespace format = zeverive::kit_format;
    bytes out(layout.magic.begin(), layout.magic.end());
    const auto stored = static_cast<std::int32_t>(format::stored_count(static_cast<std::int64_t>(layout.entries.size())));
    put_i32(out, layout.sample_count.value_or(stored));
    // Padding runs to a fixed offset, so a magic of another length does not move what follows, as
    // long as magic and count fit before it.
    while (out.size() < static_cast<std::size_t>(format::entries_search_offset))
        out.push_back(0xEE);
    out.insert(out.end(), layout.zero_run_bytes, 0x00);
    return out;
}

bytes entry_head(const entry& e)
{
    namespace format = zeverive::kit_format;
    bytes out(format::name_bytes, 0x00);
    // A longer name is cut at the field's size and then has no closing NUL.
    for (std::size_t i = 0; i < e.name.size() && i < out.size(); ++i)
        out[i] = static_cast<unsigned char>(e.name[i]);
    out.insert(out.end(), e.gap, e.gap + format::gap_bytes);
    // The length counts values, not bytes: 10 bytes of data give 5.
    put_i32(out, e.length.value_or(static_cast<std::int32_t>(e.data.size() / format::bytes_per_value)));
    return out;
}

bytes build(const kit& layout)
{
    bytes out = kit_head(layout);
    for (const entry& e : layout.entries) {
        const bytes head = entry_head(e);
        out.insert(out.end(), head.begin(), head.end());
        out.insert(out.end(), e.data.begin(), e.data.end());
    }
    return out;
}

void fill_pcm(unsigned char* out, std::size_t values, std::uint32_t seed)
{
    // The multiplier is odd, so different seeds always start from different states, even after
    // wrapping.
    std::uint32_t state = seed * 2654435761u + 1;
    for (std::size_t i = 0; i < values; ++i) {
        state = state * 1664525u + 1013904223u;
        // The generator's high half: its low bits repeat too soon.
        zeverive::little_endian::put_u16(out + zeverive::kit_format::bytes_per_value * i,
                                         static_cast<std::uint16_t>(state >> 16));
    }
}

bytes pcm(std::size_t values, std::uint32_t seed)
{
    bytes out(values * zeverive::kit_format::bytes_per_value);
    fill_pcm(out.data(), values, seed);
    return out;
}

bool write_file(const std::string& path, const bytes& content)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    // An empty vector's data() may be null, which fwrite must never get,
    // even for zero bytes.
    const bool written = content.empty() ||
                         std::fwrite(content.data(), 1, content.size(), file) == content.size();
    // fclose() comes first so that the file is closed even after a short write, and so that an
    // error in flushing the last bytes also returns false.
    return std::fclose(file) == 0 && written;
}

}  // namespace kit_builder
