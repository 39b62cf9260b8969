// DrumGizmo 2.0's kit: the kit file, its MIDI map and an instrument file per
// sample.
#include "instrument/instrument.h"
#include "instrument/shared.h"

#include <algorithm>
#include <string>

namespace zeverive {

namespace {

constexpr std::string_view hihat_group = "hihat";

std::string attribute(std::string_view name, std::string_view value)
{
    return " " + std::string(name) + "=\"" + xml_escaped(value) + "\"";
}

// DrumGizmo renders 16 channels at the most and leaves any further channel
// silent: the first 15 samples have a channel each, the 16th channel carries
// the 16th sample and all after it.
constexpr std::size_t channel_limit = 16;
constexpr std::string_view shared_channel = "others";

std::size_t channel_of(std::size_t sample)
{
    return std::min(sample, channel_limit - 1);
}

// The file names are safe in a folder already; without ".wav" and made
// unique they are safe and unique as names of instrument files and of
// channels, which DrumGizmo's file output also puts in file names.
std::vector<std::string> file_stems(const instrument_kit& kit)
{
    std::vector<std::string> stems;
    stems.reserve(kit.samples.size());
    for (const instrument_sample& sample : kit.samples)
        stems.push_back(wav_stem(sample.file_name));
    return unique_names(stems);
}

std::vector<std::string> channel_names(const std::vector<std::string>& stems)
{
    if (stems.size() <= channel_limit)
        return stems;
    std::vector<std::string> channels(stems.begin(), stems.begin() + channel_limit - 1);
    channels.emplace_back(shared_channel);
    return unique_names(channels);
}

std::vector<std::string> instrument_names(const instrument_kit& kit)
{
    std::vector<std::string> names;
    names.reserve(kit.samples.size());
    for (const instrument_sample& sample : kit.samples)
        names.push_back(sample_display_name(sample));
    return unique_names(names);
}

std::string instrument_path(const std::string& stem)
{
    return std::string(drumgizmo_instrument_directory) + "/" + stem + ".xml";
}

std::string instrument_xml(const std::string& name, const std::string& channel,
                           const instrument_sample& sample)
{
    std::string out(xml_declaration);
    out += "<instrument" + attribute("version", "2.0") + attribute("name", name) + ">\n";
    out += " <samples>\n";
    out += "  <sample" + attribute("name", name) + attribute("power", "1") + ">\n";
    out += "   <audiofile" + attribute("channel", channel) + attribute("file", "../" + sample.file_name) +
           attribute("filechannel", "1") + "/>\n";
    out += "  </sample>\n";
    out += " </samples>\n";
    out += "</instrument>\n";
    return out;
}

}  // namespace

drumgizmo_files drumgizmo_kit(const instrument_kit& kit, const std::vector<note_assignment>& notes)
{
    const std::vector<std::string> stems = file_stems(kit);
    const std::vector<std::string> channels = channel_names(stems);
    const std::vector<std::string> names = instrument_names(kit);
    drumgizmo_files files;

    std::string& out = files.kit_xml;
    out = xml_declaration;
    out += "<drumkit" + attribute("version", "2.0") + attribute("name", kit_display_name(kit)) +
           attribute("samplerate", std::to_string(pcm::rate_hz)) + ">\n";
    out += " <metadata>\n";
    out += "  <title>" + xml_escaped(kit_display_name(kit)) + "</title>\n";
    out += "  <description>" + std::string(provenance) + "</description>\n";
    out += " </metadata>\n";
    out += " <channels>\n";
    for (const std::string& channel : channels)
        out += "  <channel" + attribute("name", channel) + "/>\n";
    out += " </channels>\n";
    out += " <instruments>\n";
    for (std::size_t i = 0; i < kit.samples.size(); ++i) {
        const bool hihat = is_hihat(notes[i]);
        const std::string& channel = channels[channel_of(i)];
        out += "  <instrument" + attribute("name", names[i]) + attribute("file", instrument_path(stems[i])) +
               (hihat ? attribute("group", hihat_group) : "") + ">\n";
        out += "   <channelmap" + attribute("in", channel) + attribute("out", channel) +
               attribute("main", "true") + "/>\n";
        out += "  </instrument>\n";
        files.instruments.push_back({instrument_path(stems[i]), instrument_xml(names[i], channel, kit.samples[i])});
    }
    out += " </instruments>\n";
    out += "</drumkit>\n";

    files.midimap_xml = xml_declaration;
    files.midimap_xml += "<midimap>\n";
    for (std::size_t i = 0; i < kit.samples.size(); ++i) {
        if (is_mapped(notes[i]))
            files.midimap_xml += " <map" + attribute("note", std::to_string(notes[i].note)) +
                                 attribute("instr", names[i]) + "/>\n";
    }
    files.midimap_xml += "</midimap>\n";
    return files;
}

}  // namespace zeverive
