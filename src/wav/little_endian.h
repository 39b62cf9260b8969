// Little-endian integers, the byte order of the kits, of the WAV files and
// of the SoundFont: read and written a byte at a time, never by copying an
// integer's memory, so the bytes are the same on every host. Header only,
// for the tool and for the tests, tools and benchmarks that make its files.
#pragma once

#include <cstdint>

namespace zeverive::little_endian {

constexpr std::uint16_t u16_at(const unsigned char* at)
{
    return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

constexpr std::uint32_t u32_at(const unsigned char* at)
{
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

// Two's complement, as the kits store their counts and lengths.
constexpr std::int32_t i32_at(const unsigned char* at)
{
    return static_cast<std::int32_t>(u32_at(at));
}

constexpr void put_u16(unsigned char* at, std::uint16_t value)
{
    at[0] = static_cast<unsigned char>(value & 0xFF);
    at[1] = static_cast<unsigned char>(value >> 8);
}

constexpr void put_u32(unsigned char* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>((value >> (8 * i)) & 0xFF);
}

// At the end of a std::string or a vector of bytes.
template <typename byte_string>
void append_u16(byte_string& out, std::uint16_t value)
{
    unsigned char bytes[2];
    put_u16(bytes, value);
    out.insert(out.end(), bytes, bytes + 2);
}

template <typename byte_string>
void append_u32(byte_string& out, std::uint32_t value)
{
    unsigned char bytes[4];
    put_u32(bytes, value);
    out.insert(out.end(), bytes, bytes + 4);
}

}  // namespace zeverive::little_endian
