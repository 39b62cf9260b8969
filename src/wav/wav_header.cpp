#include "wav/little_endian.h"
#include "wav/pcm.h"
#include "wav/wav.h"

namespace zeverive {

namespace {

void put_tag(unsigned char* at, const char (&tag)[5])
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(tag[i]);
}

}  // namespace

std::array<unsigned char, wav_header_bytes> wav_header(std::uint32_t data_bytes)
{
    using little_endian::put_u16;
    using little_endian::put_u32;
    // The sizes of what follows the RIFF size field up to the data, and of
    // the fmt chunk's body.
    constexpr std::uint32_t riff_bytes_before_data = wav_header_bytes - 8;
    constexpr std::uint32_t fmt_body_bytes = 16;
    constexpr std::uint16_t pcm_format = 1;

    std::array<unsigned char, wav_header_bytes> header{};
    unsigned char* at = header.data();
    put_tag(at + 0, "RIFF");
    put_u32(at + 4, data_bytes + riff_bytes_before_data);
    put_tag(at + 8, "WAVE");
    put_tag(at + 12, "fmt ");
    put_u32(at + 16, fmt_body_bytes);
    put_u16(at + 20, pcm_format);
    put_u16(at + 22, pcm::channels);
    put_u32(at + 24, pcm::rate_hz);
    put_u32(at + 28, pcm::rate_hz * pcm::bytes_per_frame);
    put_u16(at + 32, pcm::bytes_per_frame);
    put_u16(at + 34, pcm::bits_per_value);
    put_tag(at + 36, "data");
    put_u32(at + 40, data_bytes);
    return header;
}

}  // namespace zeverive
