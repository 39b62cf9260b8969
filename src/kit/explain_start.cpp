// Where the kit's head stands: at byte 0, as every kit is written; further
// in, behind another file's bytes (a bad copy, a container); or at byte 0
// with its magic damaged, where entries that chain show a kit all the same.
#include "kit/explain_model.h"
#include "wav/little_endian.h"

#include <algorithm>
#include <cstring>

namespace zeverive {

namespace {

using namespace model;

// How far into a file the search for a kit's head goes.
constexpr std::int64_t head_search_bytes = 1024 * 1024;

std::int32_t count_at(const unsigned char* bytes)
{
    return little_endian::i32_at(bytes);
}

bool head_at(byte_window& window, std::int64_t offset, head_info& head)
{
    unsigned char bytes[head_bytes];
    std::size_t got = 0;
    if (!peek_bytes(window, offset, bytes, head_bytes, got))
        return false;
    head = classify_head(bytes, got, offset, window.source->size_bytes);
    return true;
}

// Whether the entries from `first` on chain as a kit's do: two long links
// each landing on a long head, or (unless `strict`) whole links to exactly
// the end of the file, one of them long.
bool entries_chain(byte_window& window, std::int64_t first, bool strict)
{
    const std::int64_t size = window.source->size_bytes;
    constexpr int links_looked_at = 8;
    int landings = 0;
    bool long_seen = false;
    std::int64_t at = first;
    for (int link = 0; link < links_looked_at && at < size; ++link) {
        head_info head;
        if (!head_at(window, at, head) || !links(head.kind))
            return false;
        const bool long_link = head.kind == head_kind::long_sample;
        long_seen = long_seen || long_link;
        if (long_link && head.end < size) {
            head_info next;
            if (!head_at(window, head.end, next))
                return false;
            landings = next.kind == head_kind::long_sample ? landings + 1 : 0;
            if (landings >= 2)
                return true;
        }
        at = head.end;
    }
    return !strict && at == size && long_seen;
}

kit_start with_entries(byte_window& window, kit_start start, std::int64_t magic_offset)
{
    start.head_offset = magic_offset;
    const std::int64_t entries = magic_offset + kit_format::entries_search_offset;
    start.first_entry = entries >= window.source->size_bytes ? window.source->size_bytes
                                                             : first_non_zero(window, entries);
    if (start.first_entry < 0)
        start.kind = kit_start_kind::read_failed;
    return start;
}

// A kit's head further in: the magic, a count from 2 to the limit, the zero
// run and entries that chain.
bool kit_head_inside(byte_window& window, std::int64_t offset, kit_start& found)
{
    const std::int64_t first = kit_head_first_entry(window, offset);
    if (first < 0 || first >= window.source->size_bytes || !entries_chain(window, first, false))
        return false;
    unsigned char count[kit_format::count_bytes];
    std::size_t got = 0;
    if (!peek_bytes(window, offset + static_cast<std::int64_t>(kit_format::magic_bytes), count, sizeof count, got))
        return false;
    found.kind = kit_start_kind::found_inside;
    found.head_offset = offset;
    found.stored_count = count_at(count);
    found.count_trusted = true;
    found.first_entry = first;
    return true;
}

kit_start start_in(byte_window& window)
{
    const std::int64_t size = window.source->size_bytes;
    std::size_t got = 0;
    const unsigned char* head = window_at(window, 0, kit_format::magic_bytes + kit_format::count_bytes, got);
    kit_start start;
    if (head == nullptr) {
        start.kind = kit_start_kind::read_failed;
        return start;
    }
    if (got >= kit_format::magic_bytes && std::memcmp(head, kit_format::magic.data(), kit_format::magic_bytes) == 0) {
        if (got < kit_format::magic_bytes + kit_format::count_bytes) {
            start.kind = kit_start_kind::cut_short;
            return start;
        }
        start.kind = kit_start_kind::at_start;
        start.stored_count = count_at(head + kit_format::magic_bytes);
        start.count_trusted = start.stored_count <= kit_format::max_sample_count;
        return with_entries(window, start, 0);
    }
    // The magic further in.
    const std::int64_t searched = std::min(size, head_search_bytes + static_cast<std::int64_t>(kit_format::magic_bytes));
    for (std::int64_t at = 1; at + static_cast<std::int64_t>(kit_format::magic_bytes) <= searched;) {
        const unsigned char* bytes = window_at(window, at, 64 * 1024, got);
        if (bytes == nullptr) {
            start.kind = kit_start_kind::read_failed;
            return start;
        }
        const auto span = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(got), searched - at));
        if (span < kit_format::magic_bytes)
            break;
        const std::size_t starts = span - kit_format::magic_bytes + 1;
        const auto* vee = static_cast<const unsigned char*>(std::memchr(bytes, 'V', starts));
        if (vee == nullptr) {
            at += static_cast<std::int64_t>(starts);
            continue;
        }
        const std::int64_t offset = at + (vee - bytes);
        if (kit_head_inside(window, offset, start))
            return start;
        if (window.failed) {
            start.kind = kit_start_kind::read_failed;
            return start;
        }
        at = offset + 1;
    }
    // The magic damaged, the rest of the head and the entries whole: three
    // long entries that chain are what noise doesn't hold.
    if (size > kit_format::entries_search_offset) {
        kit_start damaged = with_entries(window, start, 0);
        damaged.kind = kit_start_kind::damaged_magic;
        if (damaged.first_entry >= 0 && damaged.first_entry < size && entries_chain(window, damaged.first_entry, true))
            return damaged;
        if (window.failed) {
            start.kind = kit_start_kind::read_failed;
            return start;
        }
    }
    start.kind = kit_start_kind::not_a_kit;
    return start;
}

}  // namespace

kit_start find_kit_start(const explain_source& source)
{
    byte_window window;
    window.source = &source;
    kit_start start = start_in(window);
    // A stop asked for while passing a run of zeros unwinds as a read
    // error does.
    if (window.stopped)
        start.kind = kit_start_kind::stopped;
    return start;
}

}  // namespace zeverive
