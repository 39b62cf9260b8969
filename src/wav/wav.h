// Turning one sample of an open kit into a WAV file of its own.
#pragma once

#include "platform/platform.h"

#include <array>
#include <cstdint>
#include <string>

namespace zeverive {

// Samples skipped because their output file already existed, over the run.
extern std::int32_t skipped_samples;

inline constexpr std::size_t wav_header_bytes = 44;

// The canonical 44-byte header of a mono 16-bit PCM file, little-endian
// whatever the host.
std::array<unsigned char, wav_header_bytes> wav_header(std::uint32_t data_bytes,
                                                      std::uint32_t rate_hz);

// The file name for a sample: its name without any directory or drive part,
// with ".wav" appended unless it already ends so.
std::string output_name(const std::string& sample_name);

enum class extract_result {
    written,        // a new, complete file
    skipped,        // something already stood under the name; data passed over
    kit_cut_short,  // the kit ended inside the data (a new file is still whole)
    fatal,          // the run must end: the message has been printed
};

// Expects the kit just before the sample's data and leaves it just behind.
extract_result extract_sample(const std::string& name, input_file& kit,
                              std::uint32_t data_bytes, std::uint32_t rate_hz);

}  // namespace zeverive
