// The instrument model: which samples are one drum, in which order its
// layers stand, the notes it fills, and how a user's note map makes
// instruments of the samples its lines match.
#include "instrument/instrument.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

using zeverive::note_source;

zeverive::instrument_kit kit_of(const std::vector<std::string>& names, const std::vector<double>& loudness = {})
{
    zeverive::instrument_kit kit{"kit", {}};
    for (std::size_t i = 0; i < names.size(); ++i) {
        kit.samples.push_back({names[i], names[i] + ".wav", 100});
        if (i < loudness.size())
            kit.samples.back().loudness = loudness[i];
    }
    return kit;
}

// Where a sample stands: its instrument (numbered in kit order), its
// velocity layer and round robin from 1, and its microphone word.
struct place {
    std::size_t instrument;
    std::size_t layer;
    std::size_t turn;
    std::string microphone;

    bool operator==(const place&) const = default;
};

void PrintTo(const place& p, std::ostream* out)
{
    *out << "instrument " << p.instrument << " layer " << p.layer << " turn " << p.turn << " microphone '"
         << p.microphone << "'";
}

std::vector<place> places_of(const zeverive::kit_instruments& made, std::size_t samples)
{
    std::vector<place> places;
    for (std::size_t sample = 0; sample < samples; ++sample) {
        const zeverive::kit_instrument& instrument = made.instruments[made.of_sample[sample]];
        for (const zeverive::layer_member& member : instrument.members) {
            if (member.sample == sample)
                places.push_back({made.of_sample[sample], member.velocity_layer + 1, member.round_robin + 1,
                                  instrument.microphones[member.microphone]});
        }
    }
    return places;
}

struct layer_case {
    std::string label;
    std::vector<std::string> names;
    std::vector<place> places;  // one per name
    std::vector<double> loudness = {};
};

void PrintTo(const layer_case& c, std::ostream* out)
{
    *out << c.label;
}

class layer_groups : public testing::TestWithParam<layer_case> {};

TEST_P(layer_groups, make_one_instrument_of_the_samples_of_one_drum)
{
    const layer_case& c = GetParam();
    const zeverive::instrument_kit kit = kit_of(c.names, c.loudness);
    const zeverive::kit_instruments made = zeverive::make_instruments(kit);
    ASSERT_EQ(made.of_sample.size(), c.names.size());
    EXPECT_EQ(places_of(made, c.names.size()), c.places);
    // Every sample of an instrument plays on its note: no note twice.
    std::map<int, std::size_t> owner;
    for (std::size_t i = 0; i < made.instruments.size(); ++i) {
        if (zeverive::is_mapped(made.instruments[i].note)) {
            EXPECT_TRUE(owner.emplace(made.instruments[i].note.note, i).second);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    names, layer_groups,
    testing::Values(
        // Velocity words order the layers, whatever the kit's order.
        layer_case{"soft_med_hard", {"Snare Hard", "Snare Soft", "Snare Med"},
                   {{0, 3, 1, ""}, {0, 1, 1, ""}, {0, 2, 1, ""}}},
        layer_case{"light_heavy", {"Ride Heavy", "Ride Light"}, {{0, 2, 1, ""}, {0, 1, 1, ""}}},
        layer_case{"dynamics", {"Kick fff", "Kick pp", "Kick mf", "Kick p"},
                   {{0, 4, 1, ""}, {0, 1, 1, ""}, {0, 3, 1, ""}, {0, 2, 1, ""}}},
        layer_case{"v_numbers", {"Kick v3", "Kick_V1", "Kick v2", "Kick v4"},
                   {{0, 3, 1, ""}, {0, 1, 1, ""}, {0, 2, 1, ""}, {0, 4, 1, ""}}},
        layer_case{"velocities", {"Tom vel 127", "Tom vel 32", "Tom vel 64"},
                   {{0, 3, 1, ""}, {0, 1, 1, ""}, {0, 2, 1, ""}}},
        layer_case{"ghost_and_accent", {"Snare Accent", "Snare Ghost"}, {{0, 2, 1, ""}, {0, 1, 1, ""}}},
        // No word for one of them, or words of two families: by loudness.
        layer_case{"one_without_a_word", {"Snare Ghost", "Snare", "Snare Accent"},
                   {{0, 1, 1, ""}, {0, 3, 1, ""}, {0, 2, 1, ""}}, {0.1, 0.9, 0.5}},
        layer_case{"two_families", {"Crash v2", "Crash Soft"}, {{0, 1, 1, ""}, {0, 2, 1, ""}}, {0.2, 0.4}},
        layer_case{"same_rank", {"Crash p", "Crash Soft"}, {{0, 2, 1, ""}, {0, 1, 1, ""}}, {0.4, 0.2}},
        // Round robins take turns in their number's order.
        layer_case{"round_robins", {"Snare rr2", "Snare RR1", "Snare rr3"},
                   {{0, 1, 2, ""}, {0, 1, 1, ""}, {0, 1, 3, ""}}},
        layer_case{"takes_and_alt", {"Hat Take 2", "Hat Take 1", "Clap", "Clap Alt"},
                   {{0, 1, 2, ""}, {0, 1, 1, ""}, {1, 1, 1, ""}, {1, 1, 2, ""}}},
        // Microphones sound together.
        layer_case{"kick_microphones", {"Kick In", "Kick Out", "Kick Sub"},
                   {{0, 1, 1, "in"}, {0, 1, 1, "out"}, {0, 1, 1, "sub"}}},
        layer_case{"snare_microphones", {"Snare Top", "Snare Bot", "Snare Close"},
                   {{0, 1, 1, "top"}, {0, 1, 1, "bottom"}, {0, 1, 1, "close"}}},
        layer_case{"layers_of_microphones",
                   {"Snare Top Soft", "Snare Bottom Soft", "Snare Top Hard", "Snare Bottom Hard", "Snare Top Hard rr2"},
                   {{0, 1, 1, "top"}, {0, 1, 1, "bottom"}, {0, 2, 1, "top"}, {0, 2, 1, "bottom"}, {0, 2, 2, "top"}}},
        // Under a hat "close" means closed; "sub" only under a kick; numbers
        // alone never group; names of no drum never group; a name twice is
        // two drums.
        layer_case{"hat_close", {"HH Close", "HH"}, {{0, 1, 1, ""}, {1, 1, 1, ""}}},
        layer_case{"sub_bass", {"Sub Kick", "Kick"}, {{0, 1, 1, ""}, {1, 1, 1, ""}}},
        layer_case{"sub_under_a_snare", {"Snare Sub", "Snare"}, {{0, 1, 1, ""}, {1, 1, 1, ""}}},
        layer_case{"numbers", {"Kick 1", "Kick 2", "Tom 2 v1", "Tom 2 v2", "Tom 3 v1"},
                   {{0, 1, 1, ""}, {1, 1, 1, ""}, {2, 1, 1, ""}, {2, 2, 1, ""}, {3, 1, 1, ""}}},
        layer_case{"no_drum", {"FX Soft", "FX Hard"}, {{0, 1, 1, ""}, {1, 1, 1, ""}}},
        layer_case{"twice", {"Kick Soft", "Kick Hard", "Kick Soft"}, {{0, 1, 1, ""}, {0, 2, 1, ""}, {1, 1, 1, ""}}},
        layer_case{"bass_in_f", {"Bass F", "Bass"}, {{0, 1, 1, ""}, {1, 1, 1, ""}}}));

TEST(make_instruments, orders_layers_by_kit_order_where_neither_words_nor_loudness_tell)
{
    const zeverive::kit_instruments made = zeverive::make_instruments(kit_of({"Snare", "Snare Hard", "Snare Soft"}));
    EXPECT_EQ(places_of(made, 3), (std::vector<place>{{0, 1, 1, ""}, {0, 2, 1, ""}, {0, 3, 1, ""}}));
}

TEST(make_instruments, names_an_instrument_without_its_layer_words)
{
    const struct {
        std::vector<std::string> names;
        std::string name;
    } cases[] = {{{"Snare_Soft", "Snare_Hard"}, "Snare"},
                 {{"Kick v1", "Kick v2"}, "Kick"},
                 {{"Kick v9", "Kick v10"}, "Kick"},
                 {{"Snare Top rr1", "Snare Bottom rr1"}, "Snare"},
                 {{"Soft Tom 2", "Hard Tom 2"}, "Tom 2"},
                 {{"HiHat rr1", "HiHat rr2"}, "HiHat"},
                 {{"Kick Soft"}, "Kick Soft"}};
    for (const auto& c : cases) {
        const zeverive::kit_instruments made = zeverive::make_instruments(kit_of(c.names));
        ASSERT_EQ(made.instruments.size(), 1u) << c.name;
        EXPECT_EQ(made.instruments[0].name, c.name);
    }
}

TEST(loudness_needed, asks_only_for_the_layers_whose_words_give_no_order)
{
    zeverive::instrument_kit kit =
        kit_of({"Snare Ghost", "Snare", "Snare Accent", "Kick Soft", "Kick Hard", "Tom", "Ride v1", "Ride Soft"});
    const std::vector<bool> needed = {true, true, true, false, false, false, true, true};
    EXPECT_EQ(zeverive::make_instruments(kit).loudness_needed, needed);
    // The run makes the instruments again once it has measured them: the
    // same samples ask, whatever their loudness.
    for (std::size_t i = 0; i < kit.samples.size(); ++i)
        kit.samples[i].loudness = 1000.0 - static_cast<double>(i);
    EXPECT_EQ(zeverive::make_instruments(kit).loudness_needed, needed);
    // Under a user's line that gives one note, samples of no layer group
    // stand in kit order: nothing to measure.
    const zeverive::note_map map = {{38, "Snare*", 1}};
    EXPECT_EQ(zeverive::make_instruments(kit_of({"Snare Ghost", "Snare Rim"}), map).loudness_needed,
              (std::vector<bool>{false, false}));
}

TEST(loudness_of, is_the_root_mean_square_of_the_values)
{
    const unsigned char data[] = {0x00, 0x40, 0x00, 0xC0, 0x00, 0x40, 0x00, 0xC0};  // 16384, -16384, ...
    EXPECT_DOUBLE_EQ(zeverive::loudness_of(data, sizeof data), 16384.0);
    const unsigned char steps[] = {3, 0, 4, 0};
    EXPECT_DOUBLE_EQ(zeverive::loudness_of(steps, sizeof steps), std::sqrt(12.5));
    EXPECT_DOUBLE_EQ(zeverive::loudness_of(steps, 1), 0.0);
}

TEST(layer_velocities, share_0_to_127_evenly_and_without_a_gap)
{
    for (std::size_t layers = 1; layers <= 16; ++layers) {
        unsigned next = 0;
        for (std::size_t layer = 0; layer < layers; ++layer) {
            const zeverive::velocity_range range = zeverive::layer_velocities(layer, layers);
            EXPECT_EQ(range.low, next) << layer << " of " << layers;
            const unsigned width = range.high - range.low + 1u;
            EXPECT_TRUE(width == 128 / layers || width == 128 / layers + 1) << layer << " of " << layers;
            next = range.high + 1u;
        }
        EXPECT_EQ(next, 128u) << layers;
    }
    EXPECT_EQ(zeverive::layer_velocities(1, 3).low, 42);
    EXPECT_EQ(zeverive::layer_velocities(1, 3).high, 84);
}

TEST(sample_note_text, says_each_samples_layer_turn_and_microphone)
{
    const zeverive::kit_instruments made = zeverive::make_instruments(
        kit_of({"Snare Soft", "Snare Med", "Snare Hard", "HH rr1", "HH rr2", "Kick In", "Kick Out", "Vox"}));
    EXPECT_EQ(zeverive::sample_note_text(made, 1), "38 Acoustic Snare, layer 2 of 3");
    EXPECT_EQ(zeverive::sample_note_text(made, 4), "42 Closed Hi-Hat, round robin 2 of 2");
    EXPECT_EQ(zeverive::sample_note_text(made, 6), "36 Bass Drum 1, microphone out");
    EXPECT_EQ(zeverive::sample_note_text(made, 7), "88");
}

// ---- fills -----------------------------------------------------------------------

struct fill_case {
    std::string label;
    std::vector<std::string> names;
    std::vector<std::vector<int>> fills;  // per instrument
};

void PrintTo(const fill_case& c, std::ostream* out)
{
    *out << c.label;
}

class fills : public testing::TestWithParam<fill_case> {};

TEST_P(fills, play_the_nearest_instrument_of_the_kind_on_the_notes_no_instrument_has)
{
    const zeverive::kit_instruments made = zeverive::make_instruments(kit_of(GetParam().names));
    std::vector<std::vector<int>> found;
    for (const zeverive::kit_instrument& instrument : made.instruments)
        found.emplace_back(instrument.fills.begin(), instrument.fills.end());
    EXPECT_EQ(found, GetParam().fills);
}

INSTANTIATE_TEST_SUITE_P(
    kits, fills,
    testing::Values(
        // Three toms on 45, 47 and 50: 41 and 43 play the 45 tom, 48 the 47
        // one (the nearer); a tie goes to the lower.
        fill_case{"three_toms", {"Tom 4", "Tom 3", "Tom 1"}, {{41, 43}, {48}, {}}},
        fill_case{"tie_to_the_lower", {"Tom 5", "Tom 3"}, {{41, 45}, {48, 50}}},
        fill_case{"pairs", {"Kick", "Snare", "Crash", "Ride", "Maracas"}, {{35}, {40}, {57}, {59}, {82}}},
        fill_case{"shaker_fills_maracas", {"Shaker"}, {{70}}},
        fill_case{"pairs_held", {"Kick 1", "Kick 2", "Ride", "Ride"}, {{}, {}, {}, {}}},
        // Hats, and the notes that mean different sounds, never fill.
        fill_case{"no_fill", {"HH", "Cuica", "Triangle", "Low Conga", "Bongo", "Ride Bell", "Cowbell"},
                  {{}, {}, {}, {}, {}, {}, {}}},
        // Off the map, a tom is no tom of the map: it fills nothing.
        fill_case{"off_the_map", {"Tom 1", "Tom 1", "Tom 1", "Tom 1", "Tom 1", "Tom 1", "Tom 1"},
                  {{}, {}, {}, {}, {}, {}, {}}},
        fill_case{"pads", {"Pad 1", "Pad 2", "Pad 3"}, {{}, {}, {}}}));

// ---- the user's note map -----------------------------------------------------

TEST(make_instruments, lets_the_first_line_of_a_note_give_it_to_every_sample_it_matches)
{
    // Line order decides: "36 *Kick*" gives 36 to both kicks, though the
    // second line, of the same note, matches the first of them too; the
    // later line of 36 gives nothing, and its sample goes to the table.
    const zeverive::instrument_kit kit = kit_of({"Kick A", "Boom Kick", "Snare Soft", "Snare Hard", "Rim", "Boom"});
    const zeverive::note_map map = {{36, "*Kick*", 1}, {38, "Snare*", 2}, {38, "Rim", 3}, {36, "Boom", 4},
                                    {61, "CPP", 5}};
    const zeverive::kit_instruments made = zeverive::make_instruments(kit, map);
    // The kicks are no layer group: velocity layers in kit order. The
    // snares are: their own order.
    EXPECT_EQ(places_of(made, 6), (std::vector<place>{{0, 1, 1, ""},
                                                      {0, 2, 1, ""},
                                                      {1, 1, 1, ""},
                                                      {1, 2, 1, ""},
                                                      {2, 1, 1, ""},
                                                      {3, 1, 1, ""}}));
    EXPECT_EQ(made.instruments[0].note.source, note_source::chosen);
    EXPECT_EQ(made.instruments[0].note.note, 36);
    EXPECT_EQ(made.instruments[1].note.note, 38);
    EXPECT_EQ(made.instruments[2].note.note, 37) << "the table's side stick";
    EXPECT_EQ(made.instruments[3].note.source, note_source::off_map);
    ASSERT_EQ(made.notices.size(), 3u);
    EXPECT_EQ(made.notices[0].line, 2u);
    EXPECT_EQ(made.notices[0].sample, std::optional<std::size_t>(4));
    EXPECT_EQ(made.notices[1].line, 3u);
    EXPECT_EQ(made.notices[1].sample, std::optional<std::size_t>(5));
    EXPECT_EQ(made.notices[2].line, 4u);
    EXPECT_FALSE(made.notices[2].sample.has_value());
}

TEST(make_instruments, keeps_the_layers_microphones_and_turns_of_a_group_a_line_matches)
{
    const zeverive::instrument_kit kit =
        kit_of({"Snare Top rr1", "Snare Bottom rr1", "Snare Top rr2", "Snare Bottom rr2", "Brush"});
    const zeverive::note_map map = {{40, "*", 1}};
    const zeverive::kit_instruments made = zeverive::make_instruments(kit, map);
    ASSERT_EQ(made.instruments.size(), 1u);
    EXPECT_EQ(places_of(made, 5), (std::vector<place>{{0, 1, 1, "top"},
                                                      {0, 1, 1, "bottom"},
                                                      {0, 1, 2, "top"},
                                                      {0, 1, 2, "bottom"},
                                                      {0, 2, 1, ""}}));
    EXPECT_TRUE(made.notices.empty());
}

// ---- reading a note map file --------------------------------------------------

// A literal's bytes, NULs and all, without the one that ends it.
template <std::size_t size>
std::string bytes_of(const char (&literal)[size])
{
    return std::string(literal, size - 1);
}

TEST(note_map_text, reads_a_file_in_its_byte_order_marks_encoding)
{
    const struct {
        std::string bytes;
        std::string text;
    } cases[] = {
        {"36 Kick\n", "36 Kick\n"},
        {"\xEF\xBB\xBF" "36 Kick\r\n", "36 Kick\r\n"},
        {bytes_of("\xFF\xFE" "3\0" "6\0 \0K\0\xE9\0\n\0"), "36 K\xC3\xA9\n"},
        {bytes_of("\xFE\xFF\0" "3\0" "6\0 \0K\0\xE9\0\n"), "36 K\xC3\xA9\n"},
        // A pair of surrogates is one character; a lone one, or an odd byte
        // at the end, is none.
        {bytes_of("\xFF\xFE\x3D\xD8\x41\xDD\x3D\xD8"), "\xF0\x9F\x95\x81\xEF\xBF\xBD"},
        {bytes_of("\xFF\xFE" "A\0" "B"), "A\xEF\xBF\xBD"},
        // Without a mark: UTF-8 when the whole file is, else every byte
        // Windows-1252, as the kits' names are read.
        {"36 Caf\xC3\xA9\n", "36 Caf\xC3\xA9\n"},
        {"36 Caf\xE9\n", "36 Caf\xC3\xA9\n"},
        {"\xC3\xA9 \xE9", "\xC3\x83\xC2\xA9 \xC3\xA9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zeverive::note_map_text(c.bytes, zeverive::code_page::utf8), c.text) << testing::PrintToString(c.bytes);
}

TEST(note_map_text, makes_a_notepad_and_a_powershell_map_readable)
{
    const std::string notepad = "\xEF\xBB\xBF" "38 Snare*\r\n";
    const std::string powershell = bytes_of("\xFF\xFE" "3\0" "8\0 \0S\0n\0a\0r\0e\0*\0\r\0\n\0");
    for (const std::string& bytes : {notepad, powershell}) {
        const zeverive::parsed_note_map parsed = zeverive::parse_note_map(zeverive::note_map_text(bytes, zeverive::code_page::utf8));
        ASSERT_EQ(parsed.result, zeverive::note_map_result::read) << testing::PrintToString(bytes);
        ASSERT_EQ(parsed.lines.size(), 1u);
        EXPECT_EQ(parsed.lines[0].note, 38);
        EXPECT_EQ(parsed.lines[0].pattern, "Snare*");
        EXPECT_EQ(parsed.lines[0].number, 1u);
    }
}

}  // namespace
