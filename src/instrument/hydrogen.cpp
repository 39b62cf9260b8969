// Hydrogen 1.2's drumkit.xml, element for element in the order its
// drumkit.xsd demands.
#include "instrument/instrument.h"
#include "instrument/shared.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace zeverive {

namespace {

constexpr int no_mute_group = -1;
constexpr int hihat_mute_group = 0;

// Hydrogen's songs name instruments by id, and its own General MIDI songs
// were written for its GMRockKit: a kit whose instruments have that kit's
// ids in that kit's order plays them right.
struct general_midi_role {
    std::uint8_t note;
    std::string_view name;
};

constexpr std::array<general_midi_role, 18> general_midi_roles = {{
    {36, "Kick"}, {37, "Stick"}, {38, "Snare"}, {39, "Hand Clap"}, {40, "Snare Rimshot"},
    {41, "Floor Tom"}, {42, "Hat Closed"}, {43, "Tom 2"}, {44, "Hat Pedal"}, {45, "Tom 1"},
    {46, "Hat Open"}, {56, "Cowbell"}, {51, "Ride"}, {49, "Crash"}, {59, "Ride 2"},
    {55, "Splash"}, {82, "Hat Semi-Open"}, {53, "Bell"},
}};

// A sample plays a role when the map meant it for the role's note: not
// when it only took that note as a free one.
bool plays_role(const note_assignment& note, const general_midi_role& role)
{
    const bool meant = note.source == note_source::chosen || note.source == note_source::named ||
                       note.source == note_source::second;
    return meant && note.note == role.note;
}

constexpr std::size_t no_sample = static_cast<std::size_t>(-1);

struct instrument_slot {
    std::size_t sample = no_sample;  // no_sample: a role the kit lacks, without a layer
    std::string_view role_name;
    int note = 0;
};

// The instruments in id order: the General MIDI roles, each with its sample
// or none, then every other sample in kit order. A kit in the pads' layout
// is no General MIDI kit: its samples keep kit order. Hydrogen has no "no
// note" and plays the first instrument that has a note; an instrument with
// no note of its own takes the first instrument's, which plays instead.
std::vector<instrument_slot> instrument_slots(const std::vector<note_assignment>& notes)
{
    std::vector<instrument_slot> slots;
    std::vector<bool> placed(notes.size(), false);
    const bool pads = std::any_of(notes.begin(), notes.end(),
                                  [](const note_assignment& n) { return n.source == note_source::pad; });
    if (!pads && !notes.empty()) {
        for (const general_midi_role& role : general_midi_roles) {
            instrument_slot slot{no_sample, role.name, role.note};
            for (std::size_t i = 0; i < notes.size() && slot.sample == no_sample; ++i) {
                if (plays_role(notes[i], role)) {
                    slot.sample = i;
                    placed[i] = true;
                }
            }
            slots.push_back(slot);
        }
    }
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (!placed[i])
            slots.push_back({i, {}, notes[i].note});
    }
    std::array<bool, 128> held{};
    for (const note_assignment& note : notes) {
        if (is_mapped(note))
            held[note.note] = true;
    }
    for (instrument_slot& slot : slots) {
        const bool own_note = slot.sample == no_sample ? !held[static_cast<std::size_t>(slot.note)] : is_mapped(notes[slot.sample]);
        if (!own_note)
            slot.note = -1;
    }
    for (instrument_slot& slot : slots) {
        if (slot.note < 0)
            slot.note = slots.front().note;
    }
    return slots;
}

void element(std::string& out, int depth, std::string_view name, std::string_view value)
{
    out.append(static_cast<std::size_t>(depth), ' ');
    out += "<";
    out += name;
    out += ">";
    out += value;
    out += "</";
    out += name;
    out += ">\n";
}

void open_element(std::string& out, int depth, std::string_view name)
{
    out.append(static_cast<std::size_t>(depth), ' ');
    out += "<";
    out += name;
    out += ">\n";
}

void close_element(std::string& out, int depth, std::string_view name)
{
    out.append(static_cast<std::size_t>(depth), ' ');
    out += "</";
    out += name;
    out += ">\n";
}

void instrument(std::string& out, std::size_t id, const instrument_slot& slot, const instrument_kit& kit,
                const std::vector<note_assignment>& notes)
{
    const bool has_sample = slot.sample != no_sample;
    const bool hihat = has_sample && is_hihat(notes[slot.sample]);
    open_element(out, 2, "instrument");
    element(out, 3, "id", std::to_string(id));
    element(out, 3, "name",
            has_sample ? xml_escaped(sample_display_name(kit.samples[slot.sample])) : std::string(slot.role_name));
    element(out, 3, "volume", "1");
    element(out, 3, "isMuted", "false");
    element(out, 3, "isSoloed", "false");
    element(out, 3, "pan", "0");
    element(out, 3, "pitchOffset", "0");
    element(out, 3, "randomPitchFactor", "0");
    element(out, 3, "gain", "1");
    element(out, 3, "applyVelocity", "true");
    element(out, 3, "filterActive", "false");
    element(out, 3, "filterCutoff", "1");
    element(out, 3, "filterResonance", "0");
    element(out, 3, "Attack", "0");
    element(out, 3, "Decay", "0");
    element(out, 3, "Sustain", "1");
    element(out, 3, "Release", "1000");
    element(out, 3, "muteGroup", std::to_string(hihat ? hihat_mute_group : no_mute_group));
    element(out, 3, "midiOutChannel", "-1");
    element(out, 3, "midiOutNote", std::to_string(slot.note));
    // A drum sample plays to its end whatever the note-off says.
    element(out, 3, "isStopNote", "false");
    element(out, 3, "sampleSelectionAlgo", "VELOCITY");
    element(out, 3, "isHihat", "-1");
    element(out, 3, "lower_cc", "0");
    element(out, 3, "higher_cc", "127");
    open_element(out, 3, "instrumentComponent");
    element(out, 4, "component_id", "0");
    element(out, 4, "gain", "1");
    if (has_sample) {
        open_element(out, 4, "layer");
        element(out, 5, "filename", xml_escaped(kit.samples[slot.sample].file_name));
        element(out, 5, "min", "0");
        element(out, 5, "max", "1");
        element(out, 5, "gain", "1");
        element(out, 5, "pitch", "0");
        close_element(out, 4, "layer");
    }
    close_element(out, 3, "instrumentComponent");
    close_element(out, 2, "instrument");
}

}  // namespace

std::string hydrogen_drumkit_xml(const instrument_kit& kit, const std::vector<note_assignment>& notes)
{
    std::string out(xml_declaration);
    out += "<drumkit_info xmlns=\"http://www.hydrogen-music.org/drumkit\">\n";
    element(out, 1, "name", xml_escaped(kit_display_name(kit)));
    element(out, 1, "author", "");
    element(out, 1, "info", provenance);
    element(out, 1, "license", "");
    element(out, 1, "image", "");
    element(out, 1, "imageLicense", "");
    open_element(out, 1, "componentList");
    open_element(out, 2, "drumkitComponent");
    element(out, 3, "id", "0");
    element(out, 3, "name", "Main");
    element(out, 3, "volume", "1");
    close_element(out, 2, "drumkitComponent");
    close_element(out, 1, "componentList");
    open_element(out, 1, "instrumentList");
    const std::vector<instrument_slot> slots = instrument_slots(notes);
    for (std::size_t id = 0; id < slots.size(); ++id)
        instrument(out, id, slots[id], kit, notes);
    close_element(out, 1, "instrumentList");
    out += "</drumkit_info>\n";
    return out;
}

}  // namespace zeverive
