// A TiMidity++ configuration for the kit's SoundFont: TiMidity++ plays a
// SoundFont's drums only through a drum set that names each note.
#include "instrument/instrument.h"
#include "instrument/shared.h"

#include <algorithm>
#include <string>

namespace zeverive {

std::string timidity_config(const instrument_kit& kit, const kit_instruments& instruments,
                            std::string_view font_file_name)
{
    const std::vector<bool> keys = sf2_keys(kit, instruments);
    // A note the kit lacks plays a key without a zone: TiMidity++ says it
    // can't load it and stays silent, where the system's own set would play.
    const auto silent = std::find(keys.begin(), keys.end(), false);
    const std::size_t silent_key = silent == keys.end() ? 0 : static_cast<std::size_t>(silent - keys.begin());
    std::string out = "# " + std::string(provenance) + "\n";
    std::string_view stem = font_file_name;
    if (stem.size() >= 4 && stem.substr(stem.size() - 4) == ".sf2")
        stem.remove_suffix(4);
    out += "# Play a song with the kit from this folder: timidity -c \"" + std::string(stem) + ".cfg\" song.mid\n";
    out += "drumset 0\n";
    const std::string font = "\"" + std::string(font_file_name) + "\"";
    for (std::size_t note = 0; note < keys.size(); ++note) {
        const std::size_t key = keys[note] ? note : silent_key;
        out += " " + std::to_string(note) + " %font " + font + " 128 0 " + std::to_string(key) + "\n";
    }
    return out;
}

}  // namespace zeverive
