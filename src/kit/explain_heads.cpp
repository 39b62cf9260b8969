// What a candidate head is, what the parts of a path cost, and the window
// through which the model reads the kit.
#include "kit/explain_model.h"
#include "wav/little_endian.h"

#include <algorithm>
#include <cstring>

namespace zeverive::model {

namespace {

constexpr std::size_t length_at = kit_format::name_bytes + kit_format::gap_bytes;
// The model reads the kit a block at a time.
constexpr std::size_t window_bytes = 1024 * 1024;
// The search's peeks ahead go through blocks of this size, enough of them
// to hold every block from a head to the end of the longest link after it.
constexpr std::size_t far_page_bytes = 64 * 1024;
constexpr std::size_t far_page_count =
    (kit_format::max_data_bytes + 2 * head_bytes) / far_page_bytes + 2;
// The least a run of zeros is read by where the block can't be read whole:
// a byte, so that a bad spot just after the run is not read.
constexpr std::size_t zero_run_step_bytes = 1;

bool all_one_byte(const unsigned char* bytes, std::size_t count)
{
    return std::all_of(bytes, bytes + count, [first = bytes[0]](unsigned char byte) { return byte == first; });
}

// The first byte that is not zero in [begin, end): gigabytes of zeros are
// passed a block at a time, compared at once against a block of zeros.
const unsigned char* non_zero_in(const unsigned char* begin, const unsigned char* end)
{
    static constexpr unsigned char zeros[4096] = {};
    while (static_cast<std::size_t>(end - begin) >= sizeof zeros && std::memcmp(begin, zeros, sizeof zeros) == 0)
        begin += sizeof zeros;
    return std::find_if(begin, end, [](unsigned char byte) { return byte != 0; });
}

}  // namespace

std::int32_t stored_length(const unsigned char* head)
{
    return little_endian::i32_at(head + length_at);
}

bool printable_name(const unsigned char* name)
{
    std::size_t bytes = 0;
    for (; bytes < kit_format::name_bytes && name[bytes] != 0; ++bytes) {
        const unsigned char byte = name[bytes];
        if (byte < 0x20 || byte == 0x7F || byte == 0xFF)
            return false;
    }
    return bytes > 0;
}

head_info classify_head(const unsigned char* bytes, std::size_t available, std::int64_t offset,
                        std::int64_t size)
{
    head_info head;
    head.magic = available >= kit_format::magic_bytes &&
                 std::memcmp(bytes, kit_format::magic.data(), kit_format::magic_bytes) == 0;
    if (available < head_bytes) {
        head.kind = head_kind::partial;
        head.end = size;
        return head;
    }
    head.length = stored_length(bytes);
    head.printable = printable_name(bytes);
    const std::int64_t data_offset = offset + static_cast<std::int64_t>(head_bytes);
    if (head.length > kit_format::max_sample_length) {
        head.kind = head_kind::none;
        head.end = data_offset;
    } else if (head.length <= 0) {
        head.kind = all_one_byte(bytes, head_bytes) ? head_kind::filler : head_kind::empty;
        head.end = data_offset;
    } else {
        head.end = data_offset + std::int64_t{kit_format::bytes_per_value} * head.length;
        if (head.end > size)
            head.kind = head_kind::cut;
        else
            head.kind = head.length >= long_values ? head_kind::long_sample : head_kind::short_sample;
    }
    return head;
}

bool links(head_kind kind)
{
    switch (kind) {
    case head_kind::long_sample:
    case head_kind::short_sample:
    case head_kind::empty:
    case head_kind::filler:
        return true;
    case head_kind::none:
    case head_kind::partial:
    case head_kind::cut:
        return false;
    }
    return false;
}

bool weak(head_kind kind)
{
    return kind == head_kind::short_sample || kind == head_kind::empty || kind == head_kind::filler;
}

// ---- costs -----------------------------------------------------------------

int link_cost(link_kind kind)
{
    switch (kind) {
    case link_kind::long_sample:
    case link_kind::kit:
        return 10;
    case link_kind::weak:
        return 12;
    case link_kind::cut:
        return 60;
    }
    return 0;
}

int take_credit(arrival reached, link_kind kind)
{
    switch (reached) {
    case arrival::chained:
        return kind == link_kind::weak ? 12 : 115;
    case arrival::found:
        return kind == link_kind::weak ? 7 : 20;
    case arrival::weak:
        return 7;
    case arrival::gap:
        return 0;
    }
    return 0;
}

int drop_credit(arrival reached, head_kind kind, bool kit_head)
{
    const bool strong_head = kind == head_kind::long_sample || kind == head_kind::cut || kit_head;
    return reached == arrival::chained && strong_head ? 85 : 0;
}

int end_credit(arrival reached_by_link)
{
    // A long link that lands exactly on the end of the file proves its head
    // as a long link landing on a long head does, found or not: no noise
    // holds the one length that ends there.
    switch (reached_by_link) {
    case arrival::chained:
    case arrival::found:
        return 115;
    case arrival::weak:
        return 7;
    case arrival::gap:
        return 0;
    }
    return 0;
}

bool operator<(const cost& a, const cost& b)
{
    if (a.structure != b.structure)
        return a.structure < b.structure;
    if (a.names != b.names)
        return a.names < b.names;
    if (a.conversion != b.conversion)
        return a.conversion < b.conversion;
    return a.damage < b.damage;
}

cost operator+(const cost& a, const cost& b)
{
    return {a.structure + b.structure, a.names + b.names, a.conversion + b.conversion, a.damage + b.damage};
}

// ---- the window ---------------------------------------------------------------

namespace {

// Reads `bytes` at `offset` into `out`; false when the source delivers
// fewer than the file holds there.
bool read_exact(byte_window& window, std::int64_t offset, unsigned char* out, std::size_t bytes,
                std::size_t& got)
{
    const std::int64_t size = window.source->size_bytes;
    const auto there = static_cast<std::size_t>(std::clamp<std::int64_t>(size - offset, 0, static_cast<std::int64_t>(bytes)));
    got = there == 0 ? 0 : window.source->read(offset, out, there);
    if (got < there) {
        window.failed = true;
        return false;
    }
    return true;
}

}  // namespace

void make_room(read_buffer& buffer, std::size_t bytes)
{
    if (buffer.size >= bytes)
        return;
    buffer.bytes.reset(new unsigned char[bytes]);
    buffer.size = bytes;
}

void examine(byte_window& window, explain_stats& stats)
{
    ++stats.candidates;
    const explain_source& source = *window.source;
    if (stats.candidates % candidates_between_stop_checks == 0 && source.stop_requested &&
        source.stop_requested())
        window.stopped = window.failed = true;
}

const unsigned char* window_at(byte_window& window, std::int64_t offset, std::size_t wanted,
                               std::size_t& got)
{
    const std::int64_t size = window.source->size_bytes;
    const auto there = static_cast<std::size_t>(std::clamp<std::int64_t>(size - offset, 0, static_cast<std::int64_t>(wanted)));
    // Nothing is held before the first read, even where nothing is asked
    // for (an empty file): the bytes handed back must be somewhere.
    const bool held = window.bytes.size > 0 && offset >= window.begin &&
                      offset + static_cast<std::int64_t>(there) <= window.begin + static_cast<std::int64_t>(window.filled);
    if (!held) {
        make_room(window.bytes, std::max(window_bytes, wanted));
        window.begin = offset;
        window.filled = 0;
        std::size_t read = 0;
        // A read error inside the block need not be inside the part asked
        // for: that part alone is read again before the error counts.
        if (!read_exact(window, offset, window.bytes.bytes.get(), window.bytes.size, read)) {
            window.failed = window.stopped;
            if (!read_exact(window, offset, window.bytes.bytes.get(), there, read))
                return nullptr;
        }
        window.filled = read;
    }
    got = there;
    return window.bytes.bytes.get() + (offset - window.begin);
}

namespace {

// The far block that holds `offset`, read now if it is not held; null when
// the block can't be read whole (the caller then reads only what it wants,
// so that a read error counts only where it is asked for).
const far_page* far_page_at(byte_window& window, std::int64_t offset)
{
    if (window.far_pages.empty())
        window.far_pages.resize(far_page_count);
    const std::int64_t number = offset / static_cast<std::int64_t>(far_page_bytes);
    far_page& page = window.far_pages[static_cast<std::size_t>(number) % far_page_count];
    const std::int64_t begin = number * static_cast<std::int64_t>(far_page_bytes);
    if (page.begin == begin)
        return &page;
    make_room(page.bytes, far_page_bytes);
    page.begin = -1;
    std::size_t read = 0;
    if (!read_exact(window, begin, page.bytes.bytes.get(), far_page_bytes, read)) {
        window.failed = window.stopped;
        return nullptr;
    }
    page.begin = begin;
    page.filled = read;
    return &page;
}

}  // namespace

namespace {

bool in_window(const byte_window& window, std::int64_t offset, std::size_t bytes)
{
    const std::int64_t window_end = window.begin + static_cast<std::int64_t>(window.filled);
    return offset >= window.begin && offset + static_cast<std::int64_t>(bytes) <= window_end;
}

}  // namespace

bool peek_bytes(byte_window& window, std::int64_t offset, unsigned char* out, std::size_t bytes,
                std::size_t& got)
{
    if (in_window(window, offset, bytes)) {
        std::memcpy(out, window.bytes.bytes.get() + (offset - window.begin), bytes);
        got = bytes;
        return true;
    }
    return read_exact(window, offset, out, bytes, got);
}

bool peek_ahead(byte_window& window, std::int64_t offset, unsigned char* out, std::size_t bytes,
                std::size_t& got)
{
    const std::int64_t in_page = offset % static_cast<std::int64_t>(far_page_bytes);
    const bool one_page = in_page + static_cast<std::int64_t>(bytes) <= static_cast<std::int64_t>(far_page_bytes);
    if (!in_window(window, offset, bytes) && one_page) {
        if (const far_page* page = far_page_at(window, offset)) {
            got = static_cast<std::size_t>(std::clamp<std::int64_t>(
                static_cast<std::int64_t>(page->filled) - in_page, 0, static_cast<std::int64_t>(bytes)));
            std::memcpy(out, page->bytes.bytes.get() + in_page, got);
            return true;
        }
    }
    return peek_bytes(window, offset, out, bytes, got);
}

std::int64_t first_non_zero(byte_window& window, std::int64_t offset)
{
    const std::int64_t size = window.source->size_bytes;
    const explain_source& source = *window.source;
    while (offset < size) {
        std::size_t got = 0;
        const unsigned char* bytes = window_at(window, offset, zero_run_step_bytes, got);
        if (bytes == nullptr)
            return -1;
        // Gigabytes of zeros are read a block at a time: a stop asked
        // meanwhile is seen at the next block.
        if (bytes == window.bytes.bytes.get() && source.stop_requested && source.stop_requested()) {
            window.stopped = window.failed = true;
            return -1;
        }
        // All the window holds from here was read whole: the run is passed
        // through it at once, not a step at a time.
        const unsigned char* held_end = window.bytes.bytes.get() + window.filled;
        const unsigned char* found = non_zero_in(bytes, held_end);
        offset += found - bytes;
        if (found != held_end)
            return offset;
    }
    return size;
}

std::int64_t kit_head_first_entry(byte_window& window, std::int64_t offset)
{
    unsigned char head[kit_format::magic_bytes + kit_format::count_bytes];
    std::size_t got = 0;
    if (!peek_bytes(window, offset, head, sizeof head, got) || got < sizeof head)
        return -1;
    if (std::memcmp(head, kit_format::magic.data(), kit_format::magic_bytes) != 0)
        return -1;
    const std::int32_t stored = little_endian::i32_at(head + kit_format::magic_bytes);
    if (stored < 2 || stored > kit_format::max_sample_count)
        return -1;
    const std::int64_t entries = offset + kit_format::entries_search_offset;
    if (entries >= window.source->size_bytes)
        return -1;
    return first_non_zero(window, entries);
}

}  // namespace zeverive::model
