#include "kit.h"

#include "platform/platform.h"
#include "wav/wav.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>

namespace zeverive {

namespace {

constexpr std::int32_t max_sample_count = 10000;
constexpr std::int32_t max_sample_length = 10000000;  // 16-bit values
constexpr std::int64_t first_entry_search_offset = 160;
constexpr std::size_t sample_name_bytes = 32;
constexpr std::size_t entry_gap_bytes = 3;
constexpr std::size_t entry_head_bytes = sample_name_bytes + entry_gap_bytes + 4;
constexpr std::uint32_t sample_rate_hz = 44100;

std::int32_t little_endian_i32(const unsigned char* bytes)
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
    skip_zero_bytes(kit);
    while (read_input(kit, &byte, 1) == 1) {
        if (byte != 0) {
            unread_byte(kit);
            return true;
        }
    }
    return false;
}

// One kit's walk: the kit, what to do, and what the walk has seen so far.
struct kit_walk {
    input_file& kit;
    const kit_settings& settings;
    kit_outcome outcome;
    std::set<std::string> names_taken;  // collision keys of the kit's file names
    bool folder_ready = false;
};

enum class entry_result { next, kit_failed, interrupted, fatal };

// The reason goes with the line when the kit could not be read, as opposed
// to a kit that really ends too soon.
entry_result cut_short(const kit_walk& walk)
{
    std::printf("- unexpected end of file! file must be corrupt!\n");
    if (walk.kit.error.code != 0 || walk.kit.error.text != nullptr)
        report_reason(walk.kit.error, walk.settings.output);
    return entry_result::kit_failed;
}

std::string file_name_for(kit_walk& walk, const std::string& sample_name)
{
    if (!walk.settings.output.whole_names)
        return output_name(sample_name);
    // In a kit's own folder nothing of the kit is lost to naming: samples
    // whose names come out the same are numbered.
    return unique_name(whole_output_name(sample_name), walk.names_taken);
}

// A kit's folder is made only once it gets a file, so a kit that fails
// before its first sample leaves none.
bool ready_folder(kit_walk& walk)
{
    const output_settings& output = walk.settings.output;
    if (walk.folder_ready || output.directory.empty())
        return true;
    host_error error;
    if (make_directories(output.directory, error) != directory_result::ready) {
        report_failure("can't create directory '%s'!\a\n", output.directory, error, output);
        return false;
    }
    walk.folder_ready = true;
    return true;
}

entry_result list_sample(kit_walk& walk, const std::string& sample_name, const std::string& path,
                         std::uint32_t data_bytes)
{
    // Tabs part the fields, and no other line has one: `cut -s -f2` gives
    // the file names. Control bytes would break the columns, so they never
    // show as they are here.
    output_settings shown_safely = walk.settings.output;
    shown_safely.on_terminal = true;
    std::printf("%s\t%s\t%u\t%s\n", shown(sample_name, shown_safely).c_str(),
                shown(path, shown_safely).c_str(), static_cast<unsigned>(data_bytes),
                seconds_text(data_bytes).c_str());
    if (!skip_input(walk.kit, data_bytes))
        return cut_short(walk);
    ++walk.outcome.listed_samples;
    walk.outcome.listed_bytes += data_bytes;
    return entry_result::next;
}

void note_sample(kit_walk& walk, const converted_sample& sample)
{
    if (walk.settings.collect_samples)
        walk.outcome.samples.push_back(sample);
}

entry_result extract(kit_walk& walk, const std::string& sample_name, const std::string& name,
                     std::uint32_t data_bytes)
{
    const output_settings& output = walk.settings.output;
    std::printf("-> sample '%s' ('%s'), len=%i bytes\n", shown(sample_name, output).c_str(),
                shown(join_path(output.directory, name), output).c_str(),
                static_cast<int>(data_bytes));
    if (!ready_folder(walk))
        return entry_result::fatal;
    const converted_sample converted{sample_name, name, data_bytes, walk.kit.position_bytes};
    switch (extract_sample(name, walk.kit, data_bytes, sample_rate_hz, output)) {
    case extract_result::written:
        note_sample(walk, converted);
        return entry_result::next;
    case extract_result::skipped:
        // Its file is there all the same.
        note_sample(walk, converted);
        ++walk.outcome.skipped_samples;
        return entry_result::next;
    case extract_result::skipped_kit_cut_short:
        ++walk.outcome.skipped_samples;
        return cut_short(walk);
    case extract_result::kit_cut_short:
    case extract_result::read_failed:
        return cut_short(walk);
    case extract_result::interrupted:
        return entry_result::interrupted;
    case extract_result::fatal:
        return entry_result::fatal;
    }
    return entry_result::fatal;
}

entry_result walk_entry(kit_walk& walk)
{
    // The name, three bytes the tool doesn't interpret, and the length, in
    // one read: listing a kit then reads nothing but its entries' heads.
    unsigned char head[entry_head_bytes];
    if (read_input(walk.kit, head, sizeof head) != sizeof head)
        return cut_short(walk);
    char sample_name[sample_name_bytes + 1] = {};
    std::memcpy(sample_name, head, sample_name_bytes);
    const std::int32_t length = little_endian_i32(head + sample_name_bytes + entry_gap_bytes);

    if (length > max_sample_length) {
        std::printf("- sample too long! (> 20000000 bytes). skipping file.\n");
        return entry_result::kit_failed;
    }
    if (length <= 0) {
        std::printf("o empty...\n");
        return entry_result::next;
    }

    const std::uint32_t data_bytes = 2 * static_cast<std::uint32_t>(length);
    const std::string name = file_name_for(walk, sample_name);
    switch (walk.settings.action) {
    case kit_action::convert:
        return extract(walk, sample_name, name, data_bytes);
    case kit_action::list:
        return list_sample(walk, sample_name, join_path(walk.settings.output.directory, name),
                           data_bytes);
    }
    return entry_result::fatal;
}

kit_result walk_kit(kit_walk& walk)
{
    char kit_magic[5] = {};
    if (read_input(walk.kit, kit_magic, 4) != 4 || std::strcmp(kit_magic, "VRKN") != 0) {
        std::printf("not a .drumkit file!\a\n");
        return kit_result::failed;
    }

    std::int32_t sample_count = 0;
    if (!read_i32(walk.kit, sample_count)) {
        cut_short(walk);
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
    if (!find_first_entry(walk.kit) && entry_count > 0) {
        cut_short(walk);
        return kit_result::failed;
    }
    for (std::int64_t entry = 0; entry < entry_count; ++entry) {
        if (interrupt_requested())
            return kit_result::interrupted;
        switch (walk_entry(walk)) {
        case entry_result::next:
            break;
        case entry_result::kit_failed:
            return kit_result::failed;
        case entry_result::interrupted:
            return kit_result::interrupted;
        case entry_result::fatal:
            return kit_result::fatal;
        }
    }
    return kit_result::converted;
}

void print_kit_end(const kit_walk& walk)
{
    switch (walk.settings.action) {
    case kit_action::convert:
        std::printf("+ kit completely converted.\n");
        break;
    case kit_action::list:
        std::printf("+ total: %i samples, %lld bytes, %s seconds\n",
                    static_cast<int>(walk.outcome.listed_samples),
                    static_cast<long long>(walk.outcome.listed_bytes),
                    seconds_text(walk.outcome.listed_bytes).c_str());
        break;
    }
}

}  // namespace

std::string seconds_text(std::int64_t data_bytes)
{
    // Rounded to the nearest millisecond in integers: no locale can make the
    // decimal point a comma.
    constexpr std::int64_t bytes_per_second = 2 * 44100;
    const std::int64_t milliseconds = (data_bytes * 1000 + bytes_per_second / 2) / bytes_per_second;
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%03lld", static_cast<long long>(milliseconds / 1000),
                  static_cast<long long>(milliseconds % 1000));
    return text;
}

kit_outcome convert_kit(const std::string& path, const kit_settings& settings)
{
    const read_pattern pattern = settings.action == kit_action::list ? read_pattern::heads_only
                                                                     : read_pattern::whole_kit;
    input_file kit;
    if (open_input_file(path, pattern, kit) != open_result::opened) {
        std::printf("- can't open file '%s'!\n", shown(path, settings.output).c_str());
        report_reason(kit.error, settings.output);
        return {};
    }
    std::printf("--> kit '%s' opened\n", shown(path, settings.output).c_str());
    kit_walk walk{kit, settings, {}, {}, false};
    walk.outcome.result = walk_kit(walk);
    close_input(kit);
    if (walk.outcome.result == kit_result::converted)
        print_kit_end(walk);
    return walk.outcome;
}

}  // namespace zeverive
