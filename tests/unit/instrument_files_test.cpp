// What the players' tests can't reach: kits beyond 128 samples and beyond
// DrumGizmo's 16 channels, and the names SFZ can't hold; and how each format
// says layers, microphones, round robins, fills and chokes. Well-formed XML
// and what the players make of it are the player tests' (tests/players).
#include "instrument/instrument.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

std::size_t count_of(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

zeverive::instrument_kit kit_of(const std::vector<std::string>& names)
{
    zeverive::instrument_kit kit{"kit", {}};
    for (const std::string& name : names)
        kit.samples.push_back({name, name + ".wav", 100});
    return kit;
}

// 130 samples, none of whose names means a drum: the pads' layout gives
// the first 128 a note each, the last two none.
zeverive::instrument_kit crowded_kit()
{
    std::vector<std::string> names;
    for (int i = 0; i < 130; ++i)
        names.push_back("fx " + std::to_string(i));
    return kit_of(names);
}

struct sfz_name_case {
    std::string file_name;
    bool can_name;
};

void PrintTo(const sfz_name_case& c, std::ostream* out)
{
    *out << "'" << c.file_name << "'";
}

class sfz_names : public testing::TestWithParam<sfz_name_case> {};

TEST_P(sfz_names, hold_nothing_a_player_reads_otherwise)
{
    EXPECT_EQ(zeverive::sfz_can_name(GetParam().file_name), GetParam().can_name);
}

INSTANTIATE_TEST_SUITE_P(
    file_names, sfz_names,
    testing::Values(sfz_name_case{"kick.wav", true}, sfz_name_case{"hihat closed.wav", true},
                    sfz_name_case{"Caf\xC3\xA9 & 'x' \"y\".wav", true}, sfz_name_case{"x*y (2).wav", true},
                    // Last on its line, sample= holds what ends other values.
                    sfz_name_case{"a=b.wav", true}, sfz_name_case{"$kick.wav", true},
                    sfz_name_case{"#1.wav", true}, sfz_name_case{"ride=bell$1 #x & 50% ;.wav", true},
                    sfz_name_case{"_splash.wav", true}, sfz_name_case{"<x.wav", false},
                    sfz_name_case{"a>b.wav", false}, sfz_name_case{"claps\\clap.wav", false},
                    sfz_name_case{"*splash.wav", false}, sfz_name_case{"a\tb.wav", false},
                    sfz_name_case{"a\x7f" "b.wav", false}, sfz_name_case{"", false}));

TEST(sfz_instrument, has_a_region_per_mapped_sample_and_lists_those_it_cant_name)
{
    zeverive::instrument_kit kit = crowded_kit();
    kit.samples[1].file_name = "drums\\kick.wav";
    kit.samples[129].file_name = "un=mapped.wav";
    const zeverive::sfz_file sfz = zeverive::sfz_instrument(kit, zeverive::make_instruments(kit));
    EXPECT_EQ(sfz.cant_name, std::vector<std::size_t>{1});
    EXPECT_EQ(count_of(sfz.content, "<region>"), 127u);
    EXPECT_EQ(sfz.content.find("fx 128"), std::string::npos) << "beyond 128 samples";
    EXPECT_NE(sfz.content.find("<region> key=36 loop_mode=one_shot sample=fx 0.wav\n"), std::string::npos);
    EXPECT_NE(sfz.content.find("<region> key=127 loop_mode=one_shot sample=fx 91.wav\n"), std::string::npos);
    EXPECT_NE(sfz.content.find("<region> key=0 loop_mode=one_shot sample=fx 127.wav\n"), std::string::npos);
}

TEST(sfz_instrument, lets_the_hi_hats_cut_each_other_off)
{
    const zeverive::instrument_kit kit = kit_of({"hihat closed", "HH open", "kick", "Hat Semi-Open"});
    const zeverive::sfz_file sfz = zeverive::sfz_instrument(kit, zeverive::make_instruments(kit));
    EXPECT_NE(sfz.content.find("<region> key=42 loop_mode=one_shot group=1 off_by=1 sample=hihat closed.wav\n"),
              std::string::npos);
    EXPECT_NE(sfz.content.find("<region> key=46 loop_mode=one_shot group=1 off_by=1 sample=HH open.wav\n"),
              std::string::npos);
    EXPECT_NE(sfz.content.find("<region> key=88 loop_mode=one_shot group=1 off_by=1 sample=Hat Semi-Open.wav\n"),
              std::string::npos);
    EXPECT_NE(sfz.content.find("<region> key=36 loop_mode=one_shot sample=kick.wav\n"), std::string::npos);
}

TEST(sfz_instrument, keeps_syntax_out_of_its_comments)
{
    zeverive::instrument_kit kit = kit_of({"kick"});
    kit.name = "a<region>b=c/*d*/e\\f$g#h";
    const zeverive::sfz_file sfz = zeverive::sfz_instrument(kit, zeverive::make_instruments(kit));
    EXPECT_EQ(sfz.content.substr(0, sfz.content.find('\n')), "// a_region_b_c__d__e_f_g_h");
    EXPECT_EQ(count_of(sfz.content, "<"), 2u) << "the kick's region on 36 and on 35, which it fills";
}

TEST(hydrogen_drumkit_xml, keeps_a_pad_kit_in_kit_order_and_shadows_the_unmapped)
{
    const zeverive::instrument_kit kit = crowded_kit();
    const std::string xml = zeverive::hydrogen_drumkit_xml(kit, zeverive::make_instruments(kit));
    EXPECT_EQ(count_of(xml, "<instrument>"), 130u);
    EXPECT_EQ(count_of(xml, "<layer>"), 130u);
    EXPECT_NE(xml.find("<id>5</id>\n   <name>fx 5</name>"), std::string::npos);
    // Unmapped, the last has the first instrument's note: Hydrogen plays
    // the first instrument of a note.
    const std::string last = xml.substr(xml.find("<id>129</id>"));
    EXPECT_NE(last.find("<midiOutNote>36</midiOutNote>"), std::string::npos);
    EXPECT_EQ(count_of(xml, "<midiOutNote>36</midiOutNote>"), 3u);
}

std::string hydrogen_instrument(const std::string& xml, int id)
{
    const std::size_t start = xml.find("<id>" + std::to_string(id) + "</id>", xml.find("<instrumentList>"));
    return start == std::string::npos ? "" : xml.substr(start, xml.find("</instrument>", start) - start);
}

TEST(hydrogen_drumkit_xml, gives_each_general_midi_role_its_id_and_the_others_theirs_after)
{
    const zeverive::instrument_kit kit =
        kit_of({"Vox", "snare", "Ride 2", "kick", "Crash", "Hat Semi-Open", "HH open", "kick", "Conga"});
    const std::string xml = zeverive::hydrogen_drumkit_xml(kit, zeverive::make_instruments(kit));
    EXPECT_EQ(count_of(xml, "<instrument>"), 18u + 3u + 1u);
    const struct {
        int id;
        const char* name;
        const char* note;
        bool layer;
    } expected[] = {{0, "kick", "36", true},   {1, "Stick", "37", false},
                    {2, "snare", "38", true},  {3, "Hand Clap", "39", false},
                    // The snare fills 40, the ride 59: their roles hold them.
                    {4, "snare", "40", true},  {10, "HH open", "46", true},
                    {12, "Ride 2", "51", true}, {13, "Crash", "49", true},
                    {14, "Ride 2", "59", true}, {16, "Hat Semi-Open", "88", true},
                    {17, "Bell", "53", false}, {18, "Vox", "89", true},
                    // The second kick is meant for 35, which no role has.
                    {19, "kick", "35", true},  {20, "Conga", "63", true},
                    // The crash fills 57, which no role has either.
                    {21, "Crash", "57", true}};
    for (const auto& e : expected) {
        const std::string instrument = hydrogen_instrument(xml, e.id);
        EXPECT_NE(instrument.find(std::string("<name>") + e.name + "</name>"), std::string::npos) << e.id;
        EXPECT_NE(instrument.find(std::string("<midiOutNote>") + e.note + "</midiOutNote>"), std::string::npos) << e.id;
        EXPECT_EQ(instrument.find("<layer>") != std::string::npos, e.layer) << e.id;
    }
    EXPECT_EQ(hydrogen_instrument(xml, 22), "");
    EXPECT_EQ(count_of(xml, "<muteGroup>0</muteGroup>"), 2u) << "the open and the semi-open hat";
}

TEST(drumgizmo_kit, shares_the_16th_channel_among_all_samples_from_the_16th_on)
{
    std::vector<std::string> names;
    for (int i = 0; i < 20; ++i)
        names.push_back(i == 3 ? "others" : "s" + std::to_string(i));
    const zeverive::instrument_kit kit = kit_of(names);
    const zeverive::drumgizmo_files files = zeverive::drumgizmo_kit(kit, zeverive::make_instruments(kit));
    EXPECT_EQ(count_of(files.kit_xml, "<channel name="), 16u);
    // A sample of that name keeps its channel; the shared one steps aside.
    EXPECT_EQ(count_of(files.kit_xml, "<channelmap in=\"others (2)\" out=\"others (2)\""), 5u);
    EXPECT_EQ(count_of(files.kit_xml, "<channelmap in=\"others\" out=\"others\""), 1u);
    EXPECT_EQ(count_of(files.kit_xml, "<channelmap in=\"s14\" out=\"s14\""), 1u);
    ASSERT_EQ(files.instruments.size(), 20u);
    EXPECT_NE(files.instruments[19].content.find("channel=\"others (2)\" file=\"../s19.wav\""), std::string::npos);
}

TEST(drumgizmo_kit, names_instrument_files_apart_where_case_alone_differs)
{
    zeverive::instrument_kit kit = kit_of({"kick", "KICK", "kick"});
    kit.samples[0].file_name = "kick.wav";
    kit.samples[1].file_name = "KICK.wav";
    kit.samples[2].file_name = "kick.WAV";
    const zeverive::drumgizmo_files files = zeverive::drumgizmo_kit(kit, zeverive::make_instruments(kit));
    ASSERT_EQ(files.instruments.size(), 3u);
    EXPECT_EQ(files.instruments[0].path, "instruments/kick.xml");
    EXPECT_EQ(files.instruments[1].path, "instruments/KICK (2).xml");
    EXPECT_EQ(files.instruments[2].path, "instruments/kick (3).xml");
    EXPECT_NE(files.instruments[2].content.find("file=\"../kick.WAV\""), std::string::npos);
    // The midimap tells instruments apart by name: each name once.
    EXPECT_NE(files.midimap_xml.find("<map note=\"36\" instr=\"kick\"/>"), std::string::npos);
    EXPECT_NE(files.midimap_xml.find("<map note=\"35\" instr=\"KICK (2)\"/>"), std::string::npos);
    EXPECT_NE(files.midimap_xml.find("<map note=\"88\" instr=\"kick (3)\"/>"), std::string::npos);
}

TEST(drumgizmo_kit, maps_only_the_first_128_samples)
{
    const zeverive::instrument_kit kit = crowded_kit();
    const zeverive::drumgizmo_files files = zeverive::drumgizmo_kit(kit, zeverive::make_instruments(kit));
    EXPECT_EQ(files.instruments.size(), 130u);
    EXPECT_EQ(count_of(files.midimap_xml, "<map "), 128u);
    EXPECT_EQ(files.midimap_xml.find("\"fx 128\""), std::string::npos);
    EXPECT_EQ(count_of(files.kit_xml, "group=\"hihat\""), 0u);
}

}  // namespace

namespace {

// The pedal hat joins the closed and the open one in the one choke group of
// every format, so that a pedal cuts the open hat as on a real kit.
TEST(hi_hat_choke, takes_in_the_pedal_hat_in_every_format)
{
    const zeverive::instrument_kit kit = kit_of({"kick", "hihat closed", "hihat open", "hihat pedal", "snare"});
    const auto notes = zeverive::make_instruments(kit);
    ASSERT_EQ(notes.instruments[3].note.note, 44) << "the pedal hat's own note";

    EXPECT_EQ(count_of(zeverive::hydrogen_drumkit_xml(kit, notes), "<muteGroup>0</muteGroup>"), 3u);
    EXPECT_EQ(count_of(zeverive::drumgizmo_kit(kit, notes).kit_xml, "group=\"hihat\""), 3u);
    EXPECT_EQ(count_of(zeverive::sfz_instrument(kit, notes).content, "group=1 off_by=1"), 3u);
    // In the SoundFont: an exclusiveClass generator (57) of 1 per hi-hat zone.
    const zeverive::sf2_layout font = zeverive::sf2_instrument(kit, notes);
    EXPECT_EQ(count_of(font.tail, std::string("\x39\x00\x01\x00", 4)), 3u);
}

}  // namespace

namespace {

// ---- layers, microphones and round robins, as each format says them ----------

zeverive::instrument_kit layered_kit()
{
    return kit_of({"Kick Soft", "Kick Med", "Kick Hard", "Snare Top", "Snare Bottom", "HH Closed rr1",
                   "HH Closed rr2", "HH Open", "Tom 3"});
}

TEST(hydrogen_drumkit_xml, gives_each_layer_its_share_of_the_velocities_and_each_microphone_a_component)
{
    const zeverive::instrument_kit kit = layered_kit();
    const std::string xml = zeverive::hydrogen_drumkit_xml(kit, zeverive::make_instruments(kit));
    // The bounds lie halfway between MIDI velocities: 41.5 / 127 and 84.5 / 127.
    const std::string kick = hydrogen_instrument(xml, 0);
    EXPECT_NE(kick.find("<filename>Kick Soft.wav</filename>\n     <min>0</min>\n     <max>0.326772</max>"),
              std::string::npos) << kick;
    EXPECT_NE(kick.find("<filename>Kick Med.wav</filename>\n     <min>0.326772</min>\n     <max>0.665354</max>"),
              std::string::npos) << kick;
    EXPECT_NE(kick.find("<filename>Kick Hard.wav</filename>\n     <min>0.665354</min>\n     <max>1</max>"),
              std::string::npos) << kick;
    EXPECT_NE(kick.find("<sampleSelectionAlgo>VELOCITY</sampleSelectionAlgo>"), std::string::npos);
    // The kit's components: Main, then one per microphone word; the snare's
    // second microphone starts its layers 500 millionths higher, far enough
    // that Hydrogen counts their round robins (had the snare any) apart even
    // at its highest ids, so they keep step.
    EXPECT_NE(xml.find("<id>1</id>\n   <name>top</name>"), std::string::npos);
    EXPECT_NE(xml.find("<id>2</id>\n   <name>bottom</name>"), std::string::npos);
    const std::string snare = hydrogen_instrument(xml, 2);
    EXPECT_NE(snare.find("<component_id>1</component_id>\n    <gain>1</gain>\n    <layer>\n     "
                         "<filename>Snare Top.wav</filename>\n     <min>0</min>"),
              std::string::npos) << snare;
    EXPECT_NE(snare.find("<component_id>2</component_id>\n    <gain>1</gain>\n    <layer>\n     "
                         "<filename>Snare Bottom.wav</filename>\n     <min>0.0005</min>"),
              std::string::npos) << snare;
    const std::string hat = hydrogen_instrument(xml, 6);
    EXPECT_NE(hat.find("<sampleSelectionAlgo>ROUND_ROBIN</sampleSelectionAlgo>"), std::string::npos);
    EXPECT_EQ(count_of(hat, "<min>0</min>\n     <max>1</max>"), 2u) << "both turns at every velocity";
}

// Hydrogen's General MIDI songs play their toms on ids 5, 7 and 9: each
// holds the sample the other formats play on that note, its own or its fill.
// Hydrogen's files are read by people too: each line stands one space in
// per element open around it, closing tags as far in as their opening.
TEST(hydrogen_drumkit_xml, indents_every_line_by_the_elements_open_around_it)
{
    const zeverive::instrument_kit kit = layered_kit();
    const std::string xml = zeverive::hydrogen_drumkit_xml(kit, zeverive::make_instruments(kit));
    std::size_t depth = 0;
    std::size_t line_number = 0;
    for (std::size_t at = 0; at < xml.size();) {
        const std::size_t end = xml.find('\n', at);
        const std::string line = xml.substr(at, end - at);
        at = end == std::string::npos ? xml.size() : end + 1;
        ++line_number;
        if (line.starts_with("<?xml"))
            continue;
        const std::size_t indent = line.find_first_not_of(' ');
        ASSERT_NE(indent, std::string::npos) << "line " << line_number;
        const std::string tag = line.substr(indent);
        const bool closes = tag.starts_with("</");
        const bool opens = !closes && tag.find("</") == std::string::npos && !tag.ends_with("/>");
        if (closes)
            --depth;
        EXPECT_EQ(indent, depth) << "line " << line_number << ": " << line;
        if (opens)
            ++depth;
    }
    EXPECT_EQ(depth, 0u);
}

TEST(hydrogen_drumkit_xml, lets_the_tom_ids_hold_the_tom_each_note_plays)
{
    const zeverive::instrument_kit kit = kit_of({"Tom 1", "Tom 3", "Tom 5"});
    const zeverive::kit_instruments instruments = zeverive::make_instruments(kit);
    const std::string xml = zeverive::hydrogen_drumkit_xml(kit, instruments);
    const struct {
        int id;
        const char* note;
        const char* file;
    } roles[] = {{5, "41", "Tom 5.wav"}, {7, "43", "Tom 5.wav"}, {9, "45", "Tom 5.wav"}};
    for (const auto& role : roles) {
        const std::string instrument = hydrogen_instrument(xml, role.id);
        EXPECT_NE(instrument.find(std::string("<midiOutNote>") + role.note + "</midiOutNote>"), std::string::npos)
            << role.id;
        EXPECT_NE(instrument.find(std::string("<filename>") + role.file + "</filename>"), std::string::npos)
            << role.id;
    }
    // 45 lies as near 43 as 47: the lower plays it. 48 is no role's note:
    // an instrument of its own after the kit's own two that no role holds.
    const std::string last = hydrogen_instrument(xml, 18 + 2);
    EXPECT_NE(last.find("<midiOutNote>48</midiOutNote>"), std::string::npos) << last;
    EXPECT_NE(last.find("<filename>Tom 3.wav</filename>"), std::string::npos) << last;
    EXPECT_EQ(hydrogen_instrument(xml, 18 + 3), "");
}

TEST(drumgizmo_kit, puts_layers_where_the_velocity_shares_are_and_microphones_in_channels_of_their_own)
{
    const zeverive::instrument_kit kit = layered_kit();
    const zeverive::drumgizmo_files files = zeverive::drumgizmo_kit(kit, zeverive::make_instruments(kit));
    ASSERT_EQ(files.instruments.size(), 5u);
    const std::string& kick = files.instruments[0].content;
    EXPECT_EQ(files.instruments[0].path, "instruments/Kick Soft.xml");
    EXPECT_NE(kick.find("<instrument version=\"2.0\" name=\"Kick\">"), std::string::npos) << kick;
    // Three layers and the ends of the span once more: 26 samples' width,
    // the shares' ends at 41.5 and 84.5.
    std::vector<long> powers;
    for (std::size_t at = kick.find("power=\""); at != std::string::npos; at = kick.find("power=\"", at + 1))
        powers.push_back(std::stol(kick.substr(at + 7)));
    ASSERT_EQ(powers.size(), 5u);
    EXPECT_EQ(powers[3], 0);
    EXPECT_EQ(powers[4], 1000000);
    EXPECT_LT(powers[0], powers[1]);
    EXPECT_LT(powers[1], powers[2]);
    const auto share_end = [](double velocity) { return velocity / 127 * (1 - 1.0 / 26) + 1.0 / 52; };
    EXPECT_NEAR(static_cast<double>(powers[0] + powers[1]) / 2e6, share_end(41.5), 1e-6);
    EXPECT_NEAR(static_cast<double>(powers[1] + powers[2]) / 2e6, share_end(84.5), 1e-6);
    EXPECT_EQ(count_of(kick, "normalized=\"true\""), 5u);
    // One hit of the snare, heard by two microphones on two channels.
    const std::string& snare = files.instruments[1].content;
    EXPECT_EQ(count_of(snare, "<sample "), 1u);
    EXPECT_NE(snare.find("<audiofile channel=\"Snare Top\" file=\"../Snare Top.wav\""), std::string::npos);
    EXPECT_NE(snare.find("<audiofile channel=\"Snare Bottom\" file=\"../Snare Bottom.wav\""), std::string::npos);
    EXPECT_NE(files.kit_xml.find("<channelmap in=\"Snare Bottom\" out=\"Snare Bottom\" main=\"true\"/>"),
              std::string::npos);
    // Round robins: one power, a sample each.
    const std::string& hat = files.instruments[2].content;
    EXPECT_EQ(count_of(hat, "power=\"1\" normalized=\"true\""), 2u);
    // The one tom plays every tom note.
    EXPECT_EQ(count_of(files.midimap_xml, "instr=\"Tom 3\""), 6u);
}

TEST(sfz_instrument, gives_layers_velocities_and_round_robins_turns)
{
    const zeverive::instrument_kit kit = layered_kit();
    const std::string sfz = zeverive::sfz_instrument(kit, zeverive::make_instruments(kit)).content;
    for (const char* region : {
             "<region> key=36 loop_mode=one_shot lovel=0 hivel=41 sample=Kick Soft.wav\n",
             "<region> key=36 loop_mode=one_shot lovel=42 hivel=84 sample=Kick Med.wav\n",
             "<region> key=35 loop_mode=one_shot lovel=85 hivel=127 sample=Kick Hard.wav\n",
             "<region> key=38 loop_mode=one_shot sample=Snare Top.wav\n",
             "<region> key=38 loop_mode=one_shot sample=Snare Bottom.wav\n",
             "<region> key=42 loop_mode=one_shot seq_length=2 seq_position=1 group=1 off_by=1 sample=HH Closed rr1.wav\n",
             "<region> key=42 loop_mode=one_shot seq_length=2 seq_position=2 group=1 off_by=1 sample=HH Closed rr2.wav\n",
             "<region> key=41 loop_mode=one_shot sample=Tom 3.wav\n"})
        EXPECT_NE(sfz.find(region), std::string::npos) << region << sfz;
    EXPECT_EQ(count_of(sfz, "<region>"), 2u * 3 + 2 * 2 + 2 + 1 + 6);
}

// Each pair of a mute and an open stroke cuts itself off, apart from the
// other pairs, in every format.
TEST(chokes, give_each_pair_its_own_group_in_every_format)
{
    const zeverive::instrument_kit kit =
        kit_of({"Triangle Mute", "Triangle", "Cuica", "Open Cuica", "Whistle", "Long Whistle", "Guiro",
                "Long Guiro", "Surdo Mute", "Surdo", "HH", "Kick"});
    const zeverive::kit_instruments instruments = zeverive::make_instruments(kit);
    const std::string sfz = zeverive::sfz_instrument(kit, instruments).content;
    const std::string xml = zeverive::hydrogen_drumkit_xml(kit, instruments);
    const std::string dg = zeverive::drumgizmo_kit(kit, instruments).kit_xml;
    const std::string sf2 = zeverive::sf2_instrument(kit, instruments).tail;
    const struct {
        unsigned group;
        const char* label;
        std::size_t members;
    } pairs[] = {{1, "hihat", 1}, {2, "whistle", 2}, {3, "guiro", 2}, {4, "cuica", 2}, {5, "triangle", 2},
                 {6, "surdo", 2}};
    for (const auto& pair : pairs) {
        const std::string group = std::to_string(pair.group);
        EXPECT_EQ(count_of(sfz, " group=" + group + " off_by=" + group + " "), pair.members) << pair.label;
        EXPECT_EQ(count_of(xml, "<muteGroup>" + std::to_string(pair.group - 1) + "</muteGroup>"), pair.members)
            << pair.label;
        EXPECT_EQ(count_of(dg, std::string("group=\"") + pair.label + "\""), pair.members) << pair.label;
        EXPECT_EQ(count_of(sf2, std::string("\x39\x00", 2) + static_cast<char>(pair.group) + std::string(1, '\0')),
                  pair.members)
            << pair.label;
    }
    EXPECT_EQ(count_of(xml, "<muteGroup>-1</muteGroup>"), 16u + 2u) << "the empty roles, the kick and its fill on 35";
}

TEST(timidity_config, names_every_note_and_points_the_lacking_ones_at_a_key_without_a_zone)
{
    const zeverive::instrument_kit kit = kit_of({"Kick", "Snare Soft", "Snare Hard"});
    const std::string config = zeverive::timidity_config(kit, zeverive::make_instruments(kit), "my kit.sf2");
    EXPECT_EQ(count_of(config, " %font \"my kit.sf2\" 128 0 "), 128u);
    // Keys 0 and 35 to 38 and 40: the kick and its fill, the snare and its.
    EXPECT_NE(config.find("\n 36 %font \"my kit.sf2\" 128 0 36\n"), std::string::npos);
    EXPECT_NE(config.find("\n 35 %font \"my kit.sf2\" 128 0 35\n"), std::string::npos);
    EXPECT_NE(config.find("\n 40 %font \"my kit.sf2\" 128 0 40\n"), std::string::npos);
    EXPECT_NE(config.find("\n 39 %font \"my kit.sf2\" 128 0 0\n"), std::string::npos);
    EXPECT_NE(config.find("\n 127 %font \"my kit.sf2\" 128 0 0\n"), std::string::npos);
    EXPECT_NE(config.find("\ndrumset 0\n 0 %font"), std::string::npos);
    EXPECT_NE(config.find("timidity -c \"my kit.cfg\" song.mid"), std::string::npos);
}

// The SoundFont streams the first 128 samples only: a kick that comes after
// 128 round robins of a snare has its note but no zone there, so TiMidity++
// is sent to the key without a zone rather than to one it can't load.
TEST(timidity_config, points_a_note_whose_samples_the_soundfont_leaves_out_at_a_key_without_a_zone)
{
    std::vector<std::string> names;
    for (int i = 1; i <= 128; ++i)
        names.push_back("Snare rr " + std::to_string(i));
    names.push_back("Kick");
    const zeverive::instrument_kit kit = kit_of(names);
    const zeverive::kit_instruments instruments = zeverive::make_instruments(kit);
    ASSERT_EQ(instruments.instruments[instruments.of_sample[128]].note.note, 36) << "the kick has its note";
    const std::string config = zeverive::timidity_config(kit, instruments, "c.sf2");
    EXPECT_NE(config.find("\n 38 %font \"c.sf2\" 128 0 38\n"), std::string::npos);
    EXPECT_NE(config.find("\n 36 %font \"c.sf2\" 128 0 0\n"), std::string::npos);
}

TEST(timidity_config, takes_the_first_key_without_a_zone_for_the_lacking_notes)
{
    const zeverive::instrument_kit kit = crowded_kit();
    const std::string config = zeverive::timidity_config(kit, zeverive::make_instruments(kit), "c.sf2");
    // 128 samples take every note: none is lacking.
    for (int note = 0; note < 128; ++note) {
        const std::string line = " " + std::to_string(note) + " %font \"c.sf2\" 128 0 " + std::to_string(note) + "\n";
        EXPECT_NE(config.find(line), std::string::npos) << note;
    }
}

}  // namespace
