// Reading one kit file from its magic to its last sample entry.
#pragma once

#include "wav/wav.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zeverive {

// What the walk of a kit does with each sample.
enum class kit_action {
    convert,  // write it as a WAV file
    list,     // print a line about it and pass over its data
};

struct kit_settings {
    kit_action action = kit_action::convert;
    bool collect_samples = false;  // note every sample whose file is there, for instrument files
    // Where this kit's files go and how they are named. A kit folder is
    // made, parents and all, when its first file is written.
    output_settings output;
};

enum class kit_result {
    converted,    // every entry handled
    failed,       // the reason has been printed; the run goes on
    interrupted,  // the user stopped the run; nothing is left half written
    fatal,        // the run must end: the message has been printed
};

// A sample whose file the conversion wrote or found already there.
struct converted_sample {
    std::string stored_name;
    std::string file_name;          // the file's name in its folder, as the host stores it
    std::uint32_t data_bytes = 0;
    std::int64_t data_offset = 0;   // where its data lies in the kit
};

// What one kit adds to the run's tally.
struct kit_outcome {
    kit_result result = kit_result::failed;
    std::vector<converted_sample> samples;  // when collected, in kit order
    std::int32_t skipped_samples = 0;  // their file already existed
    std::int32_t listed_samples = 0;
    std::int64_t listed_bytes = 0;
};

// Converts or lists the kit, as the settings say, printing every step.
kit_outcome convert_kit(const std::string& path, const kit_settings& settings);

// Seconds of 16-bit mono sound at 44,100 Hz in so many bytes, with three
// decimals.
std::string seconds_text(std::int64_t data_bytes);

}  // namespace zeverive
