// An SFZ file of the opcodes every SFZ player has known since SFZ 1.
#include "instrument/instrument.h"
#include "instrument/shared.h"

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

sfz_file sfz_instrument(const instrument_kit& kit, const std::vector<note_assignment>& notes)
{
    sfz_file file;
    std::string& out = file.content;
    out += comment(kit_display_name(kit));
    out += comment(provenance);
    for (std::size_t i = 0; i < kit.samples.size(); ++i) {
        if (!is_mapped(notes[i]))
            continue;
        const instrument_sample& sample = kit.samples[i];
        if (!sfz_can_name(sample.file_name)) {
            file.cant_name.push_back(i);
            continue;
        }
        out += "\n";
        out += comment(sample_display_name(sample));
        // One-shot: a drum plays to its end whatever the note-off says.
        out += "<region> key=" + std::to_string(notes[i].note) + " loop_mode=one_shot";
        if (is_hihat(notes[i]))
            out += " group=1 off_by=1";
        // Last on its line: the value runs to the end, blanks and all.
        out += " sample=" + sample.file_name + "\n";
    }
    return file;
}

}  // namespace zeverive
