#include "kit.h"

#include "platform/platform.h"
#include "wav/wav.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace zeverive {

namespace {

constexpr std::int32_t max_sample_count = 10000;
constexpr std::int32_t max_sample_length = 10000000;  // 16-bit values
constexpr std::int64_t first_entry_search_offset = 160;
constexpr std::size_t sample_name_bytes = 32;
constexpr std::size_t entry_gap_bytes = 3;
constexpr std::uint32_t sample_rate_hz = 44100;

std::int32_t little_endian_i32(const unsigned char (&bytes)[4])
{
    const std::uint32_t value = static_cast<std::uint32_t>(bytes[0]) |
                                static_cast<std::uint32_t>(bytes[1]) << 8 |
                                static_cast<std::uint32_t>(bytes[2]) << 16 |
                                static_cast<std::uint32_t>(bytes[3]) << 24;
    return static_cast<std::int32_t>(value);
}

bool read_i32(input_file& kit, std::int32_t& value)
{
    unsigned char bytes[4];
    if (read_input(kit, bytes, sizeof bytes) != sizeof bytes)
        return false;
    value = little_endian_i32(bytes);
    return true;
}

// Leaves the kit at the first non-zero byte at or after the search offset;
// false when there is none.
bool find_first_entry(input_file& kit)
{
    if (!skip_input(kit, first_entry_search_offset - kit.position_bytes))
        return false;
    unsigned char byte = 0;
    while (read_input(kit, &byte, 1) == 1) {
        if (byte != 0) {
            unread_byte(kit);
            return true;
        }
    }
    return false;
}

enum class entry_result { next, kit_failed, fatal };

entry_result cut_short()
{
    std::printf("- unexpected end of file! file must be corrupt!\n");
    return entry_result::kit_failed;
}

entry_result convert_entry(input_file& kit)
{
    char sample_name[sample_name_bytes + 1] = {};
    unsigned char gap[entry_gap_bytes];
    std::int32_t length = 0;
    if (read_input(kit, sample_name, sample_name_bytes) != sample_name_bytes ||
        read_input(kit, gap, sizeof gap) != sizeof gap || !read_i32(kit, length))
        return cut_short();

    if (length > max_sample_length) {
        std::printf("- sample too long! (> 20000000 bytes). skipping file.\n");
        return entry_result::kit_failed;
    }
    if (length <= 0) {
        std::printf("o empty...\n");
        return entry_result::next;
    }

    const std::uint32_t data_bytes = 2 * static_cast<std::uint32_t>(length);
    const std::string name = output_name(sample_name);
    std::printf("-> sample '%s' ('%s'), len=%i bytes\n", sample_name, name.c_str(),
                static_cast<int>(data_bytes));
    switch (extract_sample(name, kit, data_bytes, sample_rate_hz)) {
    case extract_result::written:
    case extract_result::skipped:
        return entry_result::next;
    case extract_result::kit_cut_short:
        return cut_short();
    case extract_result::fatal:
        return entry_result::fatal;
    }
    return entry_result::fatal;
}

kit_result walk_kit(input_file& kit)
{
    char kit_magic[5] = {};
    if (read_input(kit, kit_magic, 4) != 4 || std::strcmp(kit_magic, "VRKN") != 0) {
        std::printf("not a .drumkit file!\a\n");
        return kit_result::failed;
    }

    std::int32_t sample_count = 0;
    if (!read_i32(kit, sample_count)) {
        cut_short();
        return kit_result::failed;
    }
    std::printf("+ %i samples\n", static_cast<int>(sample_count));
    if (sample_count > max_sample_count) {
        std::printf("- too many samples! file must be corrupt!\n");
        return kit_result::failed;
    }

    // The format stores one more than the number of entries; 64 bits keep
    // the subtraction defined for the most negative count.
    const std::int64_t entry_count = static_cast<std::int64_t>(sample_count) - 1;
    if (!find_first_entry(kit) && entry_count > 0) {
        cut_short();
        return kit_result::failed;
    }
    for (std::int64_t entry = 0; entry < entry_count; ++entry) {
        switch (convert_entry(kit)) {
        case entry_result::next:
            break;
        case entry_result::kit_failed:
            return kit_result::failed;
        case entry_result::fatal:
            return kit_result::fatal;
        }
    }
    return kit_result::converted;
}

}  // namespace

kit_result convert_kit(const std::string& path)
{
    input_file kit;
    if (open_input_file(path, kit) != open_result::opened) {
        std::printf("- can't open file '%s'!\n", path.c_str());
        return kit_result::failed;
    }
    std::printf("--> kit '%s' opened\n", path.c_str());
    const kit_result result = walk_kit(kit);
    close_input(kit);
    if (result == kit_result::converted)
        std::printf("+ kit completely converted.\n");
    return result;
}

}  // namespace zeverive
