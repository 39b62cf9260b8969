#include "instrument/instrument.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using zeverive::note_source;

struct name_case {
    std::string name;
    int note;  // -1: the map knows nothing of the name
};

void PrintTo(const name_case& c, std::ostream* out)
{
    *out << "'" << c.name << "' -> " << c.note;
}

class named_notes : public testing::TestWithParam<name_case> {};

TEST_P(named_notes, follow_the_general_midi_drum_map)
{
    const std::optional<std::uint8_t> note = zeverive::named_note(GetParam().name);
    EXPECT_EQ(note ? int{*note} : -1, GetParam().note);
}

INSTANTIATE_TEST_SUITE_P(
    kicks_snares_and_claps, named_notes,
    testing::Values(name_case{"kick", 36}, name_case{"Kick", 36}, name_case{"KICK", 36},
                    name_case{"BD", 36}, name_case{"Bass Drum", 36}, name_case{"bassdrum", 36},
                    name_case{"KickDrum", 36}, name_case{"kik 1", 36}, name_case{"Kick 2", 35},
                    name_case{"bd02", 35}, name_case{"TR808 BD", 36}, name_case{"drums\\808\\kick", 36},
                    name_case{"Snare", 38}, name_case{"SD", 38}, name_case{"snaredrum", 38},
                    name_case{"snare 2", 40}, name_case{"Rimshot", 37}, name_case{"Side Stick", 37},
                    name_case{"snare rim", 37}, name_case{"RS", 37}, name_case{"Clap", 39},
                    name_case{"Handclap", 39}, name_case{"CP", 39}, name_case{"claps\\clap", 39}));

INSTANTIATE_TEST_SUITE_P(
    hi_hats, named_notes,
    testing::Values(name_case{"hihat closed", 42}, name_case{"Closed HH", 42}, name_case{"Hi-Hat", 42},
                    name_case{"hi hat", 42}, name_case{"HH", 42}, name_case{"CH", 42},
                    name_case{"chh", 42}, name_case{"HiHatOpen", 46}, name_case{"Open Hat", 46},
                    name_case{"OHH", 46}, name_case{"OH", 46}, name_case{"hh open", 46},
                    name_case{"hhopen", 46}, name_case{"HHOpen2", 46}, name_case{"Pedal HH", 44},
                    name_case{"Hi-Hat Foot", 44}, name_case{"phh", 44},
                    // Windows-1252 quotes are no letters: they part words.
                    name_case{"Hi\x93Hat\x94 open", 46}));

INSTANTIATE_TEST_SUITE_P(
    cymbals, named_notes,
    testing::Values(name_case{"Crash", 49}, name_case{"crash cymbal", 49}, name_case{"Crash 2", 57},
                    name_case{"Crash \xC3\x98 16\"", 49}, name_case{"CY", 49}, name_case{"cymbal 2", 57},
                    name_case{"Ride", 51}, name_case{"Ride 2", 59}, name_case{"Ride Bell", 53},
                    name_case{"ridebell", 53}, name_case{"Bell", 53}, name_case{"China", 52},
                    name_case{"Splash", 55}, name_case{"Cowbell", 56}, name_case{"cow bell", 56},
                    name_case{"CB", 56}));

INSTANTIATE_TEST_SUITE_P(
    toms, named_notes,
    testing::Values(name_case{"tom.wav", 47}, name_case{"Tom", 47}, name_case{"Tom 1", 50},
                    name_case{"Tom2", 48}, name_case{"tom 3", 47}, name_case{"tom 4", 45},
                    name_case{"tom 5", 43}, name_case{"tom 6", 41}, name_case{"Tom 1/2", 50},
                    name_case{"Hi Tom", 50}, name_case{"High Mid Tom", 48}, name_case{"Low Mid Tom", 47},
                    name_case{"Mid Tom", 47}, name_case{"Low Tom", 45}, name_case{"Floor Tom", 43},
                    name_case{"floortom", 43}, name_case{"Low Floor Tom", 41}, name_case{"Floor Tom 2", 41},
                    name_case{"HT", 50}, name_case{"MT", 47}, name_case{"LT", 45}, name_case{"FT", 43}));

INSTANTIATE_TEST_SUITE_P(
    percussion, named_notes,
    testing::Values(name_case{"Tambourine", 54}, name_case{"tamb", 54}, name_case{"Vibraslap", 58},
                    name_case{"Bongo Hi", 60}, name_case{"Bongo Lo", 61}, name_case{"Mute Conga", 62},
                    name_case{"Hi Conga", 63}, name_case{"  conga low  ", 64}, name_case{"LC", 64},
                    name_case{"Timbale", 65}, name_case{"timbales low", 66}, name_case{"Agogo", 67},
                    name_case{"agogo low", 68}, name_case{"Cabasa", 69}, name_case{"Shaker", 70},
                    name_case{"Maracas", 70}, name_case{"MA", 70}, name_case{"Whistle", 71},
                    name_case{"long whistle", 72}, name_case{"Guiro", 73}, name_case{"guiro long", 74},
                    name_case{"Claves", 75}, name_case{"CL", 75}, name_case{"Wood Block", 76},
                    name_case{"woodblock low", 77}, name_case{"Cuica", 78}, name_case{"open cuica", 79},
                    name_case{"mute triangle", 80}, name_case{"Triangle", 81}));

// Words of the map inside other words, short abbreviations glued to others,
// and names of no drum at all.
INSTANTIATE_TEST_SUITE_P(
    names_that_match_nothing, named_notes,
    testing::Values(name_case{"", -1}, name_case{"Vox", -1}, name_case{"Fx 1", -1},
                    name_case{"Sample 17", -1}, name_case{"custom", -1}, name_case{"tomato", -1},
                    name_case{"bottom", -1}, name_case{"atom", -1}, name_case{"hatchet", -1},
                    name_case{"rimini", -1}, name_case{"Ohio", -1}, name_case{"Mach 5", -1},
                    name_case{"bdsd", -1}, name_case{"Caf\xE9 Becken", -1}, name_case{"\x01\x02" "ctrl\x7F", -1},
                    name_case{"closed", -1}, name_case{"open", -1}, name_case{"floor", -1},
                    name_case{"drum", -1}, name_case{"12345", -1}));

std::vector<std::string> numbered(const std::string& prefix, std::size_t count)
{
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i)
        names.push_back(prefix + std::to_string(i + 1));
    return names;
}

void expect_distinct_notes(const std::vector<zeverive::note_assignment>& notes)
{
    std::set<int> seen;
    for (const auto& assignment : notes) {
        if (assignment.source != note_source::unmapped) {
            EXPECT_TRUE(seen.insert(assignment.note).second) << "note " << int{assignment.note} << " twice";
        }
    }
}

TEST(assign_notes, gives_the_demo_kit_its_named_notes)
{
    const auto notes = zeverive::assign_notes({"kick", "snare", "hihat closed", "tom.wav", "claps\\clap"});
    const int expected[] = {36, 38, 42, 47, 39};
    ASSERT_EQ(notes.size(), 5u);
    for (std::size_t i = 0; i < notes.size(); ++i) {
        EXPECT_EQ(notes[i].source, note_source::named);
        EXPECT_EQ(notes[i].note, expected[i]);
    }
}

TEST(assign_notes, gives_a_later_duplicate_the_lowest_free_note_after_every_named_one)
{
    // The second kick must not take 38 before the snare that comes later.
    const auto notes = zeverive::assign_notes({"kick", "kick", "Vox", "snare", "kick", "clap"});
    const std::pair<note_source, int> expected[] = {
        {note_source::named, 36}, {note_source::note_taken, 37}, {note_source::unnamed, 40},
        {note_source::named, 38}, {note_source::note_taken, 41}, {note_source::named, 39}};
    ASSERT_EQ(notes.size(), 6u);
    for (std::size_t i = 0; i < notes.size(); ++i) {
        EXPECT_EQ(notes[i].source, expected[i].first) << i;
        EXPECT_EQ(notes[i].note, expected[i].second) << i;
    }
}

TEST(assign_notes, gives_unknown_names_36_upward_then_35_downward)
{
    const auto notes = zeverive::assign_notes(numbered("fx ", 100));
    for (std::size_t i = 0; i < notes.size(); ++i) {
        EXPECT_EQ(notes[i].source, note_source::unnamed);
        EXPECT_EQ(notes[i].note, i < 92 ? 36 + i : 35 - (i - 92)) << i;
    }
}

TEST(assign_notes, maps_the_first_128_samples_to_every_note_and_leaves_the_rest)
{
    std::vector<std::string> names = numbered("fx ", 127);
    names.push_back("kick");
    names.push_back("snare");  // the 129th: named, but beyond the limit
    names.push_back("kick");
    const auto notes = zeverive::assign_notes(names);
    ASSERT_EQ(notes.size(), 130u);
    expect_distinct_notes(notes);
    for (std::size_t i = 0; i < 128; ++i)
        EXPECT_NE(notes[i].source, note_source::unmapped) << i;
    EXPECT_EQ(notes[127].source, note_source::named);
    EXPECT_EQ(notes[127].note, 36);
    EXPECT_EQ(notes[128].source, note_source::unmapped);
    EXPECT_EQ(notes[129].source, note_source::unmapped);
}

TEST(assign_notes, never_gives_a_note_twice_in_a_kit_of_one_name)
{
    const auto notes = zeverive::assign_notes(std::vector<std::string>(200, "snare"));
    expect_distinct_notes(notes);
    EXPECT_EQ(notes[0].note, 38);
    EXPECT_EQ(notes[1].note, 36);
    EXPECT_EQ(notes[127].source, note_source::note_taken);
    EXPECT_EQ(notes[128].source, note_source::unmapped);
}

TEST(assign_notes, of_no_samples_is_empty)
{
    EXPECT_TRUE(zeverive::assign_notes({}).empty());
}

TEST(note_map_manual, lists_every_general_midi_drum_note_the_map_gives)
{
    const std::string manual = zeverive::note_map_manual();
    EXPECT_EQ(manual.rfind(".SH \"NOTE MAP\"\n", 0), 0u);
    for (int note = 35; note <= 81; ++note) {
        const std::string entry = ".B " + std::to_string(note) + "\n" +
                                  std::string(zeverive::general_midi_name(static_cast<std::uint8_t>(note))) + ": ";
        EXPECT_NE(manual.find(entry), std::string::npos) << "note " << note;
    }
}

// An index keeps its meaning whatever zeros pad it.
TEST(named_note, reads_an_index_padded_with_zeros_as_its_number)
{
    for (const char* padded : {"kick 02", "kick 00002", "Kick_0002"}) {
        SCOPED_TRACE(padded);
        EXPECT_EQ(zeverive::named_note(padded), zeverive::named_note("kick 2"));
    }
    EXPECT_EQ(zeverive::named_note("snare 0002"), zeverive::named_note("snare 2"));
}

}  // namespace
