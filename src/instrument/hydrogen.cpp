// Hydrogen 1.2's drumkit.xml, element for element in the order its
// drumkit.xsd demands.
#include "instrument/instrument.h"
#include "instrument/shared.h"

#include <string>

namespace zeverive {

namespace {

// Hydrogen has no "no note": an instrument without midiOutNote gets one of
// its own choosing. Unmapped samples come after every mapped one, and
// Hydrogen plays the first instrument with a note, so theirs never sounds.
constexpr int no_mute_group = -1;
constexpr int hihat_mute_group = 0;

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

void instrument(std::string& out, std::size_t id, const instrument_sample& sample,
                const note_assignment& note)
{
    const bool hihat = is_hihat(note);
    open_element(out, 2, "instrument");
    element(out, 3, "id", std::to_string(id));
    element(out, 3, "name", xml_escaped(sample_display_name(sample)));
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
    if (is_mapped(note))
        element(out, 3, "midiOutNote", std::to_string(note.note));
    // A drum sample plays to its end whatever the note-off says.
    element(out, 3, "isStopNote", "false");
    element(out, 3, "sampleSelectionAlgo", "VELOCITY");
    element(out, 3, "isHihat", "-1");
    element(out, 3, "lower_cc", "0");
    element(out, 3, "higher_cc", "127");
    open_element(out, 3, "instrumentComponent");
    element(out, 4, "component_id", "0");
    element(out, 4, "gain", "1");
    open_element(out, 4, "layer");
    element(out, 5, "filename", xml_escaped(sample.file_name));
    element(out, 5, "min", "0");
    element(out, 5, "max", "1");
    element(out, 5, "gain", "1");
    element(out, 5, "pitch", "0");
    close_element(out, 4, "layer");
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
    for (std::size_t i = 0; i < kit.samples.size(); ++i)
        instrument(out, i, kit.samples[i], notes[i]);
    close_element(out, 1, "instrumentList");
    out += "</drumkit_info>\n";
    return out;
}

}  // namespace zeverive
