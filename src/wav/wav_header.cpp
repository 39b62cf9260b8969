#include "wav/wav.h"

namespace zeverive {

namespace {

void put_u16(unsigned char* at, std::uint16_t value)
{
    at[0] = static_cast<unsigned char>(value & 0xFF);
    at[1] = static_cast<unsigned char>(value >> 8);
}

void put_u32(unsigned char* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>((value >> (8 * i)) & 0xFF);
}

void put_tag(unsigned char* at, const char (&tag)[5])
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(tag[i]);
}

}  // namespace

std::array<unsigned char, wav_header_bytes> wav_header(std::uint32_t data_bytes,
                                                      std::uint32_t rate_hz)
{
    constexpr std::uint16_t channels = 1;
    constexpr std::uint16_t bits_per_sample = 16;
    constexpr std::uint16_t block_align = channels * bits_per_sample / 8;

    std::array<unsigned char, wav_header_bytes> header{};
    unsigned char* at = header.data();
    put_tag(at + 0, "RIFF");
    put_u32(at + 4, data_bytes + 36);
    put_tag(at + 8, "WAVE");
    put_tag(at + 12, "fmt ");
    put_u32(at + 16, 16);
    put_u16(at + 20, 1);  // PCM
    put_u16(at + 22, channels);
    put_u32(at + 24, rate_hz);
    put_u32(at + 28, rate_hz * block_align);
    put_u16(at + 32, block_align);
    put_u16(at + 34, bits_per_sample);
    put_tag(at + 36, "data");
    put_u32(at + 40, data_bytes);
    return header;
}

}  // namespace zeverive
