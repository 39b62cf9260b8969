// A SoundFont 2.01 bank: RIFF 'sfbk' with its INFO, sdta and pdta lists,
// each field written one by one in little-endian order.
#include "instrument/instrument.h"
#include "instrument/shared.h"

#include "names/utf8.h"
#include "wav/little_endian.h"
#include "wav/pcm.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

namespace zeverive {

namespace {

constexpr std::uint64_t riff_size_limit = 0xFFFFFFFFu;
constexpr std::size_t chunk_head_bytes = 8;
constexpr std::size_t list_head_bytes = 12;
// Names in the preset, instrument and sample headers: 20 bytes, of which
// the last stays NUL, so every reader finds the end.
constexpr std::size_t record_name_bytes = 20;
constexpr std::size_t info_name_limit_bytes = 255;

constexpr std::uint16_t drum_bank = 128;
constexpr std::uint16_t mono_sample = 1;

enum class generator : std::uint16_t {
    release_volume_envelope = 38,
    instrument = 41,
    key_range = 43,
    velocity_range = 44,
    sample_id = 53,
    sample_modes = 54,
    exclusive_class = 57,
    overriding_root_key = 58,
};

// About 100 seconds, the format's longest: after a note-off the sample
// fades by less than 1 dB a second, so it plays out as a drum does.
constexpr std::uint16_t longest_release_timecents = 8000;

// Bag and generator indices are 16 bits wide.
constexpr std::uint64_t index_limit = 0xFFFF;

// Counts here are checked against index_limit before they are written.
void put_u16(std::string& out, std::uint64_t value)
{
    little_endian::append_u16(out, static_cast<std::uint16_t>(value));
}

void put_u32(std::string& out, std::uint64_t value)
{
    little_endian::append_u32(out, static_cast<std::uint32_t>(value));
}

void put_chunk(std::string& out, std::string_view id, const std::string& body)
{
    out += id;
    put_u32(out, body.size());
    out += body;
}

// The format's names are ASCII: other characters become '_'.
std::string ascii_name(std::string_view utf8, std::size_t limit_bytes)
{
    std::string name;
    for (std::size_t i = 0; i < utf8.size() && name.size() < limit_bytes; ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte < 0x80)
            name.push_back(static_cast<char>(byte));
        else if (!utf8::is_continuation(byte))
            name.push_back('_');
    }
    return name;
}

void put_record_name(std::string& out, std::string_view utf8)
{
    std::string name = ascii_name(utf8, record_name_bytes - 1);
    name.resize(record_name_bytes, '\0');
    out += name;
}

// A zero-terminated string padded to an even size, which the format demands
// and FluidSynth checks.
std::string info_string(std::string_view ascii)
{
    std::string body(ascii);
    body.push_back('\0');
    if (body.size() % 2 != 0)
        body.push_back('\0');
    return body;
}

std::string info_list(const instrument_kit& kit)
{
    std::string body = "INFO";
    std::string version;
    put_u16(version, 2);
    put_u16(version, 1);
    put_chunk(body, "ifil", version);
    put_chunk(body, "isng", info_string("EMU8000"));
    put_chunk(body, "INAM", info_string(ascii_name(kit_display_name(kit), info_name_limit_bytes)));
    put_chunk(body, "ISFT", info_string("ZEVERIVE"));
    std::string list;
    put_chunk(list, "LIST", body);
    return list;
}

void put_generator(std::string& out, generator which, std::uint64_t amount)
{
    put_u16(out, static_cast<std::uint16_t>(which));
    put_u16(out, amount);
}

// A terminal record of zeros (the modulator lists hold nothing else).
std::string zeros(std::size_t bytes)
{
    return std::string(bytes, '\0');
}

// The presets, one zone each, all playing the one instrument: the drum
// preset for MIDI channel 10, and the same zones as bank 0, program 0, so a
// drum track on any other channel plays the kit too.
struct preset_place {
    std::uint16_t bank;
    std::uint16_t preset;
};

constexpr std::array<preset_place, 2> presets = {{{drum_bank, 0}, {0, 0}}};

void preset_chunks(const instrument_kit& kit, std::string& pdta)
{
    std::string headers;
    for (std::size_t i = 0; i < presets.size(); ++i) {
        put_record_name(headers, kit_display_name(kit));
        put_u16(headers, presets[i].preset);
        put_u16(headers, presets[i].bank);
        put_u16(headers, i);          // first bag
        put_u32(headers, 0);          // library, genre, morphology: reserved
        put_u32(headers, 0);
        put_u32(headers, 0);
    }
    put_record_name(headers, "EOP");
    put_u16(headers, 0);
    put_u16(headers, 0);
    put_u16(headers, presets.size());
    headers += zeros(12);
    put_chunk(pdta, "phdr", headers);

    // A bag per preset and the terminal one: generator i, no modulators.
    std::string bags;
    for (std::size_t i = 0; i <= presets.size(); ++i) {
        put_u16(bags, i);
        put_u16(bags, 0);
    }
    put_chunk(pdta, "pbag", bags);
    put_chunk(pdta, "pmod", zeros(10));

    std::string generators;
    for (std::size_t i = 0; i < presets.size(); ++i)
        put_generator(generators, generator::instrument, 0);
    generators += zeros(4);
    put_chunk(pdta, "pgen", generators);
}

// A zone for each note a mapped sample plays: its instrument's note and
// fills, of its velocity layer, of the first of its round robins.
struct zone {
    std::size_t sample_id = 0;  // into the samples the file holds
    std::uint8_t key = 0;
    std::optional<velocity_range> velocities;
    unsigned exclusive_class = 0;
};

std::vector<zone> zones_of(const kit_instruments& instruments, const std::vector<std::size_t>& samples)
{
    std::vector<zone> zones;
    for (std::size_t sample_id = 0; sample_id < samples.size(); ++sample_id) {
        const std::size_t index = samples[sample_id];
        const kit_instrument& instrument = instruments.instruments[instruments.of_sample[index]];
        const auto member = std::find_if(instrument.members.begin(), instrument.members.end(),
                                         [index](const layer_member& m) { return m.sample == index; });
        if (member->round_robin != 0)
            continue;
        std::optional<velocity_range> velocities;
        if (instrument.velocity_layers > 1)
            velocities = layer_velocities(member->velocity_layer, instrument.velocity_layers);
        for (const std::uint8_t key : played_notes(instrument))
            zones.push_back({sample_id, key, velocities, instrument.choke});
    }
    return zones;
}

std::string zone_generators(const zone& z)
{
    std::string generators;
    // keyRange first, then velRange, and sampleID last, as the format orders them.
    put_generator(generators, generator::key_range, static_cast<std::uint64_t>(z.key) * 0x101);
    if (z.velocities)
        put_generator(generators, generator::velocity_range,
                      std::uint64_t{z.velocities->low} | std::uint64_t{z.velocities->high} << 8);
    put_generator(generators, generator::overriding_root_key, z.key);
    put_generator(generators, generator::release_volume_envelope, longest_release_timecents);
    put_generator(generators, generator::sample_modes, 0);
    if (z.exclusive_class != 0)
        put_generator(generators, generator::exclusive_class, z.exclusive_class);
    put_generator(generators, generator::sample_id, z.sample_id);
    return generators;
}

void instrument_chunks(const instrument_kit& kit, const std::vector<zone>& zones, std::string& pdta)
{
    std::string headers;
    put_record_name(headers, kit_display_name(kit));
    put_u16(headers, 0);
    put_record_name(headers, "EOI");
    put_u16(headers, zones.size());
    put_chunk(pdta, "inst", headers);

    std::string bags;
    std::string generators;
    std::size_t generator_count = 0;
    for (const zone& z : zones) {
        put_u16(bags, generator_count);
        put_u16(bags, 0);
        const std::string own = zone_generators(z);
        generator_count += own.size() / 4;
        generators += own;
    }
    put_u16(bags, generator_count);
    put_u16(bags, 0);
    generators += zeros(4);
    put_chunk(pdta, "ibag", bags);
    put_chunk(pdta, "imod", zeros(10));
    put_chunk(pdta, "igen", generators);
}

std::size_t generator_count(const std::vector<zone>& zones)
{
    std::size_t count = 0;
    for (const zone& z : zones)
        count += zone_generators(z).size() / 4;
    return count;
}

void sample_headers(const instrument_kit& kit, const kit_instruments& instruments,
                    const std::vector<std::size_t>& samples, std::string& pdta)
{
    std::string headers;
    std::uint64_t start_points = 0;
    for (const std::size_t index : samples) {
        const instrument_sample& sample = kit.samples[index];
        const std::uint64_t end_points = start_points + sf2_sample_points(sample.data_bytes);
        put_record_name(headers, sample_display_name(sample, kit.names_code_page));
        put_u32(headers, start_points);
        put_u32(headers, end_points);
        // No loop is played (sampleModes 0), but players check the points:
        // at least 8 inside the ends and at least 32 apart.
        put_u32(headers, start_points + sf2_loop_margin_points);
        put_u32(headers, end_points - sf2_loop_margin_points);
        put_u32(headers, pcm::rate_hz);
        // original pitch
        headers.push_back(static_cast<char>(instruments.instruments[instruments.of_sample[index]].note.note));
        headers.push_back(0);                                      // pitch correction
        put_u16(headers, 0);                                       // sample link
        put_u16(headers, mono_sample);
        start_points = end_points + sf2_padding_bytes / sf2_point_bytes;
    }
    put_record_name(headers, "EOS");
    headers += zeros(26);
    put_chunk(pdta, "shdr", headers);
}

std::string pdta_list(const instrument_kit& kit, const kit_instruments& instruments,
                      const std::vector<std::size_t>& samples, const std::vector<zone>& zones)
{
    std::string body = "pdta";
    preset_chunks(kit, body);
    instrument_chunks(kit, zones, body);
    sample_headers(kit, instruments, samples, body);
    std::string list;
    put_chunk(list, "LIST", body);
    return list;
}

}  // namespace

std::uint32_t sf2_sample_points(std::uint32_t data_bytes)
{
    const std::uint32_t points = data_bytes / sf2_point_bytes;
    return points < sf2_min_sample_points ? sf2_min_sample_points : points;
}

std::vector<bool> sf2_keys(const instrument_kit& kit, const kit_instruments& instruments)
{
    std::vector<std::size_t> samples;
    for (std::size_t i = 0; i < kit.samples.size(); ++i) {
        if (sf2_streams(i))
            samples.push_back(i);
    }
    std::vector<bool> keys(128, false);
    for (const zone& z : zones_of(instruments, samples))
        keys[z.key] = true;
    return keys;
}

bool sf2_streams(std::size_t sample)
{
    return sample < max_mapped_instruments;
}

sf2_layout sf2_instrument(const instrument_kit& kit, const kit_instruments& instruments)
{
    sf2_layout layout;
    std::uint64_t sample_bytes = 0;
    for (std::size_t i = 0; i < kit.samples.size(); ++i) {
        if (!sf2_streams(i))
            continue;
        layout.samples.push_back(i);
        sample_bytes += sf2_point_bytes * std::uint64_t{sf2_sample_points(kit.samples[i].data_bytes)} + sf2_padding_bytes;
    }
    for (const kit_instrument& instrument : instruments.instruments) {
        const bool turns = std::any_of(instrument.round_robins.begin(), instrument.round_robins.end(),
                                       [](std::size_t n) { return n > 1; });
        layout.round_robins_left_out = layout.round_robins_left_out || (turns && is_mapped(instrument.note));
    }
    const std::vector<zone> zones = zones_of(instruments, layout.samples);
    const std::string info = info_list(kit);
    const std::string pdta = pdta_list(kit, instruments, layout.samples, zones);
    const std::uint64_t sdta_bytes = list_head_bytes + chunk_head_bytes + sample_bytes;
    const std::uint64_t riff_bytes = 4 + info.size() + sdta_bytes + pdta.size();
    layout.file_bytes = chunk_head_bytes + riff_bytes;
    if (riff_bytes > riff_size_limit || zones.size() >= index_limit || generator_count(zones) >= index_limit ||
        layout.samples.size() >= index_limit) {
        layout.result = sf2_result::too_large;
        layout.samples.clear();
        return layout;
    }
    layout.result = sf2_result::fits;
    layout.head = "RIFF";
    put_u32(layout.head, riff_bytes);
    layout.head += "sfbk";
    layout.head += info;
    layout.head += "LIST";
    put_u32(layout.head, sdta_bytes - chunk_head_bytes);
    layout.head += "sdta";
    layout.head += "smpl";
    put_u32(layout.head, sample_bytes);
    layout.tail = pdta;
    return layout;
}

}  // namespace zeverive
