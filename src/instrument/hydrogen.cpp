// Hydrogen 1.2's drumkit.xml, element for element in the order its
// drumkit.xsd demands.
#include "instrument/instrument.h"
#include "instrument/note_table.h"
#include "instrument/shared.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

namespace zeverive {

namespace {

constexpr int no_mute_group = -1;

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
    {55, "Splash"}, {semi_open_hat_note, "Hat Semi-Open"}, {53, "Bell"},
}};

constexpr std::size_t no_instrument = static_cast<std::size_t>(-1);

struct instrument_slot {
    std::size_t instrument = no_instrument;  // no_instrument: a role the kit lacks, without a layer
    std::string_view role_name;
    int note = 0;
};

// The instrument that plays a note: the one meant for it, else the one
// that fills it; none when the kit has neither.
std::size_t player_of(const kit_instruments& instruments, std::uint8_t note)
{
    for (std::size_t i = 0; i < instruments.instruments.size(); ++i) {
        const kit_instrument& instrument = instruments.instruments[i];
        if (meant_for_its_note(instrument.note) && instrument.note.note == note)
            return i;
    }
    for (std::size_t i = 0; i < instruments.instruments.size(); ++i) {
        const std::vector<std::uint8_t>& fills = instruments.instruments[i].fills;
        if (std::find(fills.begin(), fills.end(), note) != fills.end())
            return i;
    }
    return no_instrument;
}

bool is_role_note(std::uint8_t note)
{
    return std::any_of(general_midi_roles.begin(), general_midi_roles.end(),
                       [note](const general_midi_role& role) { return role.note == note; });
}

// The instruments in id order: the General MIDI roles, each with the
// instrument that plays its note or none, then every other instrument in
// kit order, then one for each note an instrument fills that no role has.
// A kit in the pads' layout is no General MIDI kit: its instruments keep
// kit order. Hydrogen has no "no note" and plays the first instrument that
// has a note; an instrument with no note of its own takes the first
// instrument's, which plays instead.
std::vector<instrument_slot> instrument_slots(const kit_instruments& instruments)
{
    const std::vector<kit_instrument>& all = instruments.instruments;
    std::vector<instrument_slot> slots;
    std::vector<bool> placed(all.size(), false);
    const bool pads = std::any_of(all.begin(), all.end(),
                                  [](const kit_instrument& i) { return i.note.source == note_source::pad; });
    if (!pads && !all.empty()) {
        for (const general_midi_role& role : general_midi_roles) {
            const std::size_t player = player_of(instruments, role.note);
            if (player != no_instrument && all[player].note.note == role.note)
                placed[player] = true;
            slots.push_back({player, role.name, role.note});
        }
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (!placed[i])
            slots.push_back({i, {}, all[i].note.note});
    }
    for (std::size_t i = 0; i < all.size(); ++i) {
        for (const std::uint8_t fill : all[i].fills) {
            if (!is_role_note(fill))
                slots.push_back({i, {}, fill});
        }
    }
    std::array<bool, 128> held{};
    for (const kit_instrument& instrument : all) {
        for (const std::uint8_t note : played_notes(instrument))
            held[note] = true;
    }
    for (instrument_slot& slot : slots) {
        const bool own_note = slot.instrument == no_instrument ? !held[static_cast<std::size_t>(slot.note)]
                                                               : is_mapped(all[slot.instrument].note);
        if (!own_note)
            slot.note = -1;
    }
    for (instrument_slot& slot : slots) {
        if (slot.note < 0)
            slot.note = slots.front().note;
    }
    return slots;
}

// A fraction of 1 with six decimals, as Hydrogen writes its own: from
// whole millionths, so no host's printing of floating point can differ.
std::string decimal(std::uint64_t millionths)
{
    if (millionths >= 1000000)
        return "1";
    if (millionths == 0)
        return "0";
    std::string digits = std::to_string(millionths);
    digits.insert(0, 6 - digits.size(), '0');
    while (digits.back() == '0')
        digits.pop_back();
    return "0." + digits;
}

// A layer's velocities as Hydrogen's 0 to 1, which it compares with a
// MIDI velocity over 127: the bounds lie halfway between whole MIDI
// velocities, so no rounding puts a velocity in two layers or none. Each
// microphone's layers start apart from the instrument's others: Hydrogen
// counts the turns of round robins by the instrument's id times 10 plus the
// layer's start, in single precision, and where two microphones' counts
// fall on one float, the microphones of one hit take turns of their own.
// Ids up to 400 give counts below 4096, where floats lie 1/2048 apart; 500
// millionths a microphone stays that far apart, and an instrument's six
// microphone words at most start within the half step below a layer's
// first velocity.
constexpr std::uint64_t microphone_start_millionths = 500;

std::pair<std::string, std::string> layer_bounds(const velocity_range& range, std::size_t microphone)
{
    const auto millionths = [](std::uint64_t half_steps) { return (half_steps * 1000000 + 127) / 254; };
    const std::uint64_t low = range.low == 0 ? 0 : millionths(2u * range.low - 1);
    const std::uint64_t high = range.high == 127 ? 1000000 : millionths(2u * range.high + 1);
    return {decimal(low + microphone * microphone_start_millionths), decimal(high)};
}

// The kit's components: "Main" for instruments of one microphone, then one
// for each microphone word, in the order the kit first names them.
std::vector<std::string> component_names(const kit_instruments& instruments)
{
    std::vector<std::string> names = {"Main"};
    for (const kit_instrument& instrument : instruments.instruments) {
        for (const std::string& microphone : instrument.microphones) {
            if (!microphone.empty() && std::find(names.begin(), names.end(), microphone) == names.end())
                names.push_back(microphone);
        }
    }
    return names;
}

std::size_t component_id(const std::vector<std::string>& components, const std::string& microphone)
{
    const auto at = std::find(components.begin(), components.end(), microphone);
    return at == components.end() ? 0 : static_cast<std::size_t>(at - components.begin());
}

bool takes_turns(const kit_instrument& instrument)
{
    return std::any_of(instrument.round_robins.begin(), instrument.round_robins.end(),
                       [](std::size_t turns) { return turns > 1; });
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

// The layers of one of the instrument's microphones (an index into its
// microphones), whose bounds start apart from its other microphones'.
void layers(std::string& out, const kit_instrument& instrument, std::size_t microphone, const instrument_kit& kit)
{
    for (const layer_member& member : instrument.members) {
        if (member.microphone != microphone)
            continue;
        const auto [low, high] =
            layer_bounds(layer_velocities(member.velocity_layer, instrument.velocity_layers), microphone);
        open_element(out, 4, "layer");
        element(out, 5, "filename", xml_escaped(kit.samples[member.sample].file_name));
        element(out, 5, "min", low);
        element(out, 5, "max", high);
        element(out, 5, "gain", "1");
        element(out, 5, "pitch", "0");
        close_element(out, 4, "layer");
    }
}

void instrument(std::string& out, std::size_t id, const instrument_slot& slot, const instrument_kit& kit,
                const kit_instruments& instruments, const std::vector<std::string>& components)
{
    const kit_instrument* played =
        slot.instrument == no_instrument ? nullptr : &instruments.instruments[slot.instrument];
    const int mute_group = played != nullptr && played->choke != 0 ? static_cast<int>(played->choke) - 1 : no_mute_group;
    open_element(out, 2, "instrument");
    element(out, 3, "id", std::to_string(id));
    element(out, 3, "name", played != nullptr ? xml_escaped(played->name) : std::string(slot.role_name));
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
    element(out, 3, "muteGroup", std::to_string(mute_group));
    element(out, 3, "midiOutChannel", "-1");
    element(out, 3, "midiOutNote", std::to_string(slot.note));
    // A drum sample plays to its end whatever the note-off says.
    element(out, 3, "isStopNote", "false");
    element(out, 3, "sampleSelectionAlgo", played != nullptr && takes_turns(*played) ? "ROUND_ROBIN" : "VELOCITY");
    element(out, 3, "isHihat", "-1");
    element(out, 3, "lower_cc", "0");
    element(out, 3, "higher_cc", "127");
    const std::size_t microphones = played != nullptr ? played->microphones.size() : 1;
    for (std::size_t microphone = 0; microphone < microphones; ++microphone) {
        const std::size_t component =
            played != nullptr ? component_id(components, played->microphones[microphone]) : 0;
        open_element(out, 3, "instrumentComponent");
        element(out, 4, "component_id", std::to_string(component));
        element(out, 4, "gain", "1");
        if (played != nullptr)
            layers(out, *played, microphone, kit);
        close_element(out, 3, "instrumentComponent");
    }
    close_element(out, 2, "instrument");
}

}  // namespace

std::string hydrogen_drumkit_xml(const instrument_kit& kit, const kit_instruments& instruments)
{
    std::string out(xml_declaration);
    out += "<drumkit_info xmlns=\"http://www.hydrogen-music.org/drumkit\">\n";
    element(out, 1, "name", xml_escaped(kit_display_name(kit)));
    element(out, 1, "author", "");
    element(out, 1, "info", provenance);
    element(out, 1, "license", "");
    element(out, 1, "image", "");
    element(out, 1, "imageLicense", "");
    const std::vector<std::string> components = component_names(instruments);
    open_element(out, 1, "componentList");
    for (std::size_t id = 0; id < components.size(); ++id) {
        open_element(out, 2, "drumkitComponent");
        element(out, 3, "id", std::to_string(id));
        element(out, 3, "name", xml_escaped(components[id]));
        element(out, 3, "volume", "1");
        close_element(out, 2, "drumkitComponent");
    }
    close_element(out, 1, "componentList");
    open_element(out, 1, "instrumentList");
    const std::vector<instrument_slot> slots = instrument_slots(instruments);
    for (std::size_t id = 0; id < slots.size(); ++id)
        instrument(out, id, slots[id], kit, instruments, components);
    close_element(out, 1, "instrumentList");
    out += "</drumkit_info>\n";
    return out;
}

}  // namespace zeverive
