#include "kit/recovery.h"

#include "wav/little_endian.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace zeverive {

namespace {

constexpr std::size_t head_bytes = kit_format::entry_head_bytes;
// A length counts values of this many bytes.
constexpr std::int64_t value_bytes = kit_format::bytes_per_value;
// A chain of so many entries with data, whatever their names, settles: a
// chain through noise or silence breaks long before. Quiet sound reads as
// heads of tiny lengths, so only entries of some length count.
constexpr int settling_data_links = 3;
constexpr std::int32_t settling_length = 32;
// Empty entries of nothing but zeros occur a few in a row; a longer run of
// zeros that happens to fill whole heads is silence, not entries.
constexpr std::int64_t max_zero_heads = 4;
constexpr std::size_t length_at = kit_format::name_bytes + kit_format::gap_bytes;
// How far before an entry's end an entry of any name is looked for, that
// the entry's data might run into.
constexpr std::int64_t any_name_window_bytes = 64 * 1024;
// The search reads the kit a block at a time.
constexpr std::size_t search_block_bytes = 64 * 1024;

std::int64_t file_size(const recovery_walk& walk)
{
    return walk.reader.file.size_bytes;
}

std::int64_t entry_end(const kit_entry& entry)
{
    return entry.data_offset + entry.data_bytes;
}

std::int64_t entry_end_or_head(const kit_entry& entry)
{
    return entry.length > 0 ? entry_end(entry)
                            : entry.head_offset + static_cast<std::int64_t>(head_bytes);
}

std::int32_t stored_length(const unsigned char* head)
{
    return little_endian::i32_at(head + length_at);
}

// Every head a conversion accepts: names of any bytes, empty entries too.
bool plausible(const kit_entry& entry)
{
    return entry.length <= kit_format::max_sample_length;
}

bool ascii_printable(unsigned char byte)
{
    return byte >= 0x20 && byte < 0x7F;
}

// Windows-1252 letters too, but not 0xFF: quiet sound below zero is made
// of bytes 0xF0 to 0xFF, and would pass for names.
bool printable_byte(unsigned char byte)
{
    return ascii_printable(byte) || (byte >= 0xA0 && byte < 0xFF);
}

// What the search asks more of a head: a name of two bytes or more that
// starts with a visible ASCII character, of printable bytes up to its NUL,
// three in four of them ASCII. (Quiet sound above zero reads as names of
// one byte; noise as names of every byte.)
bool printable_name(const unsigned char* head)
{
    if (!ascii_printable(head[0]) || head[0] == ' ')
        return false;
    std::size_t ascii = 0;
    std::size_t bytes = 0;
    for (; bytes < kit_format::name_bytes && head[bytes] != 0; ++bytes) {
        if (!printable_byte(head[bytes]))
            return false;
        if (ascii_printable(head[bytes]))
            ++ascii;
    }
    return bytes >= 2 && 4 * ascii >= 3 * bytes;
}

bool is_magic(const unsigned char* bytes)
{
    return std::memcmp(bytes, kit_format::magic.data(), kit_format::magic_bytes) == 0;
}

bool all_zero(const unsigned char* bytes, std::size_t count)
{
    return std::all_of(bytes, bytes + count, [](unsigned char byte) { return byte == 0; });
}

// A head that may settle a chain: a printable name and data that fits the
// file.
bool printable_head(const unsigned char* head, const kit_entry& entry, std::int64_t size)
{
    return entry.length >= 1 && plausible(entry) && entry_end(entry) <= size && printable_name(head);
}

// The first byte that is not zero at or after `offset`; the file's size
// when there is none.
std::int64_t first_non_zero(recovery_walk& walk, std::int64_t offset)
{
    input_file& file = walk.reader.file;
    if (offset >= file.size_bytes || !seek_input(file, offset))
        return file.size_bytes;
    skip_zero_bytes(file);
    return file.position_bytes;
}

// The bytes of a head at `offset`, as many as the file holds up to 39.
struct raw_head {
    unsigned char bytes[head_bytes] = {};
    std::size_t got = 0;
    bool failed = false;
};

std::size_t head_bytes_at(const recovery_walk& walk, std::int64_t offset)
{
    return static_cast<std::size_t>(std::clamp<std::int64_t>(file_size(walk) - offset, 0,
                                                             static_cast<std::int64_t>(head_bytes)));
}

// Looking ahead leaves the reader where it is, with what it has buffered:
// the walk goes on from there, and mostly finds the heads looked at ahead
// in what it reads anyway.
raw_head read_raw_head(recovery_walk& walk, std::int64_t offset)
{
    raw_head raw;
    raw.got = head_bytes_at(walk, offset);
    if (raw.got == head_bytes) {
        for (const peeked_head& peeked : walk.peeked) {
            if (peeked.offset == offset) {
                std::memcpy(raw.bytes, peeked.bytes.data(), head_bytes);
                return raw;
            }
        }
    }
    raw.failed = offset > file_size(walk) ||
                 peek_input(walk.reader.file, offset, raw.bytes, raw.got) != raw.got;
    if (!raw.failed && raw.got == head_bytes) {
        peeked_head& kept = walk.peeked[walk.next_peeked];
        walk.next_peeked = (walk.next_peeked + 1) % walk.peeked.size();
        kept.offset = offset;
        std::memcpy(kept.bytes.data(), raw.bytes, head_bytes);
    }
    return raw;
}

// The head the walk stands at, read by the reader, which goes on to the
// entry's data from there.
raw_head read_head_here(recovery_walk& walk, std::int64_t offset)
{
    raw_head raw;
    raw.got = head_bytes_at(walk, offset);
    raw.failed = read_kit_bytes(walk.reader, offset, raw.bytes, raw.got) != read_result::ok;
    return raw;
}

// A printable head settles a chain when what follows it is firm too: the
// end of the file, another kit's head, or another printable head. One
// printable head alone is too easily found in sound that holds names.
bool settles_chain(recovery_walk& walk, const unsigned char* head, const kit_entry& entry)
{
    const std::int64_t size = file_size(walk);
    if (!printable_head(head, entry, size))
        return false;
    const std::int64_t end = entry_end(entry);
    if (end == size || walk.chained.count(end) != 0)
        return true;
    const raw_head next = read_raw_head(walk, end);
    if (next.failed)
        return false;
    if (next.got >= kit_format::magic_bytes && is_magic(next.bytes))
        return true;
    if (next.got < head_bytes)
        return all_zero(next.bytes, next.got);
    // Zeros to the end of the file after a printable head: the padding
    // of a kit's last block.
    if (all_zero(next.bytes, head_bytes))
        return first_non_zero(walk, end) == size;
    // The next head may be the last one, cut by the end of the file, or
    // one whose length alone damage put above the limit: its name shows
    // that a head stands there, as a conversion would meet it.
    const kit_entry after = parse_entry_head(next.bytes, end);
    if (!plausible(after) && printable_name(next.bytes))
        return true;
    const bool cut_last = after.length >= 1 && plausible(after) && entry_end(after) > size &&
                          printable_name(next.bytes);
    if (cut_last)
        return true;
    if (!printable_head(next.bytes, after, size))
        return false;
    // A next head of some length is taken as leading on too, so that a
    // chain looks at each head once; one of a few values is not: a head
    // shifted by damage reads so, and its own turn must show where it
    // leads.
    if (after.length >= settling_length)
        walk.chained.insert(end);
    return true;
}

// What settles a chain. Walking on from an entry, two printable heads in a
// row do; a head found by searching must show more, since sound that holds
// names holds chains of two of them: entries of some length, the end of the
// file, another kit or a chain known already.
enum class proof { walk, search };

// Whether a chain of plausible heads runs from `offset` to a head that
// settles it, another kit's head, or the end of the file. Each head is
// looked at once per kit: what a chain showed is kept for the next (what
// a search's stricter chain did not show, a walk's chain may yet).
bool chain_settles(recovery_walk& walk, std::int64_t offset, proof asked = proof::walk)
{
    const std::int64_t size = file_size(walk);
    std::vector<std::int64_t> path;
    std::int64_t at = offset;
    int data_links = 0;
    bool through_negative = false;  // a head of negative length passed
    bool settled = false;
    bool known = true;  // false when a read failed: nothing learnt
    for (;;) {
        if (at == size || walk.chained.count(at) != 0) {
            settled = true;
            break;
        }
        if (walk.unchained.count(at) != 0)
            break;
        const raw_head raw = read_raw_head(walk, at);
        if (raw.failed) {
            known = false;
            break;
        }
        if (raw.got >= kit_format::magic_bytes && is_magic(raw.bytes)) {
            settled = true;
            break;
        }
        if (raw.got < head_bytes) {
            // Zeros to the end, too few for a head: the padding of a last
            // entry found by searching. An entry walked to that leads
            // there leads over zeros, and link_from says so.
            settled = asked == proof::search && all_zero(raw.bytes, raw.got);
            break;
        }
        const kit_entry entry = parse_entry_head(raw.bytes, at);
        if (!plausible(entry))
            break;
        // A negative length reads as an empty entry, and half of all noise
        // reads so: a found head's chain may not pass through one.
        if (asked == proof::search && entry.length < 0)
            break;
        through_negative = through_negative || entry.length < 0;
        path.push_back(at);
        if (entry_end(entry) > size) {
            // The last entry, cut by the end of the file, when the chain
            // asks for it straight away: a chain through other heads to
            // a length beyond the file is a chain through noise.
            settled = asked == proof::walk && at == offset && entry.length >= 1 &&
                      printable_name(raw.bytes);
            path.pop_back();  // what it settles depends on where the chain began
            break;
        }
        // Past a head of negative length, which noise reads as often as
        // not, entries of some length prove nothing: shifted sound holds
        // them too.
        if (!through_negative && entry.length >= settling_length && ++data_links >= settling_data_links) {
            settled = true;
            break;
        }
        if (asked == proof::walk && settles_chain(walk, raw.bytes, entry)) {
            settled = true;
            break;
        }
        // Silence is no chain: a run of zeros is passed in one step, by
        // link_from, or not at all.
        if (all_zero(raw.bytes, head_bytes)) {
            path.pop_back();
            break;
        }
        at = entry_end_or_head(entry);
    }
    if (known && (settled || asked == proof::walk)) {
        auto& kept = settled ? walk.chained : walk.unchained;
        kept.insert(path.begin(), path.end());
    }
    return settled;
}

// A head that may be the kit's last entry, with bytes after it that hold
// none: one of a printable name, or any head of data that fits the file
// when the count still waits for an entry.
bool last_head_at(recovery_walk& walk, std::int64_t offset)
{
    const raw_head raw = read_raw_head(walk, offset);
    if (raw.failed || raw.got != head_bytes)
        return false;
    const kit_entry entry = parse_entry_head(raw.bytes, offset);
    if (printable_head(raw.bytes, entry, file_size(walk)))
        return true;
    return walk.counted_left > 0 && entry.length >= 1 && plausible(entry) &&
           entry_end(entry) <= file_size(walk);
}

// What a conversion meets at `offset`, where a head should stand: a length
// above the limit, the end of the file, or (ok) a head it would take.
read_result what_stands_at(recovery_walk& walk, std::int64_t offset)
{
    const raw_head raw = read_raw_head(walk, offset);
    if (raw.failed)
        return read_result::read_failed;
    if (raw.got < head_bytes)
        return read_result::cut_short;
    return plausible(parse_entry_head(raw.bytes, offset)) ? read_result::ok : read_result::too_long;
}

// Whether a run of zeros so long is a few empty entries of zeros.
bool zero_heads(std::int64_t zero_bytes)
{
    const auto heads = static_cast<std::int64_t>(head_bytes);
    return zero_bytes % heads == 0 && zero_bytes / heads <= max_zero_heads;
}

struct link {
    bool found = false;
    std::int64_t next = 0;       // where the next head stands; the file's size at its end
    bool through_zeros = false;  // a run of zeros lies before it
};

// Where an entry ending at `end` leads: straight to a head, or over a run
// of zeros to one, or to the end of the file.
link link_from(recovery_walk& walk, std::int64_t end)
{
    if (chain_settles(walk, end))
        return {true, end, false};
    const std::int64_t after_zeros = first_non_zero(walk, end);
    if (after_zeros == end)
        return {};
    if (after_zeros == file_size(walk) || chain_settles(walk, after_zeros)) {
        // Zeros that fill whole heads are the empty entries a conversion
        // reads there, not a gap.
        if (zero_heads(after_zeros - end) && after_zeros < file_size(walk))
            return {true, end, false};
        return {true, after_zeros, true};
    }
    return {};
}

// Another kit's head at `offset` with its own entries after it.
bool joined_kit_at(recovery_walk& walk, std::int64_t offset)
{
    const std::int64_t entries = offset + kit_format::entries_search_offset;
    if (entries > file_size(walk))
        return false;
    const std::int64_t first = first_non_zero(walk, entries);
    return first == file_size(walk) || chain_settles(walk, first);
}

// The first place from `from` up to `to` where a whole entry can stand: a
// head whose entry leads straight on (with a printable name, unless
// `any_name`), or another kit's head; -1 for none.
constexpr std::size_t not_found_yet = static_cast<std::size_t>(-1);

// The next place at or after `i` in the block where a head of a length
// within the limit (its length's top byte zero) or a magic could begin;
// past `last` when there is none. Found with memchr, and kept from one
// call to the next, so that the search runs at the speed of reading
// through damage of any length.
std::size_t next_candidate(const unsigned char* block, std::size_t bytes, std::size_t i,
                           std::size_t& next_zero, std::size_t& next_magic)
{
    constexpr std::size_t top_byte = length_at + 3;
    if (next_zero == not_found_yet || next_zero < i) {
        const void* zero = std::memchr(block + i + top_byte, 0, bytes - i - top_byte);
        next_zero = zero != nullptr
                        ? static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - block) - top_byte
                        : bytes;
    }
    if (next_magic == not_found_yet || next_magic < i) {
        const void* magic = std::memchr(block + i, kit_format::magic[0], bytes - i);
        next_magic = magic != nullptr ? static_cast<std::size_t>(static_cast<const unsigned char*>(magic) - block)
                                      : bytes;
    }
    return std::min(next_zero, next_magic);
}

std::int64_t find_entry_between(recovery_walk& walk, std::int64_t from, std::int64_t to, bool any_name)
{
    const std::int64_t size = file_size(walk);
    std::vector<unsigned char> block(search_block_bytes);
    std::int64_t at = from;
    while (at < to && at + static_cast<std::int64_t>(head_bytes) <= size) {
        const auto bytes = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(block.size()), size - at));
        if (read_kit_bytes(walk.reader, at, block.data(), bytes) != read_result::ok)
            return -1;
        const std::size_t last = bytes - head_bytes;
        std::size_t next_zero = not_found_yet;
        std::size_t next_magic = not_found_yet;
        for (std::size_t i = 0; i <= last; ++i) {
            i = next_candidate(block.data(), bytes, i, next_zero, next_magic);
            if (i > last)
                break;
            const unsigned char* head = block.data() + i;
            const std::int64_t offset = at + static_cast<std::int64_t>(i);
            if (offset >= to)
                return -1;
            if (i == next_magic && is_magic(head) && joined_kit_at(walk, offset))
                return offset;
            if (i != next_zero)
                continue;
            if (!any_name && !ascii_printable(head[0]))
                continue;
            // Found by searching, a sample must be of some length: heads
            // of a few values are what shifted heads and quiet sound give.
            const std::int32_t length = stored_length(head);
            if (length < settling_length || length > kit_format::max_sample_length)
                continue;
            const kit_entry entry = parse_entry_head(head, offset);
            if (entry_end(entry) > size || (!any_name && !printable_name(head)))
                continue;
            // Found by searching, an entry must lead straight on: any place
            // inside a run of silence would lead on over zeros.
            if (!chain_settles(walk, entry_end(entry), proof::search))
                continue;
            // Of any name, it must lead to more than silence to the end:
            // quiet sound that fades out holds heads that lead there.
            if (any_name && entry_end(entry) < size && first_non_zero(walk, entry_end(entry)) == size)
                continue;
            return offset;
        }
        if (at + static_cast<std::int64_t>(bytes) >= size)
            break;
        at += static_cast<std::int64_t>(last + 1);
    }
    return -1;
}

std::int64_t find_next_entry(recovery_walk& walk, std::int64_t from)
{
    return find_entry_between(walk, from, file_size(walk), false);
}

// Whether `found` lies where the entry's data would end had damage changed
// one byte of its length: the way a length is damaged in place.
bool one_byte_from(const kit_entry& entry, std::int64_t found)
{
    const std::int64_t bytes = found - entry.data_offset;
    if (bytes < 0 || bytes % value_bytes != 0 || bytes / value_bytes > std::int64_t{0xFFFFFFFF})
        return false;
    const std::uint32_t changed =
        static_cast<std::uint32_t>(bytes / value_bytes) ^ static_cast<std::uint32_t>(entry.length);
    int bytes_changed = 0;
    for (int shift = 0; shift < 32; shift += 8)
        bytes_changed += ((changed >> shift) & 0xFF) != 0 ? 1 : 0;
    return bytes_changed == 1;
}

// Whether a head of any name between `from` and `found` has its data end
// exactly at `found`: an entry before the found one, so the two make a
// chain.
bool entry_leads_to(recovery_walk& walk, std::int64_t from, std::int64_t found)
{
    const auto heads = static_cast<std::int64_t>(head_bytes);
    std::vector<unsigned char> block(search_block_bytes);
    for (std::int64_t at = from; at + heads <= found;) {
        const auto bytes = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(block.size()), found - at));
        if (read_kit_bytes(walk.reader, at, block.data(), bytes) != read_result::ok)
            return false;
        const std::size_t last = bytes - head_bytes;
        for (std::size_t i = 0; i <= last; ++i) {
            const std::int64_t data_bytes = found - (at + static_cast<std::int64_t>(i)) - heads;
            if (data_bytes >= value_bytes && data_bytes % value_bytes == 0 &&
                stored_length(block.data() + i) == data_bytes / value_bytes)
                return true;
        }
        at += static_cast<std::int64_t>(last + 1);
    }
    return false;
}

// Whether an entry found at `found`, whose data ends where the file does,
// follows the entry that runs past the end: where its length, one byte of
// it undone, says, or with an entry before it that leads to it. Sound cut
// off at any byte holds heads of names that end there too, and prove
// nothing alone.
bool follows_long_one(recovery_walk& walk, const kit_entry& entry, std::int64_t found)
{
    return one_byte_from(entry, found) || entry_leads_to(walk, entry.data_offset, found);
}

// The last entry of the kit after the one that runs past the end: a head
// whose data ends exactly at the end of the file, of any name where the
// damaged length points to it, else of a printable or an empty one (the
// search's printable names alone would miss an empty one); -1 for none.
std::int64_t find_last_entry(recovery_walk& walk, const kit_entry& entry)
{
    const std::int64_t size = file_size(walk);
    const auto heads = static_cast<std::int64_t>(head_bytes);
    std::vector<unsigned char> block(search_block_bytes);
    for (std::int64_t at = entry.head_offset + 1; at + heads <= size;) {
        const auto bytes = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(block.size()), size - at));
        if (read_kit_bytes(walk.reader, at, block.data(), bytes) != read_result::ok)
            return -1;
        const std::size_t last = bytes - head_bytes;
        for (std::size_t i = 0; i <= last; ++i) {
            const std::int64_t offset = at + static_cast<std::int64_t>(i);
            const std::int64_t data_bytes = size - offset - heads;
            if (data_bytes < value_bytes * settling_length)
                return -1;
            const unsigned char* head = block.data() + i;
            if (data_bytes % value_bytes != 0 || stored_length(head) != data_bytes / value_bytes)
                continue;
            const bool named = printable_name(head) || all_zero(head, kit_format::name_bytes);
            if (one_byte_from(entry, offset) || (named && entry_leads_to(walk, entry.data_offset, offset)))
                return offset;
        }
        at += static_cast<std::int64_t>(last + 1);
    }
    return -1;
}

// Inside an entry that runs past the end of the file: the entry after it,
// when its length was damaged, or -1 when the file was cut inside it.
std::int64_t entry_after_long_one(recovery_walk& walk, const kit_entry& entry)
{
    const std::int64_t size = file_size(walk);
    const std::int64_t found = find_next_entry(walk, entry.head_offset + 1);
    if (found >= 0) {
        const raw_head raw = read_raw_head(walk, found);
        if (raw.failed || entry_end(parse_entry_head(raw.bytes, found)) != size)
            return found;
        if (follows_long_one(walk, entry, found))
            return found;
    }
    return find_last_entry(walk, entry);
}

// Three entries from `offset`, each leading to the next, the third to
// anything that settles: what a kit whose magic is damaged must show.
bool three_chained_entries(recovery_walk& walk, std::int64_t offset)
{
    std::int64_t at = offset;
    for (int entries = 0; entries < 3; ++entries) {
        if (at >= file_size(walk))
            return false;
        const raw_head raw = read_raw_head(walk, at);
        if (raw.failed || raw.got < head_bytes || is_magic(raw.bytes))
            return false;
        const kit_entry entry = parse_entry_head(raw.bytes, at);
        if (!plausible(entry) || entry_end_or_head(entry) > file_size(walk))
            return false;
        const link next = link_from(walk, entry_end_or_head(entry));
        if (!next.found)
            return false;
        at = next.next;
    }
    return true;
}

// Damage at `offset`; the next entry is `found`, or searched for from
// `search_from` when that is -1.
walk_step damage_step(recovery_walk& walk, std::int64_t offset, std::int64_t found, read_result reason,
                      std::int64_t search_from = -1)
{
    walk_step step;
    step.kind = step_kind::damage;
    step.damage_offset = offset;
    step.reason = reason;
    step.counted = walk.counted_left > 0;
    step.found_offset =
        found >= 0 ? found : find_next_entry(walk, search_from >= 0 ? search_from : offset + 1);
    walk.next_head = step.found_offset >= 0 ? step.found_offset : file_size(walk);
    return step;
}

void expect_damage(recovery_walk& walk, std::int64_t offset, std::int64_t found, read_result reason)
{
    walk.damage_pending = offset;
    walk.found_pending = found;
    walk.reason_pending = reason;
}

bool counts_down(recovery_walk& walk)
{
    if (walk.counted_left <= 0)
        return false;
    --walk.counted_left;
    return true;
}

walk_step trailing_step(std::int64_t bytes, bool zeros_only, std::int64_t size, recovery_walk& walk)
{
    walk_step step;
    step.kind = step_kind::trailing;
    step.damage_offset = size - bytes;
    step.counted = walk.counted_left > 0;
    step.trailing_bytes = bytes;
    step.zeros_only = zeros_only;
    walk.next_head = size;
    return step;
}

// A head of zeros: the empty entries a conversion reads, when whole heads
// of zeros lead straight to an entry; otherwise a run of zeros to pass.
walk_step zero_head_step(recovery_walk& walk, std::int64_t at)
{
    const std::int64_t size = file_size(walk);
    const std::int64_t after_zeros = first_non_zero(walk, at);
    if (after_zeros == size)
        return trailing_step(size - at, true, size, walk);
    const bool whole_heads = zero_heads(after_zeros - at);
    if (!chain_settles(walk, after_zeros))
        return damage_step(walk, at, -1, read_result::ok, after_zeros);
    if (!whole_heads)
        return damage_step(walk, at, after_zeros, read_result::ok);
    walk_step step;
    step.kind = step_kind::empty;
    const unsigned char zeros[head_bytes] = {};
    step.entry = parse_entry_head(zeros, at);
    step.counted = counts_down(walk);
    walk.next_head = at + static_cast<std::int64_t>(head_bytes);
    return step;
}

// Where the count still waits for an entry, a head whose name begins as a
// kit does is that entry, as a conversion reads it; another kit's head is
// one met where the count has ended.
bool counted_entry_at(const recovery_walk& walk, const raw_head& raw)
{
    return walk.counted_left > 0 && raw.got == head_bytes &&
           plausible(parse_entry_head(raw.bytes, walk.next_head));
}

}  // namespace

recovery_start start_recovery(recovery_walk& walk, read_result head)
{
    const std::int64_t size = file_size(walk);
    switch (head) {
    case read_result::ok:
        break;
    case read_result::not_a_kit: {
        if (size < kit_format::entries_search_offset)
            return recovery_start::not_a_kit;
        const std::int64_t first = find_next_entry(walk, kit_format::entries_search_offset);
        if (first < 0 || !three_chained_entries(walk, first))
            return recovery_start::not_a_kit;
        walk.count_trusted = false;
        walk.counted_left = 0;
        walk.next_head = first;
        expect_damage(walk, 0, first, read_result::not_a_kit);
        return recovery_start::entries;
    }
    case read_result::read_failed:
        return recovery_start::read_failed;
    case read_result::too_many:
    case read_result::too_long:
    case read_result::cut_short:
        return recovery_start::not_a_kit;
    }
    const std::int32_t count = walk.reader.sample_count;
    walk.count_trusted = count <= kit_format::max_sample_count;
    walk.counted_left =
        walk.count_trusted ? std::max<std::int64_t>(0, kit_format::counted_entries(count)) : 0;
    walk.next_head = first_non_zero(walk, kit_format::entries_search_offset);
    if (walk.reader.file.position_bytes < walk.next_head && walk.next_head < size)
        return recovery_start::read_failed;
    return recovery_start::entries;
}

walk_step next_step(recovery_walk& walk)
{
    const std::int64_t size = file_size(walk);
    if (walk.damage_pending >= 0) {
        const std::int64_t offset = walk.damage_pending;
        walk.damage_pending = -1;
        return damage_step(walk, offset, walk.found_pending, walk.reason_pending);
    }
    const std::int64_t at = walk.next_head;
    if (at >= size)
        return {};
    if (at == walk.trailing_from)
        return trailing_step(size - at, first_non_zero(walk, at) == size, size, walk);
    const raw_head raw = read_head_here(walk, at);
    if (raw.failed) {
        walk.next_head = size;
        walk_step step;
        step.kind = step_kind::read_failed;
        step.counted = walk.counted_left > 0;
        return step;
    }
    if (raw.got >= kit_format::magic_bytes && is_magic(raw.bytes) && !counted_entry_at(walk, raw)) {
        walk_step step;
        step.kind = step_kind::joined_kit;
        step.damage_offset = at;
        // Where the count still waits, a conversion meets a head it can't
        // take: what it meets is for a test to say.
        step.counted = walk.counted_left > 0;
        step.reason = what_stands_at(walk, at);
        walk.next_head = first_non_zero(walk, at + kit_format::entries_search_offset);
        return step;
    }
    if (raw.got < head_bytes) {
        if (all_zero(raw.bytes, raw.got))
            return trailing_step(size - at, true, size, walk);
        if (walk.counted_left > 0)
            return damage_step(walk, at, -1, read_result::cut_short);
        return trailing_step(size - at, false, size, walk);
    }
    if (all_zero(raw.bytes, head_bytes))
        return zero_head_step(walk, at);
    walk_step step;
    step.entry = parse_entry_head(raw.bytes, at);
    if (!plausible(step.entry))
        return damage_step(walk, at, -1, read_result::too_long);
    if (step.entry.length <= 0) {
        const link next = link_from(walk, entry_end_or_head(step.entry));
        if (!next.found)
            return damage_step(walk, at, -1, read_result::ok);
        step.kind = step_kind::empty;
        step.counted = counts_down(walk);
        walk.next_head = next.next;
        if (next.through_zeros && next.next < size)
            expect_damage(walk, entry_end_or_head(step.entry), next.next, read_result::ok);
        return step;
    }
    if (entry_end(step.entry) > size) {
        // Cut by the end of the file, or a length that damage made too
        // large: an entry standing in its data says which.
        const std::int64_t found = entry_after_long_one(walk, step.entry);
        if (found >= 0)
            return damage_step(walk, at, found, read_result::cut_short);
        step.kind = step_kind::cut_entry;
    } else {
        step.kind = step_kind::entry;
    }
    step.counted = counts_down(walk);
    if (!seek_input(walk.reader.file, step.entry.data_offset)) {
        walk.next_head = size;
        step.kind = step_kind::read_failed;
        return step;
    }
    walk.reader.data_left_bytes = step.entry.data_bytes;
    walk.next_head = step.kind == step_kind::cut_entry ? size : entry_end(step.entry);
    return step;
}

bool entry_chains(recovery_walk& walk, const kit_entry& entry, bool counted)
{
    const std::int64_t end = entry_end(entry);
    const link next = link_from(walk, end);
    if (next.found && !next.through_zeros) {
        walk.next_head = next.next;
        return true;
    }
    // Zeros or damage after the entry: it is whole unless an entry stands
    // inside its data, which then is that entry's head. Near its end, where
    // an entry its data runs into would stand, of whatever name; further
    // in, found as the search finds entries, so that a long sample is not
    // read head by head.
    std::int64_t inside = find_entry_between(walk, entry.data_offset, end, false);
    if (inside < 0)
        inside = find_entry_between(walk, std::max(entry.data_offset, end - any_name_window_bytes), end, true);
    // A few values and then zeros before more entries: what a head that
    // damage shifted shows, its length made of the bytes around it, rather
    // than a sample.
    const bool to_the_end = next.found && next.next == file_size(walk);
    if (inside < 0 && entry.length < settling_length && next.found && !to_the_end)
        inside = entry.head_offset;
    if (inside >= 0) {
        // Where the walk goes on is for the search to say, which asks more.
        // An entry passed over is one the count still waits for.
        expect_damage(walk, entry.head_offset, -1, read_result::ok);
        if (counted)
            ++walk.counted_left;
        return false;
    }
    const std::int64_t found = find_next_entry(walk, end);
    const read_result reason = what_stands_at(walk, end);
    walk.next_head = end;
    if (to_the_end)
        return true;  // zeros to the end: the next step says so
    if (next.found)
        expect_damage(walk, end, next.next, read_result::ok);
    else if (found >= 0)
        expect_damage(walk, end, found, reason);
    else if (!last_head_at(walk, end))
        walk.trailing_from = end;
    // else: the last entry, with bytes after it that hold none; it is the
    // next step's to judge.
    return true;
}

bool return_to_data(recovery_walk& walk, const kit_entry& entry)
{
    kit_reader& reader = walk.reader;
    reader.data_left_bytes = 0;
    if (!seek_input(reader.file, entry.data_offset))
        return false;
    reader.data_left_bytes = entry.data_bytes;
    return true;
}

}  // namespace zeverive
