/*
 * Checks how sample names get their MIDI notes. Tables test named_note one name at a time; the
 * whole-kit tests then run assign_notes, where a sample's note also depends on the rest of the
 * kit, since named notes, second notes of a kind, pads and notes off the map all come from the
 * same 128. The later tests read a user's map with parse_note_map, match its patterns through
 * chosen_note, and let the chosen notes compete with the table's, as requests to assign_notes or
 * through make_instruments.
 */
#include "instrument/instrument.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using zeverive::note_source;

// One name looked up on its own, with no kit around it. Here -1 can stand for no note because MIDI
// notes run from 0 to 127.
struct name_case {
    std::string name;
    int note;  // -1: the map knows nothing of the name
};

// Found by GoogleTest through the argument's namespace. The quotes make blanks at either end of a
// name visible, as in '  conga low  '.
void PrintTo(const name_case& c, std::ostream* out)
{
    *out << "'" << c.name << "' -> " << c.note;
}

// Empty, since the parameter carries all a test needs; the class only gives the tables below one
// name to be instantiated under.
class named_notes : public testing::TestWithParam<name_case> {};

TEST_P(named_notes, follow_the_general_midi_drum_map)
{
    // The note comes as a uint8_t, which cannot hold -1. Widening it with int{*note} makes both
    // arms int, so a missing note compares as -1 and a failure prints a number, not a character.
    const std::optional<std::uint8_t> note = zeverive::named_note(GetParam().name);
    EXPECT_EQ(note ? int{*note} : -1, GetParam().note);
}

// The pad names of drum machines (TR-808, TR-909, TR-707, Linn, MPC
// libraries) and the abbreviations of sample packs.
INSTANTIATE_TEST_SUITE_P(
    drum_machines_and_sample_libraries, named_notes,
    testing::Values(name_case{"BD", 36}, name_case{"KD", 36}, name_case{"KK", 36}, name_case{"SD", 38},
                    name_case{"SN", 38}, name_case{"CH", 42}, name_case{"OH", 46}, name_case{"PH", 44},
                    name_case{"HHC", 42}, name_case{"HHO", 46}, name_case{"HHP", 44}, name_case{"CP", 39},
                    name_case{"RS", 37}, name_case{"CB", 56}, name_case{"CY", 49}, name_case{"CR", 49},
                    name_case{"RD", 51}, name_case{"LT", 45}, name_case{"MT", 47}, name_case{"HT", 50},
                    name_case{"FT", 43}, name_case{"LC", 64}, name_case{"MC", 63}, name_case{"HC", 63},
                    name_case{"MA", 70}, name_case{"CL", 75}, name_case{"TB", 54}, name_case{"SH", 82},
                    name_case{"WB", 76}, name_case{"BD909", 36}, name_case{"SN_808", 38},
                    name_case{"TR808 BD", 36}, name_case{"TR-909 Clap", 39}, name_case{"707 Tamb", 54},
                    name_case{"606 OH", 46}, name_case{"808 CL", 75}, name_case{"Kick_02", 36},
                    name_case{"SD-Brush", 38}, name_case{"HiHat Op", 46}, name_case{"Hat Cl", 42},
                    name_case{"Tom Fl", 43}, name_case{"Tom Lo", 45}, name_case{"Tom Hi", 50},
                    name_case{"Conga Hi", 63}, name_case{"Conga Lo", 64}, name_case{"HH Op 2", 46},
                    name_case{"OHH", 46}, name_case{"chh", 42}, name_case{"phh", 44}, name_case{"drums\\808\\kick", 36},
                    name_case{"claps\\clap", 39}, name_case{"KICK", 36}, name_case{"kik 1", 36},
                    name_case{"Kick 2", 36}, name_case{"bd02", 36}, name_case{"SNARE02", 38}));

// A bare tom number counts down from the highest drum: Tom 1 is 50, then 48, 47, 45, 43, and 41
// for Tom 6. A number with an inch mark is a size and leaves the plain tom's 47, so Tom 12" is not
// a twelfth tom. Words may be glued or swapped: HiHatOpen, Open Hat and hh open all give 46.
INSTANTIATE_TEST_SUITE_P(
    acoustic_kits, named_notes,
    testing::Values(name_case{"kick", 36}, name_case{"Bass Drum", 36}, name_case{"bassdrum", 36},
                    name_case{"KickDrum", 36}, name_case{"Acoustic Kick", 36}, name_case{"Snare", 38},
                    name_case{"snaredrum", 38}, name_case{"Brush Snare", 38}, name_case{"snare 2", 38},
                    name_case{"Rimshot", 37}, name_case{"Side Stick", 37}, name_case{"Snare Rim", 37},
                    name_case{"Stick", 37}, name_case{"Clap", 39}, name_case{"Handclap", 39},
                    name_case{"hihat closed", 42}, name_case{"Closed HH", 42}, name_case{"Hi-Hat", 42},
                    name_case{"hi hat", 42}, name_case{"HH", 42}, name_case{"HiHatOpen", 46},
                    name_case{"Open Hat", 46}, name_case{"hh open", 46}, name_case{"hhopen", 46},
                    name_case{"HHOpen2", 46}, name_case{"Pedal HH", 44}, name_case{"Hi-Hat Foot", 44},
                    name_case{"Hat Chick", 44}, name_case{"Hat Semi-Open", 88}, name_case{"HH Half Open", 88},
                    // Windows-1252 quotes are no letters: they part words.
                    name_case{"Hi\x93Hat\x94 open", 46}, name_case{"Crash", 49}, name_case{"crash cymbal", 49},
                    name_case{"Crash 2", 49}, name_case{"Crash 18\"", 49}, name_case{"Crash \xC3\x98 16\"", 49},
                    name_case{"cymbal 2", 49}, name_case{"Ride", 51}, name_case{"Ride 2", 51},
                    name_case{"Ride Bell", 53}, name_case{"ridebell", 53}, name_case{"Bell", 53},
                    name_case{"China", 52}, name_case{"Splash", 55}, name_case{"Cowbell", 56},
                    name_case{"cow bell", 56}, name_case{"tom.wav", 47}, name_case{"Tom", 47},
                    name_case{"Tom 1", 50}, name_case{"Tom2", 48}, name_case{"tom 3", 47}, name_case{"tom 4", 45},
                    name_case{"tom 5", 43}, name_case{"tom 6", 41}, name_case{"Tom 1/2", 50},
                    name_case{"Tom 8\"", 47}, name_case{"Tom 12\"", 47}, name_case{"Rack Tom 1", 50},
                    name_case{"Hi Tom", 50}, name_case{"High Mid Tom", 48}, name_case{"Low Mid Tom", 47},
                    name_case{"Mid Tom", 47}, name_case{"Low Tom", 45}, name_case{"Floor Tom", 43},
                    name_case{"floortom", 43}, name_case{"Low Floor Tom", 41}, name_case{"Floor Tom 2", 41}));

// Where a kind has two notes, a name without high or low still gets a fixed one: Agogo 67, Timbale
// 65, Wood Block 76. It is not the same end for each kind: Cuica takes 78, the lower of its two,
// and Triangle 81, the upper. Blanks around a name do not count. Shaker's 82 lies just above 81,
// the last note of the first General MIDI map.
INSTANTIATE_TEST_SUITE_P(
    percussion, named_notes,
    testing::Values(name_case{"Tambourine", 54}, name_case{"tamb", 54}, name_case{"Vibraslap", 58},
                    name_case{"Bongo Hi", 60}, name_case{"Bongo Lo", 61}, name_case{"Mute Conga", 62},
                    name_case{"Hi Conga", 63}, name_case{"  conga low  ", 64}, name_case{"Timbale", 65},
                    name_case{"timbales low", 66}, name_case{"Agogo", 67}, name_case{"agogo low", 68},
                    name_case{"Cabasa", 69}, name_case{"Shaker", 82}, name_case{"Maracas", 70},
                    name_case{"Whistle", 71}, name_case{"long whistle", 72}, name_case{"Guiro", 73},
                    name_case{"guiro long", 74}, name_case{"Claves", 75}, name_case{"Wood Block", 76},
                    name_case{"woodblock low", 77}, name_case{"Wood Block Lo", 77}, name_case{"Cuica", 78},
                    name_case{"open cuica", 79}, name_case{"mute triangle", 80}, name_case{"Triangle", 81}));

// The languages old kits came in, in Windows-1252 (as the kits of their
// time stored them) and in UTF-8.
INSTANTIATE_TEST_SUITE_P(
    german_french_spanish_italian, named_notes,
    testing::Values(
        // German
        name_case{"Grosse Trommel", 36}, name_case{"Gro\xDF" "e Trommel", 36}, name_case{"Basstrommel", 36},
        name_case{"Kleine Trommel", 38}, name_case{"Becken \xC2\xBD", 49}, name_case{"Becken 2", 49},
        name_case{"Caf\xE9 Becken", 49}, name_case{"Ride-Becken", 51}, name_case{"China-Becken", 52},
        name_case{"Hi-Hat offen", 46}, name_case{"Hi-Hat geschlossen", 42}, name_case{"Hi-Hat Fu\xC3\x9F", 44},
        name_case{"Tom hoch", 50}, name_case{"Tom mittel", 47}, name_case{"Tom tief", 45},
        name_case{"Standtom", 43}, name_case{"Kuhglocke", 56}, name_case{"Schellenkranz", 54},
        name_case{"H\xE4ndeklatschen", 39}, name_case{"Randschlag", 37}, name_case{"Triangel", 81},
        name_case{"Holzblock", 76}, name_case{"Rassel", 70},
        // French
        name_case{"Grosse caisse", 36}, name_case{"Caisse claire", 38}, name_case{"Charleston ferm\xE9", 42},
        name_case{"Charleston ouvert", 46}, name_case{"Charleston p\xC3\xA9" "dale", 44},
        name_case{"Tom aigu", 50}, name_case{"Tom m\xE9" "dium", 47}, name_case{"Tom basse", 43},
        name_case{"Cymbale crash", 49}, name_case{"Cymbale ride", 51}, name_case{"Cymbale chinoise", 52},
        name_case{"Tambourin", 54}, name_case{"Cloche", 53}, name_case{"Coup de cercle", 37},
        // Spanish
        name_case{"Bombo", 36}, name_case{"Caja", 38}, name_case{"Caja aro", 37}, name_case{"Redoblante", 38},
        name_case{"Charles cerrado", 42}, name_case{"Charles abierto", 46}, name_case{"Charles pie", 44},
        name_case{"Tom alto", 50}, name_case{"Tom medio", 47}, name_case{"Tom de piso", 43},
        name_case{"Platillo crash", 49}, name_case{"Plato ride", 51}, name_case{"Cencerro", 56},
        name_case{"Pandereta", 54}, name_case{"Palmas", 39}, name_case{"G\xFCiro", 73},
        name_case{"Tri\xC3\xA1ngulo", 81},
        // Italian
        name_case{"Cassa", 36}, name_case{"Gran cassa", 36}, name_case{"Rullante", 38}, name_case{"Cerchio", 37},
        name_case{"Charleston chiuso", 42}, name_case{"Charleston aperto", 46},
        name_case{"Charleston pedale", 44}, name_case{"Tom acuto", 50}, name_case{"Tom basso", 45},
        name_case{"Timpano", 43}, name_case{"Piatto crash", 49}, name_case{"Piatto ride", 51},
        name_case{"Campanaccio", 56}, name_case{"Tamburello", 54}, name_case{"Battimani", 39},
        name_case{"Triangolo", 81}, name_case{"Legnetti", 75}));

// Dutch, Portuguese and Swedish, as the table takes German, French, Spanish
// and Italian; in Windows-1252 and in UTF-8.
INSTANTIATE_TEST_SUITE_P(
    dutch_portuguese_swedish, named_notes,
    testing::Values(
        // Dutch
        name_case{"Basdrum", 36}, name_case{"Grote trom", 36}, name_case{"Bastrom", 36}, name_case{"Snaredrum", 38},
        name_case{"Kleine trom", 38}, name_case{"Rand", 37}, name_case{"Handklap", 39}, name_case{"Hi-hat dicht", 42},
        name_case{"Hi-hat gesloten", 42}, name_case{"Hi-hat open", 46}, name_case{"Hi-hat voet", 44},
        name_case{"Hoge tom", 50}, name_case{"Lage tom", 45}, name_case{"Middentom", 47}, name_case{"Vloertom", 43},
        name_case{"Crashbekken", 49}, name_case{"Ridebekken", 51}, name_case{"Chinabekken", 52},
        name_case{"Koebel", 56}, name_case{"Tamboerijn", 54}, name_case{"Houtblok", 76},
        // Portuguese
        name_case{"Bumbo", 36}, name_case{"Caixa", 38}, name_case{"Caixa aro", 37}, name_case{"Chimbal fechado", 42},
        name_case{"Chimbal aberto", 46}, name_case{"Chimbal pedal", 44}, name_case{"Chimbal p\xE9", 44},
        name_case{"Tom agudo", 50}, name_case{"Tom m\xC3\xA9" "dio", 47}, name_case{"Tom grave", 45},
        name_case{"Tom de ch\xE3o", 43}, name_case{"Prato de ataque", 49}, name_case{"Prato de condu\xE7\xE3o", 51},
        name_case{"Prato china", 52}, name_case{"Pandeiro", 54}, name_case{"Palmas", 39}, name_case{"Apito", 71},
        name_case{"Reco-reco", 73}, name_case{"Agog\xF4", 67}, name_case{"Cu\xED" "ca", 78}, name_case{"Ganz\xE1", 82},
        name_case{"Tri\xE2ngulo", 81},
        // Swedish
        name_case{"Baskagge", 36}, name_case{"Bastrumma", 36}, name_case{"Virveltrumma", 38},
        name_case{"Virvel kant", 37}, name_case{"Hihat st\xE4ngd", 42}, name_case{"Hihat \xC3\xB6ppen", 46},
        name_case{"Hihat pedal", 44}, name_case{"Hihat fot", 44}, name_case{"Golvpuka", 43},
        name_case{"Puka h\xF6g", 50}, name_case{"Puka l\xE5g", 45}, name_case{"Puka mellan", 47},
        name_case{"Crashcymbal", 49}, name_case{"Ridecymbal", 51}, name_case{"Kosk\xE4lla", 56},
        name_case{"Tamburin", 54}, name_case{"Handklapp", 39}));

// The percussion of Latin and Brazilian kits, and the sounds General MIDI 2
// adds below and above the map (27 to 34, 82 to 87).
INSTANTIATE_TEST_SUITE_P(
    percussion_and_general_midi_2, named_notes,
    testing::Values(name_case{"Tumba", 64}, name_case{"Tumba Open", 64}, name_case{"Quinto", 63},
                    name_case{"Conga Open", 63}, name_case{"Conga Mute", 62}, name_case{"Conga Slap", -1},
                    name_case{"Bongo Macho", 60}, name_case{"Bongo Hembra", 61}, name_case{"Surdo", 87},
                    name_case{"Surdo Mute", 86}, name_case{"Caj\xF3n", -1}, name_case{"Cajon Bass", -1},
                    name_case{"Bell Tree", 84}, name_case{"Belltree", 84}, name_case{"Jingle Bell", 83},
                    name_case{"Sleigh Bells", 83}, name_case{"Castanets", 85}, name_case{"Casta\xF1uelas", 85},
                    name_case{"High Q", 27}, name_case{"Slap", 28}, name_case{"Scratch Push", 29},
                    name_case{"Scratch Pull", 30}, name_case{"Sticks", 31}, name_case{"Square Click", 32},
                    name_case{"Metronome", 33}, name_case{"Click", 33}, name_case{"Metronome Bell", 34}));

// Names a musician's kits read wrong before: overheads and rooms on a drum's
// note, bells that are no ride's, basses that are tones, hats and toms of
// the languages that went off the map; and the inch mark, a size.
INSTANTIATE_TEST_SUITE_P(
    names_once_read_wrong, named_notes,
    testing::Values(name_case{"OH L", -1}, name_case{"OH R", -1}, name_case{"OH Left", -1},
                    name_case{"Overhead", -1}, name_case{"Overheads R", -1}, name_case{"Room", -1},
                    name_case{"Room L", -1}, name_case{"Amb", -1}, name_case{"OH", 46}, name_case{"OH 2", 46},
                    name_case{"Cloche de vache", 56}, name_case{"Bass C2", -1}, name_case{"Sub Bass", -1},
                    name_case{"Bass Synth", -1}, name_case{"808 Bass", -1}, name_case{"Bassline", -1},
                    name_case{"Bass F#1", -1}, name_case{"Bass", 36}, name_case{"808 Bass Drum", 36},
                    name_case{"TR808 BD", 36}, name_case{"Kick Sub", 36}, name_case{"Hat Loose", 88},
                    name_case{"Hi-Hat halboffen", 88}, name_case{"H\xE4ngetom", 47}, name_case{"Tom 6'", 47},
                    name_case{"Tom 6", 41}, name_case{"Kick Room", 36}));

// Words of the map inside other words, short abbreviations glued to others,
// and names of no drum at all.
INSTANTIATE_TEST_SUITE_P(
    names_that_match_nothing, named_notes,
    testing::Values(name_case{"", -1}, name_case{"Vox", -1}, name_case{"FX 1", -1}, name_case{"Perc 7", -1},
                    name_case{"Sample 17", -1}, name_case{"custom", -1}, name_case{"tomato", -1},
                    name_case{"bottom", -1}, name_case{"atom", -1}, name_case{"hatchet", -1},
                    name_case{"rimini", -1}, name_case{"Ohio", -1}, name_case{"Mach 5", -1},
                    name_case{"bdsd", -1}, name_case{"\x01\x02" "ctrl\x7F", -1}, name_case{"closed", -1},
                    name_case{"open", -1}, name_case{"floor", -1}, name_case{"Op", -1}, name_case{"drum", -1},
                    name_case{"Trommel", -1}, name_case{"Caisse", -1}, name_case{"12345", -1},
                    name_case{"Pad 1", -1}));

// The parts a General MIDI drum track plays on each note, as a musician
// groups them: a sample of one kind may stand in for another of its kind.
const std::map<int, std::string>& general_midi_kinds()
{
    // Built once, on the first call, and handed out by reference, so callers can keep iterators
    // into it. It covers 35 to 81 without a gap; a note outside finds no entry, which the
    // whole-kit test takes as a note with no part to play. The three hats are three kinds, since
    // one must not stand in for another.
    static const std::map<int, std::string> kinds = {
        {35, "kick"}, {36, "kick"}, {37, "side stick"}, {38, "snare"}, {39, "clap"}, {40, "snare"},
        {41, "tom"}, {42, "closed hat"}, {43, "tom"}, {44, "pedal hat"}, {45, "tom"}, {46, "open hat"},
        {47, "tom"}, {48, "tom"}, {49, "crash"}, {50, "tom"}, {51, "ride"}, {52, "china"},
        {53, "ride bell"}, {54, "tambourine"}, {55, "splash"}, {56, "cowbell"}, {57, "crash"},
        {58, "vibraslap"}, {59, "ride"}, {60, "bongo"}, {61, "bongo"}, {62, "conga"}, {63, "conga"},
        {64, "conga"}, {65, "timbale"}, {66, "timbale"}, {67, "agogo"}, {68, "agogo"}, {69, "cabasa"},
        {70, "maracas"}, {71, "whistle"}, {72, "whistle"}, {73, "guiro"}, {74, "guiro"}, {75, "claves"},
        {76, "wood block"}, {77, "wood block"}, {78, "cuica"}, {79, "cuica"}, {80, "triangle"},
        {81, "triangle"}};
    return kinds;
}

// The kind is written by hand and not taken from the code under test, so a wrong note in the table
// shows up as a kind that does not fit. It counts only where the note lies on the map: Campanaccio
// is a cowbell on 88, and nothing compares the two.
struct kit_sample {
    std::string name;
    std::string kind;  // what it is, as a musician hears it; "" for no drum
    int note;          // the note it must get
};

// The order of the samples is part of the case: the same name gets another note later in the list.
// In "library", Kick_01, Kick_02 and Kick_03 get 36, 35 and 88.
struct kit_case {
    std::string label;
    std::vector<kit_sample> samples;
};

// Prints the label alone, since a whole kit would bury the message; the failing sample is named by
// the checks themselves.
void PrintTo(const kit_case& c, std::ostream* out)
{
    *out << c.label;
}

class whole_kits : public testing::TestWithParam<kit_case> {};

// The rule on whole kits: on every note of the map, a sample of the kind
// that note's part plays, or none; nothing else sounds in a General MIDI
// groove.
TEST_P(whole_kits, play_on_each_note_of_the_map_only_a_sample_meant_for_it)
{
    // The names go in together, in kit order. assign_notes has to see the later ones before it can
    // settle the earlier: in "overheads", OH L stands first but gets 89, because Hat Semi-Open,
    // three places on, has 88 by its name.
    std::vector<std::string> names;
    for (const kit_sample& sample : GetParam().samples)
        names.push_back(sample.name);
    const auto notes = zeverive::assign_notes(names);
    // Fatal on purpose of the loop below, which indexes the samples by the position of each note.
    ASSERT_EQ(notes.size(), names.size());
    std::set<int> seen;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const kit_sample& sample = GetParam().samples[i];
        const int note = notes[i].note;
        // insert returns false in .second for a note already there. Each sample of these kits is
        // expected to get a note, so the check needs no look at the source; a kit with samples
        // left without one would need it, as in the test of 200 snares.
        EXPECT_TRUE(seen.insert(note).second) << "note " << note << " twice";
        EXPECT_EQ(note, sample.note) << "'" << sample.name << "'";
        const auto kind = general_midi_kinds().find(note);
        // Notes such as 88 have no entry, so leftovers skip the check of the kind. That makes the
        // rule one-sided: a sample may sound off the map whatever it is, but on the map it must be
        // of the note's kind.
        if (kind != general_midi_kinds().end()) {
            EXPECT_EQ(kind->second, sample.kind) << "'" << sample.name << "' plays the " << kind->second
                                                 << "'s part on " << note;
        }
    }
}

// Shows how clashes are settled. In "tr808", MC and HC both ask for 63; MC comes first and HC
// moves to 62, as 64 belongs to LC. In "acoustic", Side Stick finds 37 taken by Snare Rim, its
// kind has no other note, and it goes to 88. In "later_name_keeps_its_note", Conga stands before
// Low Conga but leaves it 64 and takes 62: notes asked for by name are settled before a second
// sample looks for a spare one.
INSTANTIATE_TEST_SUITE_P(
    trial_kits, whole_kits,
    testing::Values(
        kit_case{"tr808",
                 {{"BD", "kick", 36}, {"SD", "snare", 38}, {"LT", "tom", 45}, {"MT", "tom", 47},
                  {"HT", "tom", 50}, {"RS", "side stick", 37}, {"CP", "clap", 39}, {"CB", "cowbell", 56},
                  {"CY", "crash", 49}, {"OH", "open hat", 46}, {"CH", "closed hat", 42},
                  {"MA", "maracas", 70}, {"CL", "claves", 75}, {"LC", "conga", 64}, {"MC", "conga", 63},
                  {"HC", "conga", 62}}},
        kit_case{"acoustic",
                 {{"Kick 1", "kick", 36}, {"Kick 2", "kick", 35}, {"Snare", "snare", 38},
                  {"Snare Rim", "side stick", 37}, {"Side Stick", "side stick", 88},
                  {"HiHat Closed", "closed hat", 42}, {"HiHat Op", "open hat", 46},
                  {"HiHat Pedal", "pedal hat", 44}, {"Tom 1", "tom", 50}, {"Tom 2", "tom", 48},
                  {"Tom 3", "tom", 47}, {"Floor Tom", "tom", 43}, {"Crash 16\"", "crash", 49},
                  {"Crash 18\"", "crash", 57}, {"Ride", "ride", 51}, {"Ride Bell", "ride bell", 53},
                  {"China", "china", 52}, {"Splash", "splash", 55}}},
        kit_case{"library",
                 {{"Kick_01", "kick", 36}, {"Kick_02", "kick", 35}, {"Kick_03", "kick", 88},
                  {"SN_808", "snare", 38}, {"SD-Brush", "snare", 40}, {"HHC", "closed hat", 42},
                  {"HHO", "open hat", 46}, {"HHP", "pedal hat", 44}, {"Clap", "clap", 39},
                  {"Handclap", "clap", 89}, {"FX 1", "", 90}, {"Perc 7", "", 91}, {"Rimshot", "side stick", 37},
                  {"Side Stick", "side stick", 92}, {"BD909", "kick", 93}, {"Tom", "tom", 47},
                  {"Tom 3", "tom", 48}, {"Tom 4", "tom", 45}}},
        kit_case{"german",
                 {{"Grosse Trommel", "kick", 36}, {"Kleine Trommel", "snare", 38},
                  {"Becken \xC2\xBD", "crash", 49}, {"Becken 2", "crash", 57}, {"Hi-Hat offen", "open hat", 46},
                  {"Hi-Hat geschlossen", "closed hat", 42}, {"Hi-Hat Fu\xDF", "pedal hat", 44},
                  {"Tom hoch", "tom", 50}, {"Tom mittel", "tom", 47}, {"Tom tief", "tom", 45},
                  {"Standtom", "tom", 43}, {"Kuhglocke", "cowbell", 56}, {"Schellenkranz", "tambourine", 54},
                  {"H\xE4ndeklatschen", "clap", 39}, {"Becken 3", "crash", 88}}},
        kit_case{"french",
                 {{"Grosse caisse", "kick", 36}, {"Caisse claire", "snare", 38},
                  {"Charleston ferm\xE9", "closed hat", 42}, {"Charleston ouvert", "open hat", 46},
                  {"Charleston p\xE9" "dale", "pedal hat", 44}, {"Tom aigu", "tom", 50},
                  {"Tom m\xE9" "dium", "tom", 47}, {"Tom basse", "tom", 43}, {"Cymbale crash", "crash", 49},
                  {"Cymbale ride", "ride", 51}, {"Cymbale chinoise", "china", 52}, {"Tambourin", "tambourine", 54}}},
        kit_case{"spanish_and_italian",
                 {{"Bombo", "kick", 36}, {"Cassa", "kick", 35}, {"Caja", "snare", 38}, {"Rullante", "snare", 40},
                  {"Caja aro", "side stick", 37}, {"Charles cerrado", "closed hat", 42},
                  {"Charleston aperto", "open hat", 46}, {"Tom alto", "tom", 50}, {"Tom medio", "tom", 47},
                  {"Tom de piso", "tom", 43}, {"Timpano", "tom", 41}, {"Platillo crash", "crash", 49},
                  {"Piatto ride", "ride", 51}, {"Cencerro", "cowbell", 56}, {"Campanaccio", "cowbell", 88},
                  {"G\xFCiro", "guiro", 73}, {"Triangolo", "triangle", 81}}},
        // Toms beyond the map's six, and a second of a kind whose notes are
        // all taken, go off the map, never onto another drum's note.
        kit_case{"many_toms",
                 {{"Tom 1", "tom", 50}, {"Tom 2", "tom", 48}, {"Tom 3", "tom", 47}, {"Tom 4", "tom", 45},
                  {"Tom 5", "tom", 43}, {"Tom 6", "tom", 41}, {"Tom 7", "tom", 88}, {"Tom 8", "tom", 89},
                  {"Kick", "kick", 36}}},
        // The conga's slap takes no open conga's note, the tumba is the low one.
        kit_case{"congas",
                 {{"Conga Slap", "", 88}, {"Conga Open", "conga", 63}, {"Conga Mute", "conga", 62},
                  {"Tumba Open", "conga", 64}}},
        // A second of a kind of two sounds takes the kind's other note.
        kit_case{"seconds_of_two_note_kinds",
                 {{"Whistle", "whistle", 71}, {"Whistle", "whistle", 72}, {"Guiro", "guiro", 73},
                  {"Guiro", "guiro", 74}, {"Wood Block", "wood block", 76}, {"Wood Block", "wood block", 77},
                  {"Cuica", "cuica", 78}, {"Cuica", "cuica", 79}, {"Triangle", "triangle", 81},
                  {"Triangle", "triangle", 80}, {"Agogo", "agogo", 67}, {"Agogo", "agogo", 68}}},
        kit_case{"dutch_hats",
                 {{"Hi-hat dicht", "closed hat", 42}, {"Hi-hat voet", "pedal hat", 44},
                  {"Hi-hat open", "open hat", 46}}},
        // Overheads and rooms go off the map, and the semi-open hat takes the
        // first note off it, as in Hydrogen's kit.
        kit_case{"overheads",
                 {{"OH L", "", 89}, {"Kick", "kick", 36}, {"OH R", "", 90}, {"Hat Semi-Open", "", 88},
                  {"Room", "", 91}, {"Snare", "snare", 38}, {"OH", "open hat", 46}}},
        kit_case{"later_name_keeps_its_note",
                 {{"Tom", "tom", 47}, {"Tom", "tom", 48}, {"Low Tom", "tom", 45}, {"Mid Tom", "tom", 43},
                  {"Hi Conga", "conga", 63}, {"Conga", "conga", 62}, {"Low Conga", "conga", 64},
                  {"Vox", "", 88}}}));

TEST(assign_notes, gives_the_demo_kit_its_named_notes)
{
    // The ending in "tom.wav" and the folder in "claps\\clap" must not hide the word: they still
    // give 47 and 39.
    const auto notes = zeverive::assign_notes({"kick", "snare", "hihat closed", "tom.wav", "claps\\clap"});
    const int expected[] = {36, 38, 42, 47, 39};
    ASSERT_EQ(notes.size(), 5u);
    for (std::size_t i = 0; i < notes.size(); ++i) {
        EXPECT_EQ(notes[i].source, note_source::named);
        EXPECT_EQ(notes[i].note, expected[i]);
    }
}

TEST(assign_notes, tells_how_each_note_came)
{
    // One kick is enough to make this a drum kit, so Vox goes off the map to 88 and not to a pad.
    // The first kick gets 36, the second the kind's other note, 35. The third finds both taken and
    // goes to 89, and FX follows on 90: the notes off the map are handed out in kit order, whether
    // the name means a drum or not.
    const auto notes = zeverive::assign_notes({"Vox", "kick", "kick", "kick", "snare", "FX"});
    const std::pair<note_source, int> expected[] = {
        {note_source::off_map, 88}, {note_source::named, 36}, {note_source::second, 35},
        {note_source::off_map, 89}, {note_source::named, 38}, {note_source::off_map, 90}};
    ASSERT_EQ(notes.size(), 6u);
    for (std::size_t i = 0; i < notes.size(); ++i) {
        EXPECT_EQ(notes[i].source, expected[i].first) << i;
        EXPECT_EQ(notes[i].note, expected[i].second) << i;
    }
}

// Counts from 1, so numbered("Pad ", 2) gives "Pad 1" and "Pad 2". An index i in the result
// therefore holds number i + 1, which matters when reading the expected notes below.
std::vector<std::string> numbered(const std::string& prefix, std::size_t count)
{
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i)
        names.push_back(prefix + std::to_string(i + 1));
    return names;
}

// A pad controller's kit: no name means a drum, so nothing keeps the pads
// off the map's notes.
TEST(assign_notes, keeps_the_pads_layout_when_no_name_means_a_drum)
{
    // Two names more than there are MIDI notes, so the end of the range is tested along with the
    // layout.
    const auto notes = zeverive::assign_notes(numbered("Pad ", 130));
    for (std::size_t i = 0; i < 128; ++i) {
        EXPECT_EQ(notes[i].source, note_source::pad);
        // Pads climb from 36: the 92 notes up to 127 serve i = 0 to 91. From i = 92 they go down
        // from 35, reaching 0 at i = 127, so all 128 notes are used once.
        EXPECT_EQ(notes[i].note, i < 92 ? 36 + i : 35 - (i - 92)) << i;
    }
    EXPECT_EQ(notes[128].source, note_source::unmapped);
    EXPECT_EQ(notes[129].source, note_source::unmapped);
}

// A kit of synth sounds is no drum kit because of its basses; an overhead
// among pads still takes no pad, a drum's note to a player.
TEST(assign_notes, keeps_the_pads_layout_for_basses_and_gives_overheads_no_pad)
{
    // Room and OH L get 88 and 89 and use up no pad: Sub Bass has 38 and Bass Synth, after Room,
    // goes straight on to 39. The layout thus counts the samples that take pads, not their places
    // in the kit.
    const auto notes = zeverive::assign_notes({"Bass C2", "Lead", "Sub Bass", "Room", "Bass Synth", "OH L"});
    const std::pair<note_source, int> expected[] = {{note_source::pad, 36},     {note_source::pad, 37},
                                                    {note_source::pad, 38},     {note_source::off_map, 88},
                                                    {note_source::pad, 39},     {note_source::off_map, 89}};
    ASSERT_EQ(notes.size(), 6u);
    for (std::size_t i = 0; i < notes.size(); ++i) {
        EXPECT_EQ(notes[i].source, expected[i].first) << i;
        EXPECT_EQ(notes[i].note, expected[i].second) << i;
    }
    // A drum with no note of its own is a drum all the same.
    const auto cajon = zeverive::assign_notes(std::vector<std::string>{"Lead", "Cajon"});
    // named_note gives Cajon nothing, but its presence alone turns the layout off: Lead moves from
    // pad 36 to 88, and Cajon follows on 89.
    EXPECT_EQ(cajon[0].source, note_source::off_map);
    EXPECT_EQ(cajon[0].note, 88);
    EXPECT_EQ(cajon[1].note, 89);
}

TEST(assign_notes, runs_out_of_notes_off_the_map_before_it_takes_one_of_the_map)
{
    // 67 notes lie where neither General MIDI nor its second version plays
    // (88 to 127, 26 to 0), and the 14 notes General MIDI 2 adds (27 to 34,
    // 82 to 87) follow while the kit leaves them free: the 82nd name of no
    // drum gets none, though most of the map's notes are free.
    std::vector<std::string> names = {"kick"};
    // The kick in front makes it a drum kit; with the fx names alone the pads layout would apply.
    // Ninety leftovers are nine more than the 81 notes they may have, so the shortage is reached
    // well before the limit of 128 samples.
    const std::vector<std::string> others = numbered("fx ", 90);
    names.insert(names.end(), others.begin(), others.end());
    const auto notes = zeverive::assign_notes(names);
    EXPECT_EQ(notes[0].note, 36);
    for (std::size_t i = 1; i <= 81; ++i) {
        // The four stretches in the order they are used: i = 1 to 40 gives 88 to 127, i = 41 to 67
        // gives 26 down to 0, i = 68 to 75 gives 27 to 34, and i = 76 to 81 gives 82 to 87. The
        // last two are the General MIDI 2 notes, so they go only when the rest is spent.
        const std::size_t expected =
            i <= 40 ? 87 + i : i <= 67 ? 26 - (i - 41) : i <= 75 ? 27 + (i - 68) : 82 + (i - 76);
        EXPECT_EQ(notes[i].source, note_source::off_map) << i;
        EXPECT_EQ(notes[i].note, expected) << i;
    }
    // no_note_left is not unmapped: these samples are within the first 128, and it is the notes
    // that ran out.
    for (std::size_t i = 82; i < names.size(); ++i)
        EXPECT_EQ(notes[i].source, note_source::no_note_left) << i;
}

// A General MIDI 2 note is off the map only while no sound of the kit is
// meant for it and no fill plays it: a shaker's 82, and the maracas' fill
// of it, are no leftover's note.
TEST(assign_notes, leaves_the_general_midi_2_notes_a_kit_uses_to_their_sounds)
{
    // Each row has the sound, the note it gets, and the General MIDI 2 note it keeps from the
    // leftovers. The two differ for Maracas: it sits on 70 but also fills 82. Cowbell uses none,
    // and its -1 equals no note, so the same check holds for it without a branch.
    const struct {
        const char* sound;
        int note;
        int used_general_midi_2_note;
    } cases[] = {{"Shaker", 82, 82}, {"Maracas", 70, 82}, {"Castanets", 85, 85}, {"Cowbell", 56, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sound);
        std::vector<std::string> names = {c.sound};
        // More names than the 81 notes to be had, so each free one is handed out. With fewer, a
        // reserved note might be missing from the result merely because its turn had not come.
        const std::vector<std::string> others = numbered("fx ", 90);
        names.insert(names.end(), others.begin(), others.end());
        const auto notes = zeverive::assign_notes(names);
        EXPECT_EQ(notes[0].note, c.note);
        std::set<int> seen;
        for (std::size_t i = 1; i < notes.size(); ++i) {
            // Leftovers that got nothing have no note to compare, and would spoil the count below.
            if (notes[i].source != note_source::off_map)
                continue;
            EXPECT_TRUE(seen.insert(notes[i].note).second);
            EXPECT_NE(notes[i].note, c.used_general_midi_2_note);
        }
        // 67 notes outside both maps and 14 of General MIDI 2 make 81; a kit that uses one of the
        // 14 leaves 80. The exact size also catches the opposite mistake, a free note that is held
        // back.
        EXPECT_EQ(seen.size(), c.used_general_midi_2_note < 0 ? 81u : 80u);
    }
}

TEST(assign_notes, maps_only_the_first_128_samples)
{
    // The toms fill places 1 to 127, so the kick is the 128th sample, at index 127, and the last
    // that can be mapped. It still gets 36: however many toms run out of notes before it, none of
    // them takes a note of another drum.
    std::vector<std::string> names = numbered("Tom ", 127);
    names.push_back("kick");
    names.push_back("snare");  // the 129th: named, but beyond the limit
    const auto notes = zeverive::assign_notes(names);
    ASSERT_EQ(notes.size(), 129u);
    EXPECT_EQ(notes[127].source, note_source::named);
    EXPECT_EQ(notes[127].note, 36);
    // 38 is free and the name asks for it, but the limit counts samples and not notes. A sample
    // past it gets nothing, whatever is left.
    EXPECT_EQ(notes[128].source, note_source::unmapped);
}

TEST(assign_notes, never_gives_a_note_twice_in_a_kit_of_one_name)
{
    // Enough copies to pass through each outcome in turn: the named note, the kind's second, the
    // notes off the map, none left, and beyond the limit.
    const auto notes = zeverive::assign_notes(std::vector<std::string>(200, "snare"));
    std::set<int> seen;
    for (const auto& assignment : notes) {
        // Samples without a note are left out, as any number they carry means nothing and would
        // look like a repeat.
        if (assignment.source == note_source::named || assignment.source == note_source::second ||
            assignment.source == note_source::off_map) {
            // The braces turn the uint8_t into an int, as a stream would print it as a character.
            EXPECT_TRUE(seen.insert(assignment.note).second) << int{assignment.note};
        }
    }
    EXPECT_EQ(notes[0].note, 38);
    EXPECT_EQ(notes[1].note, 40);
    EXPECT_EQ(notes[2].note, 88);
    // The first two snares take 38 and 40 and the next 81 the notes off the map, which accounts
    // for indexes 0 to 82. Index 83 is the first to go without.
    EXPECT_EQ(notes[83].source, note_source::no_note_left);
    EXPECT_EQ(notes[128].source, note_source::unmapped);
}

TEST(assign_notes, puts_the_users_choice_before_the_table)
{
    // The user's line takes 38 for the brush: the table's snare is then a
    // second snare.
    std::vector<zeverive::note_request> requests = {
        {std::nullopt, 38}, {38, 38}, {std::nullopt, std::nullopt}, {38, std::nullopt}, {90, std::nullopt}};
    // A request holds the user's note, then the table's. The second request has 38 from the user,
    // which beats the first one's 38 from the table although that comes earlier; the first moves
    // to 40. The fourth also has 38 from the user, but it is given, so it goes off the map to 89,
    // behind the third's 88. The last shows that a user may choose a note off the map, and that it
    // then counts as chosen.
    const auto notes = zeverive::assign_notes(requests);
    const std::pair<note_source, int> expected[] = {{note_source::second, 40}, {note_source::chosen, 38},
                                                    {note_source::off_map, 88}, {note_source::off_map, 89},
                                                    {note_source::chosen, 90}};
    for (std::size_t i = 0; i < notes.size(); ++i) {
        EXPECT_EQ(notes[i].source, expected[i].first) << i;
        EXPECT_EQ(notes[i].note, expected[i].second) << i;
    }
}

TEST(assign_notes, of_no_samples_is_empty)
{
    // The type is spelled out because assign_notes takes note requests as well as names, and empty
    // braces would not tell which is meant.
    EXPECT_TRUE(zeverive::assign_notes(std::vector<std::string>{}).empty());
}

TEST(note_text, names_the_general_midi_part)
{
    // The source matters as much as the number. 82 is "82 Shaker" when a name asked for it and a
    // bare "82" when a leftover landed there, since the part's name would be wrong for that sound.
    // 88 has no General MIDI name, so it stays bare even for a named sound.
    EXPECT_EQ(zeverive::note_text({note_source::named, 38}), "38 Acoustic Snare");
    EXPECT_EQ(zeverive::note_text({note_source::second, 35}), "35 Acoustic Bass Drum");
    EXPECT_EQ(zeverive::note_text({note_source::off_map, 82}), "82");
    // A General MIDI 2 note is named for a sound meant for it only.
    EXPECT_EQ(zeverive::note_text({note_source::named, 82}), "82 Shaker");
    EXPECT_EQ(zeverive::note_text({note_source::named, 27}), "27 High Q");
    EXPECT_EQ(zeverive::note_text({note_source::pad, 87}), "87");
    EXPECT_EQ(zeverive::note_text({note_source::named, 88}), "88");
    // 0 is a real note and prints as one. The dash below comes from the source, so a test for zero
    // could not replace it.
    EXPECT_EQ(zeverive::note_text({note_source::pad, 0}), "0");
    EXPECT_EQ(zeverive::note_text({note_source::no_note_left, 0}), "-");
    EXPECT_EQ(zeverive::note_text({note_source::unmapped, 0}), "-");
}

// ---- the user's note map ---------------------------------------------------------

TEST(parse_note_map, reads_numbers_general_midi_names_comments_and_blank_lines)
{
    // The number or the General MIDI name comes first, and what is left after the blanks is the
    // pattern, cut at its trailing blanks. A # starts a comment only at the start of a line: "127
    // #x" has the pattern "#x". Names match in any case, and a short form like "Hi Wood Block" is
    // known too. Both line endings work, and the last line needs none.
    const auto parsed = zeverive::parse_note_map(
        "# my kit\r\n"
        "\n"
        "   \t\n"
        "38 Snare*\r\n"
        "  acoustic snare\tBrush ?\n"
        "Low-Mid Tom Tom #1   \n"
        "Crash Cymbal 2 Becken*\n"
        "Hi Wood Block Block hi\n"
        "127 #x\n"
        "0 Kick #1");
    ASSERT_EQ(parsed.result, zeverive::note_map_result::read);
    const std::vector<std::pair<int, std::string>> expected = {
        {38, "Snare*"}, {38, "Brush ?"}, {47, "Tom #1"}, {57, "Becken*"}, {76, "Block hi"}, {127, "#x"}, {0, "Kick #1"}};
    // Ten lines go in and seven come out, as the comment and the two blank ones leave no entry.
    // The size must hold before the loop indexes the result.
    ASSERT_EQ(parsed.lines.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(parsed.lines[i].note, expected[i].first) << i;
        EXPECT_EQ(parsed.lines[i].pattern, expected[i].second) << i;
    }
}

TEST(parse_note_map, takes_the_longest_general_midi_name)
{
    // "Low Tom" begins "Low Tom Tom": the line is note 45, pattern "Tom";
    // "High Tom" and "High Timbale" share a start, only one fits.
    const auto parsed = zeverive::parse_note_map("Low Tom Tom\nHigh Timbale Timb*\nOpen Hi Conga HC\n");
    ASSERT_EQ(parsed.result, zeverive::note_map_result::read);
    ASSERT_EQ(parsed.lines.size(), 3u);
    EXPECT_EQ(parsed.lines[0].note, 45);
    EXPECT_EQ(parsed.lines[0].pattern, "Tom");
    EXPECT_EQ(parsed.lines[1].note, 65);
    // "Open Hi Conga" is taken whole as the name of 63, and "HC" is left as the pattern.
    EXPECT_EQ(parsed.lines[2].note, 63);
    EXPECT_EQ(parsed.lines[2].pattern, "HC");
}

// The line is counted from 1, with comments and blank lines included, so that it matches what an
// editor shows.
struct bad_map_case {
    std::string text;
    std::size_t line;
};

// Escaped, so that the line ends and trailing blanks that decide a case can be seen in the
// message.
void PrintTo(const bad_map_case& c, std::ostream* out)
{
    *out << testing::PrintToString(c.text) << " line " << c.line;
}

class bad_note_maps : public testing::TestWithParam<bad_map_case> {};

TEST_P(bad_note_maps, are_refused_at_their_first_bad_line)
{
    const auto parsed = zeverive::parse_note_map(GetParam().text);
    EXPECT_EQ(parsed.result, zeverive::note_map_result::bad_line);
    EXPECT_EQ(parsed.bad_line, GetParam().line);
    EXPECT_TRUE(parsed.lines.empty());
}

// Ways for a line to fail: a note with no pattern behind it, also when only a blank follows; a
// number above 127, below 0 or not whole; the pattern before the note; a name no blank parts from
// the pattern, as in "Acoustic SnareSnare"; and a word like "Snare", which is no full General MIDI
// name. "Bass Drum 1" is a name to its last character, so its 1 does not count as a pattern.
INSTANTIATE_TEST_SUITE_P(
    lines, bad_note_maps,
    testing::Values(bad_map_case{"38\n", 1}, bad_map_case{"38 \n", 1}, bad_map_case{"# ok\n36 Kick\n128 Kick\n", 3},
                    bad_map_case{"Kick 36\n", 1}, bad_map_case{"-1 Kick\n", 1}, bad_map_case{"3.5 Kick\n", 1},
                    bad_map_case{"Acoustic SnareSnare\n", 1}, bad_map_case{"Snare\n", 1},
                    bad_map_case{"\n\n1000 x\n", 3}, bad_map_case{"Bass Drum 1\n", 1}));

// One pattern against one name. Both are UTF-8, and several cases turn on characters longer than a
// byte.
struct match_case {
    std::string pattern;
    std::string name;
    bool matches;
};

void PrintTo(const match_case& c, std::ostream* out)
{
    *out << "'" << c.pattern << "' ~ '" << c.name << "'";
}

class note_map_patterns : public testing::TestWithParam<match_case> {};

TEST_P(note_map_patterns, match_whole_names_in_any_case)
{
    // A map of one line makes chosen_note a plain matcher: a value means the pattern fits. The 42
    // has no influence on the outcome.
    const zeverive::note_map map = {{42, GetParam().pattern}};
    EXPECT_EQ(zeverive::chosen_note(map, GetParam().name).has_value(), GetParam().matches);
}

// A pattern must cover the whole name, so "Kick #1" does not match "Kick #10". A * takes any run,
// even an empty one, while ? takes exactly one character, not one byte: in "B?cken" it stands for
// a two-byte letter. In "*a*b*c" against "xaybzc" the stars take x, y and z; with a d at the end,
// nothing is left to cover it. The # has no special meaning here.
INSTANTIATE_TEST_SUITE_P(
    wildcards, note_map_patterns,
    testing::Values(match_case{"Kick #1", "kick #1", true}, match_case{"Kick #1", "Kick #10", false},
                    match_case{"kick*", "KICK 2", true}, match_case{"*hat*", "Open HiHat", true},
                    match_case{"*hat", "Open HiHat 2", false}, match_case{"?D", "BD", true},
                    match_case{"?D", "BSD", false}, match_case{"B?cken", "B\xC3\xA4" "cken", true},
                    match_case{"\xC3\x84*", "\xC3\xA4ther", true}, match_case{"\xD0\x91\xD0\xB0*", "\xD0\xB1\xD0\xB0\xD1\x80", true},
                    match_case{"*a*b*c", "xaybzc", true}, match_case{"*a*b*c", "xaybzcd", false},
                    match_case{"*", "", true}, match_case{"?", "", false}, match_case{"snare", "snare (2)", false}));

// Case as the kit folders fold it, in every script their table holds: what
// -k calls one name, a pattern matches in any case.
INSTANTIATE_TEST_SUITE_P(
    case_twins, note_map_patterns,
    testing::Values(match_case{"\xD4\xB1\xD4\xB2\xD4\xB3*", "\xD5\xA1\xD5\xA2\xD5\xA3 2", true},  // ԱԲԳ*, աբգ 2
                    match_case{"\xD5\xA1?\xD5\xA3", "\xD4\xB1\xD4\xB2\xD4\xB3", true},  // ա?գ, ԱԲԳ
                    match_case{"\xE2\xB4\x80*", "\xE1\x82\xA0", true},  // ⴀ*, Ⴀ
                    match_case{"\xC5\xBF*", "Snare", true},  // ſ (long s)
                    match_case{"\xD4\xB1", "\xD5\xA2", false}));

TEST(chosen_note, takes_the_first_line_that_matches)
{
    // Narrow lines stand before broad ones, since the search stops at the first match. "snare
    // brush 2" fits all three and gets 40; with "*" in front each name would get 36.
    const zeverive::note_map map = {{40, "Snare Brush*"}, {38, "Snare*"}, {36, "*"}};
    EXPECT_EQ(zeverive::chosen_note(map, "snare brush 2"), std::optional<std::uint8_t>(40));
    EXPECT_EQ(zeverive::chosen_note(map, "Snare"), std::optional<std::uint8_t>(38));
    EXPECT_EQ(zeverive::chosen_note(map, "Vox"), std::optional<std::uint8_t>(36));
    // With no lines nothing is chosen, and the sample is left to the table.
    EXPECT_FALSE(zeverive::chosen_note({}, "Vox").has_value());
}

TEST(make_instruments, matches_the_users_lines_against_the_names_the_kit_folder_gives)
{
    // The first sample's own name has a backslash, its file name an underscore. The line
    // "drums_kick" fits the second form, so the matching goes by the name the file has in the kit
    // folder, without its ending.
    zeverive::instrument_kit kit{"k", {{"drums\\Kick", "drums_Kick.wav", 2}, {"Snare", "Snare.wav", 2},
                                       {"Vox", "Vox.wav", 2}}};
    const zeverive::note_map map = {{35, "drums_kick"}, {52, "vox"}};
    const auto made = zeverive::make_instruments(kit, map);
    // Goes from a sample to its instrument and that one's note. The detour is needed because
    // samples of one drum share an instrument, so instruments cannot be indexed by sample.
    const auto note_of = [&](std::size_t sample) { return made.instruments[made.of_sample[sample]].note; };
    EXPECT_EQ(note_of(0).source, note_source::chosen);
    EXPECT_EQ(note_of(0).note, 35);
    // No line matches Snare, so the table still decides for it. Vox, which means no drum to the
    // table, gets 52 from the user's line alone.
    EXPECT_EQ(note_of(1).note, 38);
    EXPECT_EQ(note_of(2).source, note_source::chosen);
    EXPECT_EQ(note_of(2).note, 52);
}

TEST(note_map_manual, lists_every_general_midi_drum_note_the_map_gives)
{
    const std::string manual = zeverive::note_map_manual();
    // rfind from position 0 can only match at the start, so this checks that the text begins with
    // the section heading.
    EXPECT_EQ(manual.rfind(".SH \"NOTE MAP\"\n", 0), 0u);
    for (int note = 35; note <= 81; ++note) {
        if (note == 35 || note == 40 || note == 57 || note == 59)
            continue;  // the second notes of a kind: no name asks for them
        // The number stands on its own line, with the General MIDI name and a colon on the next.
        // Searching across the line break ties the name to its number, so a name listed under
        // another note would not pass.
        const std::string entry = ".B " + std::to_string(note) + "\n" +
                                  std::string(zeverive::general_midi_name(static_cast<std::uint8_t>(note))) + ": ";
        EXPECT_NE(manual.find(entry), std::string::npos) << "note " << note;
    }
    // The line breaks at both ends make each a whole line, so "60, 61" cannot be found inside a
    // longer one. The bongos stand there without "(fills)": one bongo never plays the other's
    // note, while one snare does fill 38 or 40 for the other.
    for (const char* second : {"\n35, 36 (fills)\n", "\n38, 40 (fills)\n", "\n49, 57 (fills)\n", "\n51, 59 (fills)\n",
                               "\n70, 82 (fills)\n", "\n60, 61\n"})
        EXPECT_NE(manual.find(second), std::string::npos) << second;
    EXPECT_NE(manual.find("\nOpen Hi-Hat: hat + open\n"), std::string::npos) << "a rule's words, joined";
    // A spelling that stands for two words says its second; one word, none.
    EXPECT_NE(manual.find("hh, chh (+ closed), ch (+ closed)"), std::string::npos);
    // The comma at the end shows that the list goes on, so more spellings can follow without
    // breaking the test.
    EXPECT_NE(manual.find("kick, kicks, kik, kck, bd,"), std::string::npos);
}

// An index keeps its meaning whatever zeros pad it.
TEST(named_note, reads_an_index_padded_with_zeros_as_its_number)
{
    // Compared with what "kick 2" gives and not with a fixed number, so the test keeps its point
    // if the table's note changes. An underscore parts the index from the word just as a blank
    // does.
    for (const char* padded : {"kick 02", "kick 00002", "Kick_0002"}) {
        SCOPED_TRACE(padded);
        EXPECT_EQ(zeverive::named_note(padded), zeverive::named_note("kick 2"));
    }
    EXPECT_EQ(zeverive::named_note("snare 0002"), zeverive::named_note("snare 2"));
}

}  // namespace
