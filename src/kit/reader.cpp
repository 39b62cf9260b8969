#include "kit/reader.h"

#include "wav/little_endian.h"

#include <algorithm>
#include <cstring>

namespace zeverive {

namespace {

bool host_gave_a_reason(const input_file& file)
{
    return file.error.code != 0 || file.error.text != nullptr;
}

// A short read of a head: the end of the file, unless the host said why.
read_result short_read(const input_file& file)
{
    return host_gave_a_reason(file) ? read_result::read_failed : read_result::cut_short;
}

// Leaves the kit at the first non-zero byte at or after the search offset;
// `cut_short` or `read_failed` when there is none.
read_result find_first_entry(input_file& kit)
{
    if (!skip_input(kit, kit_format::entries_search_offset - kit.position_bytes))
        return short_read(kit);
    unsigned char byte = 0;
    if (skip_zero_bytes(kit) == zero_skip::interrupted)
        return read_result::interrupted;
    while (read_input(kit, &byte, 1) == 1) {
        if (byte != 0) {
            unread_byte(kit);
            return read_result::ok;
        }
    }
    return short_read(kit);
}

walk_event stop_walk(kit_reader& reader, read_result why, std::int64_t offset)
{
    reader.stage = walk_stage::stopped;
    reader.stop = why;
    reader.stop_offset = offset;
    return walk_event::stopped;
}

walk_event kit_head_event(kit_reader& reader)
{
    const read_result head = read_kit_head(reader);
    if (head != read_result::ok) {
        const std::size_t part = head == read_result::not_a_kit ? 0 : kit_format::magic_bytes;
        return stop_walk(reader, head, static_cast<std::int64_t>(part));
    }
    reader.stage = walk_stage::first_entry;
    return walk_event::kit_head;
}

walk_event entry_event(kit_reader& reader);

// The count checked against the limit, and the first entry found, where
// the count announces any.
walk_event first_entry_event(kit_reader& reader)
{
    if (reader.sample_count > kit_format::max_sample_count)
        return stop_walk(reader, read_result::too_many, static_cast<std::int64_t>(kit_format::magic_bytes));
    // 64 bits keep the count defined for the most negative one.
    reader.entries_left = std::max<std::int64_t>(0, kit_format::counted_entries(reader.sample_count));
    if (reader.entries_left > 0) {
        const read_result found = find_first_entry(reader.file);
        if (found != read_result::ok)
            return stop_walk(reader, found, kit_format::entries_search_offset);
    }
    reader.stage = walk_stage::entries;
    return entry_event(reader);
}

walk_event entry_event(kit_reader& reader)
{
    if (reader.entries_left == 0) {
        // The last entry's data need not be passed over to know it is
        // there: a caller that wanted none then moves the file no further.
        if (reader.file.size_bytes - reader.file.position_bytes < reader.data_left_bytes)
            return stop_walk(reader, read_result::cut_short, reader.entry.data_offset);
        reader.end_offset = reader.file.position_bytes + reader.data_left_bytes;
        reader.stage = walk_stage::ended;
        return walk_event::end;
    }
    if (reader.data_left_bytes > 0 && skip_entry_data(reader) != read_result::ok)
        return walk_event::stopped;
    // The name, three bytes nobody interprets, and the length, in one read:
    // listing a kit then reads nothing but its entries' heads.
    unsigned char head[kit_format::entry_head_bytes];
    const std::int64_t head_offset = reader.file.position_bytes;
    reader.entry = kit_entry{};
    reader.entry.head_offset = head_offset;
    if (read_input(reader.file, head, sizeof head) != sizeof head)
        return stop_walk(reader, short_read(reader.file), head_offset);
    --reader.entries_left;
    reader.entry = parse_entry_head(head, head_offset);
    if (reader.entry.length > kit_format::max_sample_length)
        return stop_walk(reader, read_result::too_long, head_offset);
    reader.data_left_bytes = reader.entry.data_bytes;
    return reader.entry.length > 0 ? walk_event::entry : walk_event::empty;
}

}  // namespace

open_result open_kit(const std::string& path, read_pattern pattern, kit_reader& reader)
{
    reader = kit_reader{};
    return open_input_file(path, pattern, reader.file);
}

void close_kit(kit_reader& reader)
{
    close_input(reader.file);
}

read_result read_kit_head(kit_reader& reader)
{
    unsigned char magic[kit_format::magic_bytes];
    if (read_input(reader.file, magic, sizeof magic) != sizeof magic ||
        std::memcmp(magic, kit_format::magic.data(), sizeof magic) != 0)
        return read_result::not_a_kit;
    unsigned char count[kit_format::count_bytes];
    if (read_input(reader.file, count, sizeof count) != sizeof count)
        return short_read(reader.file);
    reader.sample_count = little_endian::i32_at(count);
    return read_result::ok;
}

kit_entry parse_entry_head(const unsigned char* head, std::int64_t head_offset)
{
    kit_entry entry;
    const auto* name = reinterpret_cast<const char*>(head);
    entry.name.assign(name, std::find(name, name + kit_format::name_bytes, '\0'));
    entry.length = little_endian::i32_at(head + kit_format::name_bytes + kit_format::gap_bytes);
    entry.head_offset = head_offset;
    entry.data_offset = head_offset + static_cast<std::int64_t>(kit_format::entry_head_bytes);
    if (entry.length > 0 && entry.length <= kit_format::max_sample_length)
        entry.data_bytes = kit_format::bytes_per_value * static_cast<std::uint32_t>(entry.length);
    return entry;
}

read_result read_kit_bytes(kit_reader& reader, std::int64_t offset, unsigned char* out,
                           std::size_t bytes)
{
    reader.data_left_bytes = 0;
    input_file& file = reader.file;
    if (offset > file.size_bytes)
        return read_result::cut_short;
    if (!seek_input(file, offset))
        return read_result::read_failed;
    const std::size_t delivered = read_input(file, out, bytes);
    if (delivered == bytes)
        return read_result::ok;
    if (static_cast<std::int64_t>(delivered) < file.size_bytes - offset) {
        if (!host_gave_a_reason(file))
            file.error.text = "the kit's file gave fewer bytes than its size";
        return read_result::read_failed;
    }
    return read_result::cut_short;
}

read_result read_entry_data(kit_reader& reader, unsigned char* out, std::size_t bytes)
{
    bytes = std::min<std::size_t>(bytes, reader.data_left_bytes);
    input_file& file = reader.file;
    const std::int64_t file_left_bytes = file.size_bytes - file.position_bytes;
    const std::size_t delivered = read_input(file, out, bytes);
    reader.data_left_bytes -= static_cast<std::uint32_t>(bytes);
    if (delivered == bytes)
        return read_result::ok;
    // Fewer bytes than the file holds: a read error (a dropped share, an
    // unplugged stick), never the end of the kit.
    if (static_cast<std::int64_t>(delivered) < file_left_bytes) {
        if (!host_gave_a_reason(file))
            file.error.text = "the kit's file gave fewer bytes than its size";
        stop_walk(reader, read_result::read_failed, reader.entry.data_offset);
        return read_result::read_failed;
    }
    // The kit ends inside the data: what it lacks is silence, never
    // whatever the memory held.
    std::memset(out + delivered, 0, bytes - delivered);
    stop_walk(reader, read_result::cut_short, reader.entry.data_offset);
    return read_result::cut_short;
}

read_result skip_entry_data(kit_reader& reader)
{
    if (!skip_input(reader.file, reader.data_left_bytes)) {
        stop_walk(reader, read_result::cut_short, reader.entry.data_offset);
        return read_result::cut_short;
    }
    reader.data_left_bytes = 0;
    return read_result::ok;
}

walk_event next_event(kit_reader& reader)
{
    switch (reader.stage) {
    case walk_stage::kit_head:
        return kit_head_event(reader);
    case walk_stage::first_entry:
        return first_entry_event(reader);
    case walk_stage::entries:
        return entry_event(reader);
    case walk_stage::ended:
        return walk_event::end;
    case walk_stage::stopped:
        break;
    }
    return walk_event::stopped;
}

}  // namespace zeverive
