// The one byte order of the kits, the WAV files and the SoundFont, against
// bytes written out by hand.
#include "wav/little_endian.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

namespace le = zeverive::little_endian;

TEST(little_endian, puts_the_lowest_byte_first)
{
    unsigned char bytes[4] = {};
    le::put_u32(bytes, 0x12345678u);
    EXPECT_EQ(std::vector<unsigned char>(bytes, bytes + 4), (std::vector<unsigned char>{0x78, 0x56, 0x34, 0x12}));
    // The 16-bit value goes over the first two bytes of the same buffer, so only those two are
    // compared.
    le::put_u16(bytes, 0xBEEF);
    EXPECT_EQ(bytes[0], 0xEF);
    EXPECT_EQ(bytes[1], 0xBE);

    std::string text;
    // Appending keeps what the string already holds: 0xFF80017F gives 7F 01 80 FF, then 0x8001
    // gives 01 80 behind it.
    le::append_u32(text, 0xFF80017Fu);
    le::append_u16(text, 0x8001);
    EXPECT_EQ(text, std::string("\x7F\x01\x80\xFF\x01\x80", 6));
}

TEST(little_endian, reads_what_it_wrote_at_every_edge)
{
    for (const std::uint32_t value : {0u, 1u, 0x7Fu, 0x80u, 0xFFu, 0x100u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        std::vector<unsigned char> bytes;
        le::append_u32(bytes, value);
        ASSERT_EQ(bytes.size(), 4u);
        EXPECT_EQ(le::u32_at(bytes.data()), value);
        EXPECT_EQ(le::i32_at(bytes.data()), static_cast<std::int32_t>(value)) << value;
        // The cast keeps the low 16 bits, so 0x80000000 is written as 0. The two bytes land behind
        // the four already there, hence the read at offset 4.
        le::append_u16(bytes, static_cast<std::uint16_t>(value));
        EXPECT_EQ(le::u16_at(bytes.data() + 4), static_cast<std::uint16_t>(value)) << value;
    }
}

TEST(little_endian, signed_values_are_twos_complement)
{
    const unsigned char minus_one[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    // The last byte holds the sign: 0x80 there with zeros before it is -2147483648.
    const unsigned char lowest[4] = {0x00, 0x00, 0x00, 0x80};
    const unsigned char highest[4] = {0xFF, 0xFF, 0xFF, 0x7F};
    EXPECT_EQ(le::i32_at(minus_one), -1);
    EXPECT_EQ(le::i32_at(lowest), INT32_MIN);
    EXPECT_EQ(le::i32_at(highest), INT32_MAX);
}

}  // namespace
