#include "kit_damage.h"

#include "kit/format.h"
#include "wav/little_endian.h"

#include <algorithm>
#include <cmath>

namespace kit_damage {

namespace {

namespace format = zeverive::kit_format;

constexpr std::size_t head_bytes = format::entry_head_bytes;

std::size_t uniform(std::mt19937& random, std::size_t low, std::size_t high)
{
    return std::uniform_int_distribution<std::size_t>(low, high)(random);
}

unsigned char random_byte(std::mt19937& random)
{
    return static_cast<unsigned char>(uniform(random, 0, 255));
}

void put_value(bytes& out, double level)
{
    const auto value = static_cast<std::int16_t>(std::lround(std::clamp(level, -1.0, 1.0) * 32767.0));
    zeverive::little_endian::append_u16(out, static_cast<std::uint16_t>(value));
}

// Sound as drums leave it: a hit, then a decay that ends in quiet values
// a step or two from zero, often then in digital silence.
bytes drum_data(std::mt19937& random)
{
    const std::size_t values = uniform(random, 100, 4000);
    const double decay = 2.0 + static_cast<double>(uniform(random, 0, 20));
    const double pitch = 0.01 + 0.002 * static_cast<double>(uniform(random, 0, 50));
    const std::size_t silent_from = uniform(random, 0, 2) == 0 ? values : uniform(random, values / 2, values);
    std::normal_distribution<double> noise(0.0, 0.3);
    bytes out;
    for (std::size_t i = 0; i < values; ++i) {
        const double t = static_cast<double>(i) / static_cast<double>(values);
        const double level = std::exp(-decay * t) * (0.6 * std::sin(pitch * static_cast<double>(i)) + noise(random));
        put_value(out, i >= silent_from ? 0.0 : level);
    }
    return out;
}

// Data whose bytes look like an entry's head: names, and now and then a
// length that fits, as in samples that hold text or were cut from kits.
bytes name_like_data(std::mt19937& random)
{
    // One draw a statement: the order in which a call's arguments are
    // worked out is the compiler's, and the same seed must give the same
    // kits from every compiler.
    const auto seed = static_cast<std::uint32_t>(random());
    bytes out = kit_builder::pcm(uniform(random, 100, 2000), seed);
    const char* fake = "snare 01\0\0\0\0\0\0";
    for (std::size_t at = uniform(random, 0, 64); at + 48 < out.size(); at += uniform(random, 60, 400)) {
        std::copy(fake, fake + 14, out.begin() + static_cast<std::ptrdiff_t>(at));
        if (uniform(random, 0, 3) == 0) {
            out[at + 35] = static_cast<unsigned char>(uniform(random, 1, 200));
            out[at + 36] = 0;
            out[at + 37] = 0;
            out[at + 38] = 0;
        }
    }
    return out;
}

bytes sample_data(std::mt19937& random)
{
    switch (uniform(random, 0, 5)) {
    case 0: {
        const auto seed = static_cast<std::uint32_t>(random());
        return kit_builder::pcm(uniform(random, 50, 3000), seed);
    }
    case 1:
        return name_like_data(random);
    case 2:
        return bytes(2 * uniform(random, 20, 600), 0);
    default:
        return drum_data(random);
    }
}

std::string sample_name(std::mt19937& random, int index)
{
    std::string name = "hit " + std::to_string(index);
    switch (uniform(random, 0, 11)) {
    case 0:
        return "";
    case 1:
        return "tom\x01" + std::to_string(index);
    case 2:
        return "caf\xE9 " + std::to_string(index);
    case 3:
        return "hat" + std::to_string(index) + std::string(1, '\0') + "old name";
    case 4:
        return std::string(32, static_cast<char>('a' + index % 26));
    case 5:
        return "\xD0\xB1\xD0\xB0\xD1\x80\xD0\xB0\xD0\xB1\xD0\xB0\xD0\xBD " + std::to_string(index);
    case 6:
        return "\x83h\x83\x89\x83\x80 " + std::to_string(index);
    default:
        return name;
    }
}

// Where each entry lies in the kit as build() lays it out.
struct entry_place {
    std::size_t head = 0;
    std::size_t data = 0;
    std::size_t end = 0;
};

std::vector<entry_place> places_of(const kit_builder::kit& kit)
{
    std::vector<entry_place> places;
    std::size_t at = static_cast<std::size_t>(format::entries_search_offset) + kit.zero_run_bytes;
    for (const kit_builder::entry& entry : kit.entries) {
        places.push_back({at, at + head_bytes, at + head_bytes + entry.data.size()});
        at += head_bytes + entry.data.size();
    }
    return places;
}

bytes slice(const bytes& content, std::size_t begin, std::size_t end)
{
    return bytes(content.begin() + static_cast<std::ptrdiff_t>(begin),
                 content.begin() + static_cast<std::ptrdiff_t>(end));
}

// The truth for damage that touched the entries in `touched` (by index)
// and left every other entry's data where it stands, shifted by nothing.
void settle(damaged_kit& out, const kit_builder::kit& kit, const std::vector<bool>& touched)
{
    for (std::size_t i = 0; i < kit.entries.size(); ++i) {
        // An empty entry yields no file to find.
        if (kit.entries[i].data.empty())
            continue;
        out.allowed.push_back(kit.entries[i].data);
        out.whole.push_back(kit.entries[i].data);
        if (!touched[i])
            out.untouched.push_back(kit.entries[i].data);
    }
}

std::int32_t stored_length_at(const bytes& content, std::size_t at)
{
    return zeverive::little_endian::i32_at(content.data() + at);
}

// What an entry's data is as it stands, its length's worth of bytes, the
// part past the end of the file silence.
void allow_as_it_stands(damaged_kit& out, const entry_place& place)
{
    const std::int32_t length = stored_length_at(out.content, place.head + format::name_bytes + format::gap_bytes);
    if (length <= 0 || length > format::max_sample_length)
        return;
    const std::size_t end = place.data + 2 * static_cast<std::size_t>(length);
    if (end <= out.content.size())
        out.allowed.push_back(slice(out.content, place.data, end));
    else {
        bytes padded = slice(out.content, place.data, out.content.size());
        padded.resize(end - place.data, 0);
        out.allowed.push_back(padded);
    }
}

// What the last entry's data is as it stands when bytes trail it: the
// count still says the kit ends with it.
void allow_last_as_it_stands(damaged_kit& out, const std::vector<entry_place>& places)
{
    allow_as_it_stands(out, places.back());
}

// Whether the entries after the i-th show more than ending where the file
// does: two of them of 32 values or more.
bool chain_after(const kit_builder::kit& kit, std::size_t i)
{
    std::size_t long_ones = 0;
    for (std::size_t j = i + 1; j < kit.entries.size(); ++j)
        long_ones += kit.entries[j].data.size() >= 64 ? 1 : 0;
    return long_ones >= 2;
}

void zero_range(damaged_kit& out, const kit_builder::kit& kit, std::size_t range_bytes, std::mt19937& random)
{
    const std::vector<entry_place> places = places_of(kit);
    const std::size_t blocks = out.content.size() / range_bytes;
    const std::size_t begin = range_bytes * uniform(random, 0, blocks > 0 ? blocks - 1 : 0);
    const std::size_t end = std::min(out.content.size(), begin + range_bytes);
    const bytes before = out.content;
    std::fill(out.content.begin() + static_cast<std::ptrdiff_t>(begin),
              out.content.begin() + static_cast<std::ptrdiff_t>(end), 0);
    // Zeros over zeros change nothing.
    const auto changed = [&](std::size_t from, std::size_t to) {
        return !std::equal(before.begin() + static_cast<std::ptrdiff_t>(from),
                           before.begin() + static_cast<std::ptrdiff_t>(to),
                           out.content.begin() + static_cast<std::ptrdiff_t>(from));
    };
    out.description = "zeroed bytes " + std::to_string(begin) + " to " + std::to_string(end);
    std::vector<bool> touched(kit.entries.size(), false);
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (!changed(places[i].head, places[i].end))
            continue;
        touched[i] = true;
        // Zeros inside a name or the data leave the entry where it stands.
        const std::size_t length_at = places[i].head + format::name_bytes + format::gap_bytes;
        if (!changed(length_at, places[i].data) && !(i == 0 && changed(places[i].head, places[i].head + 1)))
            out.allowed.push_back(slice(out.content, places[i].data, places[i].end));
    }
    settle(out, kit, touched);
}

// A place for inserting or removing: inside an entry's data, or where two
// entries meet (never before the first: that is the zero run's business).
std::size_t pick_entry(std::mt19937& random, const kit_builder::kit& kit, bool between)
{
    return uniform(random, between ? 1 : 0, kit.entries.size() - 1);
}

// An entry with data, for damage inside it: the one drawn, or the next.
std::size_t pick_sample(std::mt19937& random, const kit_builder::kit& kit)
{
    std::size_t i = pick_entry(random, kit, false);
    while (kit.entries[i].data.empty())
        i = (i + 1) % kit.entries.size();
    return i;
}

bytes random_bytes(std::mt19937& random, std::size_t count)
{
    bytes out(count);
    for (unsigned char& byte : out)
        byte = random_byte(random);
    return out;
}

// The data of the counted entries as a conversion reads them, when it reads
// every one whole; else none.
bool counted_data(const bytes& content, std::vector<bytes>& data)
{
    if (content.size() < format::magic_bytes + format::count_bytes ||
        !std::equal(format::magic.begin(), format::magic.end(), content.begin()))
        return false;
    const std::int32_t stored = stored_length_at(content, format::magic_bytes);
    if (stored > format::max_sample_count)
        return false;
    const std::int64_t entries = std::max<std::int64_t>(0, format::counted_entries(stored));
    std::size_t at = format::entries_search_offset;
    while (entries > 0 && at < content.size() && content[at] == 0)
        ++at;
    for (std::int64_t i = 0; i < entries; ++i) {
        if (at + head_bytes > content.size())
            return false;
        const std::int32_t length = stored_length_at(content, at + format::name_bytes + format::gap_bytes);
        if (length > format::max_sample_length)
            return false;
        const std::size_t data_bytes = length > 0 ? 2 * static_cast<std::size_t>(length) : 0;
        at += head_bytes;
        if (at + data_bytes > content.size())
            return false;
        data.push_back(slice(content, at, at + data_bytes));
        at += data_bytes;
    }
    return true;
}

// Whether the damaged bytes are what an intact kit could hold: a
// conversion reads every counted entry whole, every sample the damage left
// untouched among them, whatever bytes follow (an intact kit may trail
// anything). A name or data changed in place, a last length made shorter,
// bytes added inside the last sample read so; a head turned into an empty
// entry that meets the count while an untouched entry trails does not.
bool reads_as_intact(const damaged_kit& out)
{
    std::vector<bytes> read;
    if (!counted_data(out.content, read))
        return false;
    for (const bytes& sample : out.untouched) {
        const auto found = std::find(read.begin(), read.end(), sample);
        if (found == read.end())
            return false;
        read.erase(found);
    }
    return true;
}

}  // namespace

const char* kind_name(damage_kind kind)
{
    switch (kind) {
    case damage_kind::length_flip:
        return "length flipped";
    case damage_kind::name_flip:
        return "name flipped";
    case damage_kind::data_flip:
        return "data flipped";
    case damage_kind::insert_between:
        return "bytes inserted between entries";
    case damage_kind::insert_inside:
        return "bytes inserted inside data";
    case damage_kind::remove_between:
        return "bytes removed between entries";
    case damage_kind::remove_inside:
        return "bytes removed inside data";
    case damage_kind::zero_sector:
        return "512-byte sector zeroed";
    case damage_kind::zero_block:
        return "4 KiB block zeroed";
    case damage_kind::cut:
        return "cut";
    case damage_kind::count_low:
        return "count one too low";
    case damage_kind::joined:
        return "two kits joined";
    case damage_kind::insert_in_head:
        return "bytes inserted inside a head";
    case damage_kind::trailing:
        return "bytes after the kit";
    case damage_kind::prefix:
        return "another file's bytes before the kit";
    }
    return "?";
}

kit_builder::kit random_kit(std::mt19937& random, int min_samples, int max_samples)
{
    kit_builder::kit kit;
    kit.zero_run_bytes = uniform(random, 0, 1) == 0 ? 0 : uniform(random, 1, 600);
    const auto samples = static_cast<int>(uniform(random, static_cast<std::size_t>(min_samples),
                                                  static_cast<std::size_t>(max_samples)));
    for (int i = 0; i < samples; ++i) {
        kit_builder::entry entry;
        entry.name = sample_name(random, i);
        // The first entry is found at the first byte that is not zero: a
        // kit whose first name is empty can't be read as it was meant.
        if (i == 0 && (entry.name.empty() || entry.name[0] == '\0'))
            entry.name = "first";
        entry.data = sample_data(random);
        // An empty entry now and then, never the first: a length of 0 or
        // below, as kits hold for a slot without sound.
        if (i > 0 && uniform(random, 0, 14) == 0) {
            entry.data.clear();
            const auto below = static_cast<std::int32_t>(uniform(random, 0, 3));
            entry.length = -below;
        }
        for (unsigned char& gap : entry.gap)
            gap = random_byte(random);
        kit.entries.push_back(entry);
    }
    return kit;
}

damaged_kit damage(const kit_builder::kit& kit, damage_kind kind, std::mt19937& random)
{
    damaged_kit out;
    out.kind = kind;
    out.content = kit_builder::build(kit);
    out.description = kind_name(kind);
    const std::vector<entry_place> places = places_of(kit);
    std::vector<bool> touched(kit.entries.size(), false);
    const std::size_t last = kit.entries.size() - 1;
    switch (kind) {
    case damage_kind::length_flip: {
        const std::size_t i = pick_entry(random, kit, false);
        const std::size_t at = places[i].head + format::name_bytes + format::gap_bytes + uniform(random, 0, 3);
        out.content[at] ^= static_cast<unsigned char>(uniform(random, 1, 255));
        touched[i] = true;
        const std::int32_t length =
            stored_length_at(out.content, places[i].head + format::name_bytes + format::gap_bytes);
        const auto old_length = static_cast<std::int32_t>(kit.entries[i].data.size() / 2);
        // Made shorter, the entry as it stands ends inside its own data:
        // what its head now says is what it holds.
        if (length > 0 && length < old_length)
            out.allowed.push_back(slice(out.content, places[i].data, places[i].data + 2 * static_cast<std::size_t>(length)));
        if (i == last && length > old_length)
            allow_last_as_it_stands(out, places);
        // Made longer past the end of the file over entries that merely
        // end where the file does, it is the last one cut, as a
        // conversion reads it.
        const bool past_end = length > old_length && length <= format::max_sample_length &&
                              places[i].data + 2 * static_cast<std::size_t>(length) > out.content.size();
        if (i != last && past_end && !chain_after(kit, i))
            allow_as_it_stands(out, places[i]);
        break;
    }
    case damage_kind::name_flip: {
        const std::size_t i = pick_entry(random, kit, false);
        out.content[places[i].head + uniform(random, 0, format::name_bytes - 1)] ^=
            static_cast<unsigned char>(uniform(random, 1, 255));
        touched[i] = true;
        break;
    }
    case damage_kind::data_flip: {
        const std::size_t i = pick_sample(random, kit);
        out.content[places[i].data + uniform(random, 0, kit.entries[i].data.size() - 1)] ^=
            static_cast<unsigned char>(uniform(random, 1, 255));
        touched[i] = true;
        out.allowed.push_back(slice(out.content, places[i].data, places[i].end));
        break;
    }
    case damage_kind::insert_between:
    case damage_kind::insert_inside: {
        const bool between = kind == damage_kind::insert_between;
        const std::size_t i = between ? pick_entry(random, kit, true) : pick_sample(random, kit);
        const std::size_t at = between ? places[i].head : places[i].data + uniform(random, 1, kit.entries[i].data.size() - 1);
        bytes inserted(uniform(random, 1, 600));
        for (unsigned char& byte : inserted)
            byte = random_byte(random);
        out.content.insert(out.content.begin() + static_cast<std::ptrdiff_t>(at), inserted.begin(), inserted.end());
        if (!between) {
            touched[i] = true;
            // The entry as it stands: its length's worth of bytes, which
            // now end before its own data does.
            out.allowed.push_back(slice(out.content, places[i].data, places[i].end));
        }
        break;
    }
    case damage_kind::remove_between:
    case damage_kind::remove_inside: {
        const bool between = kind == damage_kind::remove_between;
        const std::size_t i = between ? pick_entry(random, kit, true) : pick_sample(random, kit);
        const std::size_t room = between ? head_bytes - 1 : kit.entries[i].data.size() - 1;
        const std::size_t removed = uniform(random, 1, std::max<std::size_t>(1, std::min<std::size_t>(room, 600)));
        const std::size_t at = between ? places[i].head : places[i].data + uniform(random, 0, kit.entries[i].data.size() - removed);
        out.content.erase(out.content.begin() + static_cast<std::ptrdiff_t>(at),
                          out.content.begin() + static_cast<std::ptrdiff_t>(at + removed));
        touched[i] = true;
        // The entry as it stands: its length's worth of bytes, which now
        // take in bytes after its own data.
        if (!between && i != last)
            out.allowed.push_back(slice(out.content, places[i].data, places[i].end));
        if (!between && i == last)
            allow_last_as_it_stands(out, places);
        break;
    }
    case damage_kind::zero_sector:
        zero_range(out, kit, 512, random);
        out.visible = !reads_as_intact(out);
        return out;
    case damage_kind::zero_block:
        zero_range(out, kit, 4096, random);
        out.visible = !reads_as_intact(out);
        return out;
    case damage_kind::cut: {
        const std::size_t at = uniform(random, 1, out.content.size() - 1);
        out.content.resize(at);
        out.description = "cut at byte " + std::to_string(at);
        for (std::size_t i = 0; i < places.size(); ++i) {
            if (places[i].end <= at)
                continue;
            touched[i] = true;
            if (places[i].data <= at) {
                bytes padded = slice(out.content, places[i].data, at);
                padded.resize(places[i].end - places[i].data, 0);
                out.allowed.push_back(padded);
            }
        }
        break;
    }
    case damage_kind::count_low: {
        const auto stored = static_cast<std::uint32_t>(format::stored_count(static_cast<std::int64_t>(kit.entries.size())) - 1);
        zeverive::little_endian::put_u32(out.content.data() + format::magic_bytes, stored);
        break;
    }
    case damage_kind::joined: {
        const kit_builder::kit other = random_kit(random, 1, 10);
        const bytes more = kit_builder::build(other);
        out.content.insert(out.content.end(), more.begin(), more.end());
        for (const kit_builder::entry& entry : other.entries) {
            if (entry.data.empty())
                continue;
            out.untouched.push_back(entry.data);
            out.allowed.push_back(entry.data);
            out.whole.push_back(entry.data);
        }
        break;
    }
    case damage_kind::insert_in_head: {
        constexpr std::size_t sizes[] = {1, 2, 3, 39, 512};
        const std::size_t i = pick_entry(random, kit, false);
        const std::size_t at = places[i].head + uniform(random, 1, head_bytes - 1);
        const std::size_t size = sizes[uniform(random, 0, 4)];
        const bytes inserted = random_bytes(random, size);
        out.content.insert(out.content.begin() + static_cast<std::ptrdiff_t>(at), inserted.begin(), inserted.end());
        touched[i] = true;
        out.description = std::to_string(size) + " bytes inserted inside a head";
        break;
    }
    case damage_kind::trailing: {
        const std::size_t padding = uniform(random, 0, 3);
        const std::size_t size = uniform(random, 1, 2048);
        const bytes more = padding == 0   ? bytes(size, 0)
                           : padding == 1 ? bytes(128, 0x1A)
                           : padding == 2 ? bytes(size, 0xFF)
                                          : random_bytes(random, size);
        out.content.insert(out.content.end(), more.begin(), more.end());
        break;
    }
    case damage_kind::prefix: {
        const bytes before = random_bytes(random, 1024);
        out.content.insert(out.content.begin(), before.begin(), before.end());
        break;
    }
    }
    settle(out, kit, touched);
    out.visible = !reads_as_intact(out);
    return out;
}

void zero_blocks(bytes& content, std::size_t every_bytes)
{
    constexpr std::size_t block_bytes = 4096;
    for (std::size_t at = every_bytes; at + block_bytes <= content.size(); at += every_bytes)
        std::fill(content.begin() + static_cast<std::ptrdiff_t>(at),
                  content.begin() + static_cast<std::ptrdiff_t>(at + block_bytes), 0);
}

}  // namespace kit_damage
