// The SoundFont read back by a strict reader of its own: every size checked
// against what contains it, every list in the order the format gives, every
// record count and terminal record, every sample where its header says.
#include "instrument/instrument.h"
#include "kit_builder.h"
#include "wav/little_endian.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <map>
#include <string>
#include <vector>

namespace {

// The field's bytes, or std::out_of_range rather than a read past the end.
const unsigned char* field(const std::string& bytes, std::size_t at, std::size_t field_bytes)
{
    static_cast<void>(bytes.at(at + field_bytes - 1));
    return reinterpret_cast<const unsigned char*>(bytes.data()) + at;
}

std::uint32_t u32(const std::string& bytes, std::size_t at)
{
    return zeverive::little_endian::u32_at(field(bytes, at, 4));
}

std::uint16_t u16(const std::string& bytes, std::size_t at)
{
    return zeverive::little_endian::u16_at(field(bytes, at, 2));
}

struct chunk {
    std::string id;
    std::string body;
};

// The chunks that make up `bytes` exactly, nothing left over; gtest failures
// for anything else.
std::vector<chunk> chunks_of(const std::string& bytes)
{
    std::vector<chunk> chunks;
    std::size_t at = 0;
    while (at < bytes.size()) {
        EXPECT_GE(bytes.size() - at, 8u) << "a chunk head cut short";
        if (bytes.size() - at < 8)
            break;
        const std::uint32_t size = u32(bytes, at + 4);
        EXPECT_LE(size, bytes.size() - at - 8) << "chunk " << bytes.substr(at, 4) << " runs past its list";
        if (size > bytes.size() - at - 8)
            break;
        chunks.push_back({bytes.substr(at, 4), bytes.substr(at + 8, size)});
        at += 8 + size + (size & 1);
    }
    EXPECT_EQ(at, bytes.size());
    return chunks;
}

std::vector<std::string> ids(const std::vector<chunk>& chunks)
{
    std::vector<std::string> names;
    for (const chunk& c : chunks)
        names.push_back(c.id);
    return names;
}

std::string record_name(const std::string& record)
{
    const std::string field = record.substr(0, 20);
    EXPECT_NE(field.find('\0'), std::string::npos) << "a name without its NUL";
    return field.substr(0, field.find('\0'));
}

struct zone {
    int low_key = -1;
    int high_key = -1;
    int low_velocity = 0;
    int high_velocity = 127;
    int root_key = -1;
    int sample = -1;
    int exclusive_class = 0;
    int release = 0;
};

struct sample_header {
    std::string name;
    std::uint32_t start_points, end_points, rate_hz;
    int original_pitch, type;
};

struct soundfont {
    std::string bank_name;
    std::string preset_name;
    int bank = -1, preset = -1;
    std::string smpl;
    std::vector<zone> zones;
    std::vector<sample_header> samples;
};

void read_info(const std::string& list, soundfont& font)
{
    const std::vector<chunk> info = chunks_of(list);
    ASSERT_GE(info.size(), 3u);
    EXPECT_EQ(info[0].id, "ifil");
    ASSERT_EQ(info[0].body.size(), 4u);
    EXPECT_EQ(u16(info[0].body, 0), 2);
    EXPECT_EQ(u16(info[0].body, 2), 1);
    for (const chunk& c : info) {
        if (c.id == "ifil")
            continue;
        EXPECT_EQ(c.body.size() % 2, 0u) << c.id << " of odd size";
        EXPECT_EQ(c.body.back(), '\0') << c.id << " not zero-terminated";
        EXPECT_LE(c.body.size(), 256u) << c.id;
        for (const char ch : c.body.substr(0, c.body.find('\0')))
            EXPECT_TRUE(ch >= 0x20 && ch < 0x7F) << c.id << " holds no ASCII";
        if (c.id == "INAM")
            font.bank_name = c.body.substr(0, c.body.find('\0'));
    }
    EXPECT_EQ(info[1].id, "isng");
    EXPECT_NE(font.bank_name, "") << "INAM missing";
}

void read_presets(const std::map<std::string, std::string>& pdta, soundfont& font)
{
    // The drum preset first, then the same zones as bank 0, program 0 for a
    // drum track on another channel than 10.
    const std::string& phdr = pdta.at("phdr");
    ASSERT_EQ(phdr.size(), 3 * 38u) << "two presets and the terminal record";
    font.preset_name = record_name(phdr.substr(0, 38));
    font.preset = u16(phdr, 20);
    font.bank = u16(phdr, 22);
    EXPECT_EQ(u16(phdr, 24), 0);
    EXPECT_EQ(record_name(phdr.substr(38, 38)), font.preset_name);
    EXPECT_EQ(u16(phdr, 38 + 20), 0) << "program 0";
    EXPECT_EQ(u16(phdr, 38 + 22), 0) << "bank 0";
    EXPECT_EQ(u16(phdr, 38 + 24), 1);
    EXPECT_EQ(record_name(phdr.substr(76)), "EOP");
    EXPECT_EQ(u16(phdr, 76 + 24), 2) << "the terminal record ends the bags";
    const std::string& pbag = pdta.at("pbag");
    ASSERT_EQ(pbag.size(), 3 * 4u);
    for (std::size_t bag = 0; bag < 3; ++bag) {
        EXPECT_EQ(u16(pbag, 4 * bag), bag) << "bag " << bag << "'s generator";
        EXPECT_EQ(u16(pbag, 4 * bag + 2), 0) << "bag " << bag << "'s modulator";
    }
    EXPECT_EQ(pdta.at("pmod"), std::string(10, '\0'));
    const std::string& pgen = pdta.at("pgen");
    ASSERT_EQ(pgen.size(), 3 * 4u);
    for (std::size_t zone = 0; zone < 2; ++zone) {
        EXPECT_EQ(u16(pgen, 4 * zone), 41) << "the preset zone's generator is its instrument";
        EXPECT_EQ(u16(pgen, 4 * zone + 2), 0);
    }
    EXPECT_EQ(pgen.substr(8), std::string(4, '\0'));
}

void read_instrument(const std::map<std::string, std::string>& pdta, soundfont& font)
{
    const std::string& inst = pdta.at("inst");
    ASSERT_EQ(inst.size(), 2 * 22u) << "one instrument and the terminal record";
    EXPECT_EQ(record_name(inst.substr(22)), "EOI");
    const std::string& ibag = pdta.at("ibag");
    const std::string& igen = pdta.at("igen");
    ASSERT_EQ(ibag.size() % 4, 0u);
    ASSERT_EQ(igen.size() % 4, 0u);
    const std::size_t zones = ibag.size() / 4 - 1;
    EXPECT_EQ(u16(inst, 22 + 20), zones);
    EXPECT_EQ(pdta.at("imod"), std::string(10, '\0'));
    EXPECT_EQ(u16(ibag, 4 * zones), igen.size() / 4 - 1) << "the terminal bag points past the last generator";
    EXPECT_EQ(igen.substr(igen.size() - 4), std::string(4, '\0'));
    for (std::size_t z = 0; z < zones; ++z) {
        const std::size_t first = u16(ibag, 4 * z);
        const std::size_t end = u16(ibag, 4 * (z + 1));
        ASSERT_LT(first, end);
        zone read;
        for (std::size_t g = first; g < end; ++g) {
            const std::uint16_t kind = u16(igen, 4 * g);
            const std::uint16_t amount = u16(igen, 4 * g + 2);
            if (g == first) {
                EXPECT_EQ(kind, 43) << "keyRange must come first";
            }
            if (g == end - 1) {
                EXPECT_EQ(kind, 53) << "sampleID must come last";
            }
            switch (kind) {
            case 43: read.low_key = amount & 0xFF; read.high_key = amount >> 8; break;
            case 44:
                EXPECT_EQ(g, first + 1) << "velRange only after keyRange";
                read.low_velocity = amount & 0xFF;
                read.high_velocity = amount >> 8;
                break;
            case 58: read.root_key = amount; break;
            case 53: read.sample = amount; break;
            case 57: read.exclusive_class = amount; break;
            case 38: read.release = static_cast<std::int16_t>(amount); break;
            case 54: EXPECT_EQ(amount, 0) << "no loop"; break;
            default: ADD_FAILURE() << "unexpected generator " << kind;
            }
        }
        font.zones.push_back(read);
    }
}

void read_samples(const std::map<std::string, std::string>& pdta, soundfont& font)
{
    const std::string& shdr = pdta.at("shdr");
    ASSERT_EQ(shdr.size() % 46, 0u);
    const std::size_t count = shdr.size() / 46 - 1;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string record = shdr.substr(46 * i, 46);
        sample_header header{record_name(record), u32(record, 20), u32(record, 24), u32(record, 36),
                             static_cast<unsigned char>(record[40]), u16(record, 44)};
        // Players check the loop: at least 8 points inside the ends, at
        // least 32 apart, even where no loop is played.
        EXPECT_GE(u32(record, 28), header.start_points + 8);
        EXPECT_LE(u32(record, 32) + 8, header.end_points);
        EXPECT_GE(u32(record, 32), u32(record, 28) + 32);
        font.samples.push_back(header);
    }
    const std::string terminal = shdr.substr(46 * count);
    EXPECT_EQ(record_name(terminal), "EOS");
    EXPECT_EQ(terminal.substr(20), std::string(26, '\0'));
}

soundfont read_soundfont(const std::string& file)
{
    soundfont font;
    EXPECT_EQ(file.substr(0, 4), "RIFF");
    EXPECT_EQ(u32(file, 4), file.size() - 8) << "the RIFF size is the file's";
    EXPECT_EQ(file.substr(8, 4), "sfbk");
    const std::vector<chunk> lists = chunks_of(file.substr(12));
    EXPECT_EQ(ids(lists), (std::vector<std::string>{"LIST", "LIST", "LIST"}));
    if (lists.size() != 3)
        return font;
    EXPECT_EQ(lists[0].body.substr(0, 4), "INFO");
    EXPECT_EQ(lists[1].body.substr(0, 4), "sdta");
    EXPECT_EQ(lists[2].body.substr(0, 4), "pdta");
    read_info(lists[0].body.substr(4), font);
    const std::vector<chunk> sdta = chunks_of(lists[1].body.substr(4));
    EXPECT_EQ(ids(sdta), std::vector<std::string>{"smpl"});
    if (!sdta.empty())
        font.smpl = sdta[0].body;
    const std::vector<chunk> pdta_chunks = chunks_of(lists[2].body.substr(4));
    EXPECT_EQ(ids(pdta_chunks), (std::vector<std::string>{"phdr", "pbag", "pmod", "pgen", "inst", "ibag",
                                                           "imod", "igen", "shdr"}));
    std::map<std::string, std::string> pdta;
    for (const chunk& c : pdta_chunks)
        pdta[c.id] = c.body;
    if (pdta.size() != 9)
        return font;
    read_presets(pdta, font);
    read_instrument(pdta, font);
    read_samples(pdta, font);
    return font;
}

struct built_kit {
    zeverive::instrument_kit kit;
    std::vector<kit_builder::bytes> data;
};

built_kit kit_of(const std::string& name, const std::vector<std::string>& names, std::size_t values)
{
    built_kit built{{name, {}}, {}};
    for (std::size_t i = 0; i < names.size(); ++i) {
        built.data.push_back(kit_builder::pcm(values + i, static_cast<std::uint32_t>(i + 1)));
        built.kit.samples.push_back({names[i], "s" + std::to_string(i) + ".wav",
                                     static_cast<std::uint32_t>(built.data.back().size())});
    }
    return built;
}

// The whole file as a caller streams it.
std::string streamed(const built_kit& built, const zeverive::sf2_layout& layout)
{
    std::string file = layout.head;
    for (const std::size_t index : layout.samples) {
        file.append(built.data[index].begin(), built.data[index].end());
        file.append(2 * zeverive::sf2_sample_points(static_cast<std::uint32_t>(built.data[index].size())) -
                        built.data[index].size() + zeverive::sf2_padding_bytes,
                    '\0');
    }
    return file + layout.tail;
}

// Every mapped sample is a zone on each note its instrument plays (its own
// and its fills), at that note's pitch, of its layer's velocities, the
// first turn of its round robins only; and its data stands in smpl where
// its header says, followed by 46 zero points.
void expect_samples_where_their_headers_say(const built_kit& built, const zeverive::kit_instruments& instruments,
                                            const zeverive::sf2_layout& layout, const soundfont& font)
{
    ASSERT_EQ(font.samples.size(), layout.samples.size());
    std::vector<zone> expected;
    for (std::size_t s = 0; s < layout.samples.size(); ++s) {
        const std::size_t index = layout.samples[s];
        const zeverive::kit_instrument& instrument = instruments.instruments[instruments.of_sample[index]];
        if (!zeverive::is_mapped(instrument.note))
            continue;
        for (const zeverive::layer_member& member : instrument.members) {
            if (member.sample != index || member.round_robin != 0)
                continue;
            std::vector<int> keys = {instrument.note.note};
            keys.insert(keys.end(), instrument.fills.begin(), instrument.fills.end());
            for (const int key : keys) {
                zone z;
                z.low_key = z.high_key = z.root_key = key;
                z.sample = static_cast<int>(s);
                const zeverive::velocity_range range =
                    zeverive::layer_velocities(member.velocity_layer, instrument.velocity_layers);
                z.low_velocity = range.low;
                z.high_velocity = range.high;
                expected.push_back(z);
            }
        }
    }
    ASSERT_EQ(font.zones.size(), expected.size());
    for (std::size_t z = 0; z < font.zones.size(); ++z) {
        const zone& read = font.zones[z];
        EXPECT_EQ(read.low_key, expected[z].low_key) << z;
        EXPECT_EQ(read.high_key, expected[z].high_key) << z;
        EXPECT_EQ(read.root_key, expected[z].root_key) << z;
        EXPECT_EQ(read.low_velocity, expected[z].low_velocity) << z;
        EXPECT_EQ(read.high_velocity, expected[z].high_velocity) << z;
        EXPECT_EQ(read.release, 8000) << "the format's longest release: a note-off lets the drum play out";
        ASSERT_EQ(read.sample, expected[z].sample) << z;
    }
    std::uint32_t next_points = 0;
    for (std::size_t s = 0; s < font.samples.size(); ++s) {
        const std::size_t index = layout.samples[s];
        const sample_header& header = font.samples[s];
        EXPECT_EQ(header.start_points, next_points);
        // At least the 48 points the format asks for: a shorter sample
        // gets silence inside its end.
        EXPECT_EQ(header.end_points - header.start_points,
                  std::max<std::size_t>(built.data[index].size() / 2, 48));
        EXPECT_EQ(header.rate_hz, 44100u);
        EXPECT_EQ(header.original_pitch, instruments.instruments[instruments.of_sample[index]].note.note);
        EXPECT_EQ(header.type, 1) << "mono";
        const std::string data = font.smpl.substr(2 * header.start_points, built.data[index].size());
        EXPECT_TRUE(data == std::string(built.data[index].begin(), built.data[index].end())) << "sample " << s;
        const std::size_t data_end = 2 * header.start_points + built.data[index].size();
        EXPECT_EQ(font.smpl.substr(data_end, 2 * header.end_points - data_end),
                  std::string(2 * header.end_points - data_end, '\0'));
        EXPECT_EQ(font.smpl.substr(2 * header.end_points, 92), std::string(92, '\0'));
        next_points = header.end_points + 46;
    }
    EXPECT_EQ(font.smpl.size(), 2u * next_points);
}

TEST(sf2, holds_one_drum_preset_of_a_zone_per_sample_and_note_it_plays)
{
    const built_kit built = kit_of("demo", {"kick", "snare", "hihat closed", "tom.wav", "claps\\clap"}, 301);
    const auto notes = zeverive::make_instruments(built.kit);
    const zeverive::sf2_layout layout = zeverive::sf2_instrument(built.kit, notes);
    ASSERT_EQ(layout.result, zeverive::sf2_result::fits);
    EXPECT_EQ(layout.samples, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
    const std::string file = streamed(built, layout);
    EXPECT_EQ(layout.file_bytes, file.size());
    const soundfont font = read_soundfont(file);
    EXPECT_EQ(font.bank, 128);
    EXPECT_EQ(font.preset, 0);
    EXPECT_EQ(font.bank_name, "demo");
    EXPECT_EQ(font.preset_name, "demo");
    expect_samples_where_their_headers_say(built, notes, layout, font);
    EXPECT_EQ(font.samples[2].name, "hihat closed");
    EXPECT_EQ(font.samples[3].name, "tom");
}

TEST(sf2, pads_names_of_every_length_to_even_sizes_and_folds_them_to_ascii)
{
    // Kit names of odd and even length, of bytes beyond ASCII, and of the
    // longest the format's 256 bytes hold.
    for (const std::string& name : std::vector<std::string>{"a", "ab", "abc", "Caf\xE9 \x93kit\x94", std::string(300, 'n')}) {
        const built_kit built = kit_of(name, {"Kick \"Big\" & <Loud> with a very long name", "\x01"}, 10);
        const zeverive::sf2_layout layout = zeverive::sf2_instrument(built.kit, zeverive::make_instruments(built.kit));
        ASSERT_EQ(layout.result, zeverive::sf2_result::fits);
        const soundfont font = read_soundfont(streamed(built, layout));
        EXPECT_EQ(font.bank_name, name.size() > 255 ? std::string(255, 'n')
                                   : name.find('\x93') != std::string::npos ? "Caf_ _kit_" : name);
        EXPECT_EQ(font.samples.at(0).name, "Kick \"Big\" & <Loud>");
        EXPECT_EQ(font.samples.at(1).name, "_");
    }
}

TEST(sf2, gives_no_zone_to_samples_without_a_note_and_cuts_only_named_hi_hats)
{
    // One hi-hat, two kicks on the kick's notes; the other eight kicks and
    // the first 73 fx take the 81 notes off the map, the rest none. The
    // first 128 are in the file, as the conversion streams them before the
    // kit's end tells which get a note.
    std::vector<std::string> names = {"open hat"};
    names.insert(names.end(), 10, "kick");
    for (int i = 0; i < 130; ++i)
        names.push_back("fx " + std::to_string(i));
    const built_kit built = kit_of("big", names, 4);
    const auto notes = zeverive::make_instruments(built.kit);
    const zeverive::sf2_layout layout = zeverive::sf2_instrument(built.kit, notes);
    ASSERT_EQ(layout.result, zeverive::sf2_result::fits);
    ASSERT_EQ(layout.samples.size(), 128u);
    EXPECT_EQ(layout.samples.back(), 127u);
    const soundfont font = read_soundfont(streamed(built, layout));
    expect_samples_where_their_headers_say(built, notes, layout, font);
    ASSERT_EQ(font.zones.size(), 84u);
    EXPECT_EQ(font.zones[0].low_key, 46);
    EXPECT_EQ(font.zones[2].low_key, 35);
    EXPECT_EQ(font.zones[83].low_key, 87) << "the last of the General MIDI 2 notes the kit leaves free";
    for (std::size_t z = 0; z < font.zones.size(); ++z)
        EXPECT_EQ(font.zones[z].exclusive_class, z == 0 ? 1 : 0) << "zone " << z << " on " << font.zones[z].low_key;
}

TEST(sf2, cuts_no_pad_off_on_a_hi_hats_note)
{
    // A pad kit's samples on 42, 44 and 46 are no hi-hats.
    std::vector<std::string> names;
    for (int i = 0; i < 130; ++i)
        names.push_back("pad " + std::to_string(i));
    const built_kit built = kit_of("pads", names, 4);
    const auto notes = zeverive::make_instruments(built.kit);
    const zeverive::sf2_layout layout = zeverive::sf2_instrument(built.kit, notes);
    ASSERT_EQ(layout.result, zeverive::sf2_result::fits);
    ASSERT_EQ(layout.samples.size(), 128u);
    EXPECT_EQ(layout.samples.back(), 127u);
    const soundfont font = read_soundfont(streamed(built, layout));
    expect_samples_where_their_headers_say(built, notes, layout, font);
    EXPECT_EQ(font.zones[6].low_key, 42);
    EXPECT_EQ(font.zones[10].low_key, 46);
    for (std::size_t z = 0; z < font.zones.size(); ++z)
        EXPECT_EQ(font.zones[z].exclusive_class, 0) << "zone " << z;
}

TEST(sf2, gives_velocity_layers_their_ranges_and_plays_only_the_first_round_robin)
{
    const built_kit built = kit_of("layered", {"Snare rr2 Soft", "Snare Soft", "Snare Hard", "Snare Hard rr2", "Tom"}, 64);
    const auto instruments = zeverive::make_instruments(built.kit);
    const zeverive::sf2_layout layout = zeverive::sf2_instrument(built.kit, instruments);
    ASSERT_EQ(layout.result, zeverive::sf2_result::fits);
    EXPECT_TRUE(layout.round_robins_left_out);
    const soundfont font = read_soundfont(streamed(built, layout));
    expect_samples_where_their_headers_say(built, instruments, layout, font);
    // The snare's first turns on 38 and on 40, which it fills; the tom on
    // each of the six tom notes.
    ASSERT_EQ(font.zones.size(), 4u + 6u);
    EXPECT_EQ(font.zones[0].sample, 1);
    EXPECT_EQ(font.zones[0].high_velocity, 63);
    EXPECT_EQ(font.zones[2].sample, 2);
    EXPECT_EQ(font.zones[2].low_velocity, 64);
    for (std::size_t z = 4; z < font.zones.size(); ++z)
        EXPECT_EQ(font.zones[z].sample, 4);
}

TEST(sf2, says_no_round_robin_was_left_out_where_there_is_none)
{
    const built_kit built = kit_of("plain", {"Snare Soft", "Snare Hard"}, 64);
    EXPECT_FALSE(zeverive::sf2_instrument(built.kit, zeverive::make_instruments(built.kit)).round_robins_left_out);
}

TEST(sf2, says_so_when_the_file_would_not_fit_a_riff_size)
{
    zeverive::instrument_kit kit{"huge", {{"kick", "kick.wav", 0xFFFFFFFEu}, {"snare", "snare.wav", 4}}};
    const zeverive::sf2_layout layout = zeverive::sf2_instrument(kit, zeverive::make_instruments(kit));
    EXPECT_EQ(layout.result, zeverive::sf2_result::too_large);
    EXPECT_GT(layout.file_bytes, 0xFFFFFFFFull);
    EXPECT_TRUE(layout.head.empty());
    EXPECT_TRUE(layout.tail.empty());
    EXPECT_TRUE(layout.samples.empty());
}

TEST(sf2, of_128_samples_of_the_longest_a_kit_holds_fits)
{
    zeverive::instrument_kit kit{"long", {}};
    for (int i = 0; i < 200; ++i)
        kit.samples.push_back({"fx " + std::to_string(i), "fx.wav", 20000000});
    const zeverive::sf2_layout layout = zeverive::sf2_instrument(kit, zeverive::make_instruments(kit));
    EXPECT_EQ(layout.result, zeverive::sf2_result::fits);
    EXPECT_EQ(layout.samples.size(), 128u);
    EXPECT_EQ(u32(layout.head, 4), layout.file_bytes - 8);
}

}  // namespace
