// DrumGizmo 2.0's kit: the kit file, its MIDI map and an instrument file per
// instrument.
#include "instrument/instrument.h"
#include "instrument/note_table.h"
#include "instrument/shared.h"

#include <algorithm>
#include <string>

namespace zeverive {

namespace {

std::string attribute(std::string_view name, std::string_view value)
{
    return " " + std::string(name) + "=\"" + xml_escaped(value) + "\"";
}

// DrumGizmo renders 16 channels at the most and leaves any further channel
// silent: the first 15 microphones have a channel each, the 16th channel
// carries the 16th and all after it.
constexpr std::size_t channel_limit = 16;
constexpr std::string_view shared_channel = "others";

// The sample of each of the instrument's microphones that comes first in
// kit order: it names the microphone's channel.
std::vector<std::size_t> microphone_samples(const kit_instrument& instrument)
{
    std::vector<std::size_t> first(instrument.microphones.size(), static_cast<std::size_t>(-1));
    for (const layer_member& member : instrument.members)
        first[member.microphone] = std::min(first[member.microphone], member.sample);
    return first;
}

std::size_t first_sample(const kit_instrument& instrument)
{
    const std::vector<std::size_t> first = microphone_samples(instrument);
    return *std::min_element(first.begin(), first.end());
}

// The file names are safe in a folder already; without ".wav" and made
// unique they are safe and unique as names of instrument files and of
// channels, which DrumGizmo's file output also puts in file names.
std::vector<std::string> file_stems(const instrument_kit& kit, const kit_instruments& instruments)
{
    std::vector<std::string> stems;
    stems.reserve(instruments.instruments.size());
    for (const kit_instrument& instrument : instruments.instruments)
        stems.push_back(wav_stem(kit.samples[first_sample(instrument)].file_name));
    return unique_names(stems);
}

// Each instrument's channels, one per microphone, in the order of the
// instruments: the place of its first in the list of all.
struct channel_plan {
    std::vector<std::string> names;                  // the kit's channels
    std::vector<std::vector<std::size_t>> of_instrument;  // per instrument, per microphone: into names
};

channel_plan plan_channels(const instrument_kit& kit, const kit_instruments& instruments)
{
    std::vector<std::string> wanted;
    channel_plan plan;
    for (const kit_instrument& instrument : instruments.instruments) {
        std::vector<std::size_t> own;
        for (const std::size_t sample : microphone_samples(instrument)) {
            own.push_back(std::min(wanted.size(), channel_limit - 1));
            wanted.push_back(wav_stem(kit.samples[sample].file_name));
        }
        plan.of_instrument.push_back(own);
    }
    if (wanted.size() > channel_limit) {
        wanted.resize(channel_limit - 1);
        wanted.emplace_back(shared_channel);
    }
    plan.names = unique_names(wanted);
    return plan;
}

std::vector<std::string> instrument_names(const kit_instruments& instruments)
{
    std::vector<std::string> names;
    names.reserve(instruments.instruments.size());
    for (const kit_instrument& instrument : instruments.instruments)
        names.push_back(instrument.name);
    return unique_names(names);
}

std::string instrument_path(const std::string& stem)
{
    return std::string(drumgizmo_instrument_directory) + "/" + stem + ".xml";
}

// DrumGizmo plays the sample whose power lies nearest the note's velocity
// laid over the span of the instrument's powers (0 to 127 onto a little
// inside of it, by how many samples it has). The softest and the loudest
// layer stand at both ends once more, so that the span is the same
// whatever the layers, and each layer's power lies where DrumGizmo's
// choice turns from it to the next at the even share's end. Powers are
// millionths: the recently played, which DrumGizmo also shuns, only decide
// between the round robins of a layer, whose power is one.
constexpr double power_span = 1000000.0;

struct powered_sample {
    std::size_t velocity_layer = 0;
    std::size_t round_robin = 0;
    long power = 1;
};

std::vector<powered_sample> powered_samples(const kit_instrument& instrument)
{
    std::vector<powered_sample> samples;
    const std::size_t layers = instrument.velocity_layers;
    for (std::size_t layer = 0; layer < layers; ++layer) {
        for (std::size_t turn = 0; turn < instrument.round_robins[layer]; ++turn)
            samples.push_back({layer, turn, 1});
    }
    if (layers == 1)
        return samples;
    const std::size_t ends = instrument.round_robins.front() + instrument.round_robins.back();
    const double width = static_cast<double>(std::max<std::size_t>(samples.size() + ends, 26));
    // Where a velocity falls in the span: DrumGizmo's own mapping.
    const auto at = [width](double velocity) { return velocity / 127.0 * (1 - 1 / width) + 1 / (2 * width); };
    std::vector<double> power(layers);
    power[0] = at(layer_velocities(0, layers).high + 0.5) / 2;
    for (std::size_t layer = 1; layer < layers; ++layer)
        power[layer] = 2 * at(layer_velocities(layer - 1, layers).high + 0.5) - power[layer - 1];
    for (powered_sample& sample : samples)
        sample.power = static_cast<long>(power[sample.velocity_layer] * power_span + 0.5);
    for (std::size_t turn = 0; turn < instrument.round_robins.front(); ++turn)
        samples.push_back({0, turn, 0});
    for (std::size_t turn = 0; turn < instrument.round_robins.back(); ++turn)
        samples.push_back({layers - 1, turn, static_cast<long>(power_span)});
    return samples;
}

std::string instrument_xml(const std::string& name, const kit_instrument& instrument,
                           const std::vector<std::string>& channels, const std::vector<std::size_t>& channel_of,
                           const instrument_kit& kit)
{
    std::string out(xml_declaration);
    out += "<instrument" + attribute("version", "2.0") + attribute("name", name) + ">\n";
    out += " <samples>\n";
    const std::vector<powered_sample> samples = powered_samples(instrument);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const std::string sample_name = samples.size() == 1 ? name : name + "-" + std::to_string(i + 1);
        // Normalized, it plays a soft note softly; else at full level.
        out += "  <sample" + attribute("name", sample_name) + attribute("power", std::to_string(samples[i].power)) +
               attribute("normalized", "true") + ">\n";
        for (const layer_member& member : instrument.members) {
            if (member.velocity_layer != samples[i].velocity_layer || member.round_robin != samples[i].round_robin)
                continue;
            out += "   <audiofile" + attribute("channel", channels[channel_of[member.microphone]]) +
                   attribute("file", "../" + kit.samples[member.sample].file_name) + attribute("filechannel", "1") +
                   "/>\n";
        }
        out += "  </sample>\n";
    }
    out += " </samples>\n";
    out += "</instrument>\n";
    return out;
}

}  // namespace

drumgizmo_files drumgizmo_kit(const instrument_kit& kit, const kit_instruments& instruments)
{
    const std::vector<std::string> stems = file_stems(kit, instruments);
    const channel_plan channels = plan_channels(kit, instruments);
    const std::vector<std::string> names = instrument_names(instruments);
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
    for (const std::string& channel : channels.names)
        out += "  <channel" + attribute("name", channel) + "/>\n";
    out += " </channels>\n";
    out += " <instruments>\n";
    for (std::size_t i = 0; i < instruments.instruments.size(); ++i) {
        const kit_instrument& instrument = instruments.instruments[i];
        const std::vector<std::size_t>& own = channels.of_instrument[i];
        const std::string group =
            instrument.choke == 0 ? std::string() : std::string(choke_pairs()[instrument.choke - 1].label);
        out += "  <instrument" + attribute("name", names[i]) + attribute("file", instrument_path(stems[i])) +
               (group.empty() ? "" : attribute("group", group)) + ">\n";
        std::vector<std::size_t> mapped;
        for (const std::size_t channel : own) {
            if (std::find(mapped.begin(), mapped.end(), channel) != mapped.end())
                continue;
            mapped.push_back(channel);
            const std::string& name = channels.names[channel];
            out += "   <channelmap" + attribute("in", name) + attribute("out", name) + attribute("main", "true") + "/>\n";
        }
        out += "  </instrument>\n";
        files.instruments.push_back(
            {instrument_path(stems[i]), instrument_xml(names[i], instrument, channels.names, own, kit)});
    }
    out += " </instruments>\n";
    out += "</drumkit>\n";

    files.midimap_xml = xml_declaration;
    files.midimap_xml += "<midimap>\n";
    for (std::size_t i = 0; i < instruments.instruments.size(); ++i) {
        for (const std::uint8_t note : played_notes(instruments.instruments[i]))
            files.midimap_xml +=
                " <map" + attribute("note", std::to_string(note)) + attribute("instr", names[i]) + "/>\n";
    }
    files.midimap_xml += "</midimap>\n";
    return files;
}

}  // namespace zeverive
