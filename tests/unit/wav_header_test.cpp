/*
 * Holds the 44 bytes written before a sample's PCM data to their exact values, whole for 2 bytes
 * of data, then field by field for a large size.
 */
#include "names/names.h"
#include "report/report.h"
#include "wav/little_endian.h"
#include "wav/wav.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

TEST(wav_header, is_canonical_mono_16_bit_pcm_in_little_endian)
{
    // The first size leaves out its own 8 bytes: 44 - 8 + 2 = 38.
    const std::vector<unsigned char> expected = {
        'R', 'I', 'F', 'F', 38, 0, 0, 0, 'W', 'A', 'V', 'E',
        'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0,
        0x44, 0xAC, 0, 0,   // 44100
        0x88, 0x58, 0x01, 0, // 88200
        2, 0, 16, 0, 'd', 'a', 't', 'a', 2, 0, 0, 0};
    const auto header = zeverive::wav_header(2);
    EXPECT_EQ(std::vector<unsigned char>(header.begin(), header.end()), expected);
}

TEST(wav_header, sizes_follow_the_data)
{
    // 20,000,000 bytes: the largest sample a kit may hold
    const auto header = zeverive::wav_header(20000000);
    const auto u32 = [&](std::size_t at) { return zeverive::little_endian::u32_at(header.data() + at); };
    EXPECT_EQ(u32(4), 20000036u);
    EXPECT_EQ(u32(40), 20000000u);
    // The rates must not change with the size; 88200 is 44100 samples of two bytes.
    EXPECT_EQ(u32(24), 44100u);
    EXPECT_EQ(u32(28), 88200u);
}

}  // namespace
