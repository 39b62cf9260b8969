// The sound of every sample, as a kit holds it and as every file the tool
// makes of it says: mono 16-bit PCM at 44,100 Hz. The one home of these
// figures; the kit format, the WAV header and the instrument files ask here.
#pragma once

#include <cstdint>

namespace zeverive::pcm {

inline constexpr std::uint32_t rate_hz = 44100;
inline constexpr std::uint16_t channels = 1;
inline constexpr std::uint16_t bits_per_value = 16;
// A frame holds one value of each channel.
inline constexpr std::uint16_t bytes_per_frame = channels * bits_per_value / 8;

}  // namespace zeverive::pcm
