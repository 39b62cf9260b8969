// Kits made to cost a search over candidate heads the most (hostile_kits.h).
#include "hostile_kits.h"

#include "wav/little_endian.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>

namespace hostile_kits {

namespace {

namespace format = zeverive::kit_format;
constexpr std::size_t head_bytes = format::entry_head_bytes;
constexpr std::size_t length_at = format::name_bytes + format::gap_bytes;

struct kind_row {
    hostile_kind kind;
    const char* name;
};

constexpr std::array<kind_row, hostile_kinds> kind_rows{{
    {hostile_kind::heads_13, "heads-13"},
    {hostile_kind::heads_39, "heads-39"},
    {hostile_kind::empty_runs, "empty-runs"},
    {hostile_kind::zeros, "zeros"},
    {hostile_kind::names, "names"},
}};

constexpr std::array<const char*, 10> words{"kick", "snare", "hat", "tom", "ride", "crash", "clap", "rim", "open", "low"};

void put_length(bytes& content, std::size_t at, std::uint32_t length)
{
    for (std::size_t i = 0; i < format::length_bytes && at + i < content.size(); ++i)
        content[at + i] = static_cast<unsigned char>(length >> (8 * i));
}

// A letter or a digit, for bytes that should read as a name.
unsigned char name_byte(std::mt19937& random)
{
    constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789 ";
    return static_cast<unsigned char>(letters[random() % (sizeof letters - 1)]);
}

// The kit's head, its count too high for the entries to come: the count
// never ends the reading before the file does.
bytes kit_start()
{
    return kit_builder::kit_head({.sample_count = format::max_sample_count});
}

// From `from` on, a head every `period` bytes whose length lands on another
// such head up to `reach_periods` on; where the period is shorter than a
// head, the length of the head at k stands in the period that holds its
// bytes 35 to 38. Every `shift_every` bytes (0: never) one byte more moves
// the heads after it off the grid of those before.
void packed_heads(bytes& content, std::size_t from, std::size_t to, std::size_t period,
                  std::size_t reach_periods, std::size_t shift_every, std::mt19937& random)
{
    std::size_t grid = from;
    for (std::size_t at = from; at < to; ++at)
        content[at] = name_byte(random);
    for (std::size_t head = from; head + head_bytes <= to; head += period) {
        if (shift_every != 0 && head - grid >= shift_every) {
            ++head;
            grid = head;
            if (head + head_bytes > to)
                break;
        }
        // The head's length: a whole number of periods of data, never
        // fewer than 32 values. A head is three periods of 13 or one of 39,
        // so the link lands on another head's start.
        const std::size_t periods = 1 + random() % reach_periods;
        std::size_t data_bytes = periods * period;
        // Values are two bytes: an odd number of bytes is a head further on.
        if (data_bytes % 2 != 0)
            data_bytes += period;
        while (data_bytes < 64)
            data_bytes += 2 * period;
        const std::size_t name_end = head + 1 + random() % (format::name_bytes - 1);
        if (period >= head_bytes)
            content[name_end] = 0;
        put_length(content, head + length_at, static_cast<std::uint32_t>(data_bytes / 2));
    }
}

// Heads every 13 bytes whose links land on the empty heads of the run that
// follows, the run, then noise; again and again.
void empty_runs(bytes& content, std::size_t from, std::mt19937& random)
{
    constexpr std::size_t dense_bytes = 2048;
    constexpr std::size_t run_heads = 300;
    constexpr std::size_t noise_bytes = 512;
    constexpr std::size_t period = 13;
    std::size_t at = from;
    while (at < content.size()) {
        const std::size_t dense_end = std::min(at + dense_bytes, content.size());
        for (std::size_t i = at; i < dense_end; ++i)
            content[i] = name_byte(random);
        const std::size_t run_start = dense_end;
        for (std::size_t head = at; head + head_bytes <= dense_end; head += period) {
            std::size_t landing = run_start + head_bytes * (random() % run_heads);
            // Data of an even number of bytes: the empty head after, if odd.
            if ((landing - head - head_bytes) % 2 != 0)
                landing += head_bytes;
            put_length(content, head + length_at, static_cast<std::uint32_t>((landing - head - head_bytes) / 2));
        }
        const std::size_t run_end = std::min(run_start + run_heads * head_bytes, content.size());
        for (std::size_t head = run_start; head < run_end; head += head_bytes) {
            bytes empty = kit_builder::entry_head({.name = "empty " + std::to_string(head % 1000), .length = 0});
            std::copy_n(empty.begin(), std::min(empty.size(), content.size() - head), content.begin() + static_cast<std::ptrdiff_t>(head));
        }
        const std::size_t noise_end = std::min(run_end + noise_bytes, content.size());
        for (std::size_t i = run_end; i < noise_end; ++i)
            content[i] = static_cast<unsigned char>(random());
        at = noise_end;
    }
}

// Words and digits, each name ended by a few NULs.
void name_text(bytes& content, std::size_t from, std::mt19937& random)
{
    std::size_t at = from;
    while (at < content.size()) {
        std::string name = words[random() % words.size()];
        name += " " + std::to_string(random() % 100);
        for (const char c : name) {
            if (at == content.size())
                return;
            content[at++] = static_cast<unsigned char>(c);
        }
        const std::size_t nuls = 1 + random() % 9;
        for (std::size_t i = 0; i < nuls && at < content.size(); ++i)
            content[at++] = 0;
    }
}

}  // namespace

const char* kind_name(hostile_kind kind)
{
    for (const kind_row& row : kind_rows) {
        if (row.kind == kind)
            return row.name;
    }
    return "";
}

bool kind_of(const std::string& name, hostile_kind& kind)
{
    for (const kind_row& row : kind_rows) {
        if (name == row.name) {
            kind = row.kind;
            return true;
        }
    }
    return false;
}

bytes hostile_kit(hostile_kind kind, std::size_t size_bytes)
{
    bytes content = kit_start();
    const std::size_t from = content.size();
    content.resize(std::max(size_bytes, from), 0);
    std::mt19937 random(static_cast<std::mt19937::result_type>(kind) + 1);
    switch (kind) {
    case hostile_kind::heads_13:
        packed_heads(content, from, content.size(), 13, 4000, 0, random);
        break;
    case hostile_kind::heads_39:
        packed_heads(content, from, content.size(), 39, 1500, 4096, random);
        break;
    case hostile_kind::empty_runs:
        empty_runs(content, from, random);
        break;
    case hostile_kind::zeros:
        break;
    case hostile_kind::names:
        name_text(content, from, random);
        break;
    }
    // The first head can't stand (its length is above the limit): the
    // search, not the conversion's chain, reads the kit from the start.
    if (kind != hostile_kind::zeros && kind != hostile_kind::names && from + head_bytes <= content.size())
        put_length(content, from + length_at, 0x7F7F7F7F);
    return content;
}

}  // namespace hostile_kits
