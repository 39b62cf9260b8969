// What the writers of the instrument files share; not part of the interface.
#pragma once

#include "instrument/instrument.h"

#include <string>
#include <string_view>

namespace zeverive {

// Where the kit came from, in each format's description field.
inline constexpr std::string_view provenance = "Converted from a Varikon 2.0 drum kit by ZEVERIVE.";

inline constexpr std::string_view xml_declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// What the players show as the kit's name: its display name, or a visible
// stand-in when that is empty.
std::string kit_display_name(const instrument_kit& kit);

// A file name without its ".wav" in any case.
std::string wav_stem(std::string_view file_name);

// The hi-hats (closed, pedal, open) cut each other off in every format, as
// one cymbal does on a real kit: the samples whose names gave them a
// hi-hat's note, not those that took one as a free note.
bool is_hihat(const note_assignment& assignment);

bool is_mapped(const note_assignment& assignment);

}  // namespace zeverive
