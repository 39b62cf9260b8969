// What the players' tests can't reach: kits beyond 128 samples and beyond
// DrumGizmo's 16 channels, and the names SFZ can't hold. Well-formed XML and
// what the players make of it are the player tests' (tests/players).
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
    const zeverive::sfz_file sfz = zeverive::sfz_instrument(kit, zeverive::kit_notes(kit));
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
    const zeverive::sfz_file sfz = zeverive::sfz_instrument(kit, zeverive::kit_notes(kit));
    EXPECT_NE(sfz.content.find("<region> key=42 loop_mode=one_shot group=1 off_by=1 sample=hihat closed.wav\n"),
              std::string::npos);
    EXPECT_NE(sfz.content.find("<region> key=46 loop_mode=one_shot group=1 off_by=1 sample=HH open.wav\n"),
              std::string::npos);
    EXPECT_NE(sfz.content.find("<region> key=82 loop_mode=one_shot group=1 off_by=1 sample=Hat Semi-Open.wav\n"),
              std::string::npos);
    EXPECT_NE(sfz.content.find("<region> key=36 loop_mode=one_shot sample=kick.wav\n"), std::string::npos);
}

TEST(sfz_instrument, keeps_syntax_out_of_its_comments)
{
    zeverive::instrument_kit kit = kit_of({"kick"});
    kit.name = "a<region>b=c/*d*/e\\f$g#h";
    const zeverive::sfz_file sfz = zeverive::sfz_instrument(kit, zeverive::kit_notes(kit));
    EXPECT_EQ(sfz.content.substr(0, sfz.content.find('\n')), "// a_region_b_c__d__e_f_g_h");
    EXPECT_EQ(count_of(sfz.content, "<"), 1u);
}

TEST(hydrogen_drumkit_xml, keeps_a_pad_kit_in_kit_order_and_shadows_the_unmapped)
{
    const zeverive::instrument_kit kit = crowded_kit();
    const std::string xml = zeverive::hydrogen_drumkit_xml(kit, zeverive::kit_notes(kit));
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
    const std::size_t start = xml.find("<id>" + std::to_string(id) + "</id>");
    return start == std::string::npos ? "" : xml.substr(start, xml.find("</instrument>", start) - start);
}

TEST(hydrogen_drumkit_xml, gives_each_general_midi_role_its_id_and_the_others_theirs_after)
{
    const zeverive::instrument_kit kit =
        kit_of({"Vox", "snare", "Ride 2", "kick", "Crash", "Hat Semi-Open", "HH open", "kick", "Conga"});
    const auto notes = zeverive::kit_notes(kit);
    const std::string xml = zeverive::hydrogen_drumkit_xml(kit, notes);
    EXPECT_EQ(count_of(xml, "<instrument>"), 18u + 3u);
    const struct {
        int id;
        const char* name;
        const char* note;
        bool layer;
    } expected[] = {{0, "kick", "36", true},           {1, "Stick", "37", false},
                    {2, "snare", "38", true},          {3, "Hand Clap", "39", false},
                    {4, "Snare Rimshot", "40", false}, {10, "HH open", "46", true},
                    // The second kick is meant for 35, which no role has.
                    {12, "Ride 2", "51", true},        {13, "Crash", "49", true},
                    {14, "Ride 2", "59", false},       {16, "Hat Semi-Open", "82", true},
                    {17, "Bell", "53", false},         {18, "Vox", "83", true},
                    {19, "kick", "35", true},          {20, "Conga", "63", true}};
    for (const auto& e : expected) {
        const std::string instrument = hydrogen_instrument(xml, e.id);
        EXPECT_NE(instrument.find(std::string("<name>") + e.name + "</name>"), std::string::npos) << e.id;
        EXPECT_NE(instrument.find(std::string("<midiOutNote>") + e.note + "</midiOutNote>"), std::string::npos) << e.id;
        EXPECT_EQ(instrument.find("<layer>") != std::string::npos, e.layer) << e.id;
    }
    EXPECT_EQ(hydrogen_instrument(xml, 21), "");
    EXPECT_EQ(count_of(xml, "<muteGroup>0</muteGroup>"), 2u) << "the open and the semi-open hat";
}

TEST(drumgizmo_kit, shares_the_16th_channel_among_all_samples_from_the_16th_on)
{
    std::vector<std::string> names;
    for (int i = 0; i < 20; ++i)
        names.push_back(i == 3 ? "others" : "s" + std::to_string(i));
    const zeverive::instrument_kit kit = kit_of(names);
    const zeverive::drumgizmo_files files = zeverive::drumgizmo_kit(kit, zeverive::kit_notes(kit));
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
    const zeverive::drumgizmo_files files = zeverive::drumgizmo_kit(kit, zeverive::kit_notes(kit));
    ASSERT_EQ(files.instruments.size(), 3u);
    EXPECT_EQ(files.instruments[0].path, "instruments/kick.xml");
    EXPECT_EQ(files.instruments[1].path, "instruments/KICK (2).xml");
    EXPECT_EQ(files.instruments[2].path, "instruments/kick (3).xml");
    EXPECT_NE(files.instruments[2].content.find("file=\"../kick.WAV\""), std::string::npos);
    // The midimap tells instruments apart by name: each name once.
    EXPECT_NE(files.midimap_xml.find("<map note=\"36\" instr=\"kick\"/>"), std::string::npos);
    EXPECT_NE(files.midimap_xml.find("<map note=\"35\" instr=\"KICK (2)\"/>"), std::string::npos);
    EXPECT_NE(files.midimap_xml.find("<map note=\"82\" instr=\"kick (3)\"/>"), std::string::npos);
}

TEST(drumgizmo_kit, maps_only_the_first_128_samples)
{
    const zeverive::instrument_kit kit = crowded_kit();
    const zeverive::drumgizmo_files files = zeverive::drumgizmo_kit(kit, zeverive::kit_notes(kit));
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
    const auto notes = zeverive::kit_notes(kit);
    ASSERT_EQ(notes[3].note, 44) << "the pedal hat's own note";

    EXPECT_EQ(count_of(zeverive::hydrogen_drumkit_xml(kit, notes), "<muteGroup>0</muteGroup>"), 3u);
    EXPECT_EQ(count_of(zeverive::drumgizmo_kit(kit, notes).kit_xml, "group=\"hihat\""), 3u);
    EXPECT_EQ(count_of(zeverive::sfz_instrument(kit, notes).content, "group=1 off_by=1"), 3u);
    // In the SoundFont: an exclusiveClass generator (57) of 1 per hi-hat zone.
    const zeverive::sf2_layout font = zeverive::sf2_instrument(kit, notes);
    EXPECT_EQ(count_of(font.tail, std::string("\x39\x00\x01\x00", 4)), 3u);
}

}  // namespace
