// An SFZ file of the opcodes every SFZ player has known since SFZ 1.
#include "instrument/instrument.h"
#include "instrument/shared.h"

#include <algorithm>
#include <string>

namespace zeverive {

namespace {

// With sample= last on its line, its value runs to the line's end, blanks,
// '=', '$' and '#' and all (Polyphone, sfizz); a '\\' would still name a
// folder, '<' or '>' a header.
constexpr std::string_view sfz_special = "<>\\";

// Comments hold display names; what a careless reader might take for a
// header, an opcode or the start of a block comment is left out of them.
std::string comment(std::string_view text)
{
    constexpr std::string_view unsafe = "=<>\\$#/*";
    std::string line = "// ";
    for (const char c : text)
        line.push_back(unsafe.find(c) == std::string_view::npos ? c : '_');
    return line + "\n";
}

}  // namespace

bool sfz_can_name(std::string_view file_name)
{
    if (file_name.empty() || file_name.front() == '*')
        return false;
    for (const char c : file_name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return false;
    }
    return file_name.find_first_of(sfz_special) == std::string_view::npos;
}

sfz_file sfz_instrument(const instrument_kit& kit, const kit_instruments& instruments)
{
    sfz_file file;
    std::string& out = file.content;
    out += comment(kit_display_name(kit));
    out += comment(provenance);
    std::vector<bool> refused(kit.samples.size(), false);
    for (const kit_instrument& instrument : instruments.instruments) {
        for (const std::uint8_t note : played_notes(instrument)) {
            for (const layer_member& member : instrument.members) {
                const instrument_sample& sample = kit.samples[member.sample];
                if (!sfz_can_name(sample.file_name)) {
                    if (!refused[member.sample])
                        file.cant_name.push_back(member.sample);
                    refused[member.sample] = true;
                    continue;
                }
                out += "\n";
                out += comment(sample_display_name(sample, kit.names_code_page));
                // One-shot: a drum plays to its end whatever the note-off says.
                out += "<region> key=" + std::to_string(note) + " loop_mode=one_shot";
                if (instrument.velocity_layers > 1) {
                    const velocity_range range = layer_velocities(member.velocity_layer, instrument.velocity_layers);
                    out += " lovel=" + std::to_string(range.low) + " hivel=" + std::to_string(range.high);
                }
                const std::size_t turns = instrument.round_robins[member.velocity_layer];
                if (turns > 1)
                    out += " seq_length=" + std::to_string(turns) + " seq_position=" +
                           std::to_string(member.round_robin + 1);
                if (instrument.choke != 0)
                    out += " group=" + std::to_string(instrument.choke) + " off_by=" + std::to_string(instrument.choke);
                // Last on its line: the value runs to the end, blanks and all.
                out += " sample=" + sample.file_name + "\n";
            }
        }
    }
    std::sort(file.cant_name.begin(), file.cant_name.end());
    return file;
}

}  // namespace zeverive
