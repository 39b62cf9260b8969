// One sample as one WAV file: the canonical header and the sample's bytes,
// nothing else.
#pragma once

#include "publish/publish.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace zeverive {

inline constexpr std::size_t wav_header_bytes = 44;

// The canonical 44-byte header of a PCM file of the samples' sound (pcm.h),
// little-endian whatever the host.
std::array<unsigned char, wav_header_bytes> wav_header(std::uint32_t data_bytes);

// A sample's file in memory: room for the header, then its data, in one
// allocation of the file's size.
struct sample_buffer {
    std::unique_ptr<unsigned char[]> bytes;
    std::uint32_t data_bytes = 0;
    unsigned char* data() const { return bytes.get() + wav_header_bytes; }
};

// False when the memory can't be had.
bool allocate_sample_buffer(sample_buffer& buffer, std::uint32_t data_bytes);

// Writes the header before the buffer's data and publishes the whole as
// `name` in `directory`, complete or absent: written, exists, interrupted
// or fatal (each but written with its line printed). The caller has just
// found the name free.
publish_result write_wav(const std::string& directory, const std::string& name,
                         sample_buffer& buffer, const output_settings& settings);

}  // namespace zeverive
