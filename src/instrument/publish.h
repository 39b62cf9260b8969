// Writing a converted kit's instrument files into its folder, with the same
// promises as its WAV files: never over anything, complete or absent.
#pragma once

#include "instrument/instrument.h"
#include "wav/wav.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zeverive {

enum class instrument_format { hydrogen, drumgizmo, sf2, sfz };

// "hydrogen", "drumgizmo", "sf2" or "sfz"; false for any other word.
bool instrument_format_named(const std::string& word, instrument_format& format);

struct instrument_request {
    std::string kit_path;     // read once more for the SoundFont's sample data
    std::string folder;       // the kit's folder, where its WAV files are
    std::string folder_name;  // its last part, which names NAME.sf2 and NAME.sfz
    std::vector<instrument_format> formats;  // each once, in the order of the enum
};

enum class instruments_result {
    done,         // every file written or, as its name was taken, skipped
    interrupted,  // the user stopped the run; nothing is left half written
    fatal,        // a file could not be made; the message has been printed
};

// `kit` holds the kit's samples in kit order, each with the offset of its
// data in the kit file in `data_offsets`. Prints a line for every file and
// for every sample that no note or format can hold.
instruments_result publish_instruments(const instrument_request& request,
                                       const instrument_kit& kit,
                                       const std::vector<std::int64_t>& data_offsets,
                                       const output_settings& settings);

}  // namespace zeverive
