// What the writers of the instrument files share; not part of the interface.
#pragma once

#include "instrument/instrument.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zeverive {

// Where the kit came from, in each format's description field.
inline constexpr std::string_view provenance = "Converted from a Varikon 2.0 drum kit by ZEVERIVE.";

inline constexpr std::string_view xml_declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// What the players show as the kit's name: its display name, or a visible
// stand-in when that is empty.
std::string kit_display_name(const instrument_kit& kit);

// A file name without its ".wav" in any case.
std::string wav_stem(std::string_view file_name);

// Whether the source says the instrument is meant for its note's part: not
// when it only took a free note.
bool meant_for_its_note(const note_assignment& assignment);

// The notes an instrument plays: its own, then those it fills.
std::vector<std::uint8_t> played_notes(const kit_instrument& instrument);

}  // namespace zeverive
