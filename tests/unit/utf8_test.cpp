// The one UTF-8 decoder: a sequence is taken exactly where the bytes are
// well-formed, at every edge of the ranges a lead byte allows after it.
#include "names/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// A row with length 0 never has its code compared: the test then expects the first byte alone, so
// "\xC2\x7F" must come back as one byte with the code 0xC2. The string needs at least one byte,
// since that branch reads bytes[0].
struct sequence_case {
    std::string bytes;
    std::size_t length;  // 0: no UTF-8 sequence starts here
    char32_t code;       // what it decodes to, when it is one
};

// GoogleTest finds this by the argument's type and shows the escaped bytes when a row fails;
// without it the report would dump the struct's raw memory.
void PrintTo(const sequence_case& c, std::ostream* out)
{
    *out << testing::PrintToString(c.bytes);
}

class sequences : public testing::TestWithParam<sequence_case> {};

TEST_P(sequences, are_measured_and_read_at_the_edges_of_well_formed)
{
    // Both functions get the same bytes, so a row also holds the measuring and the reading to one
    // answer.
    const sequence_case& c = GetParam();
    const zeverive::utf8::character read = zeverive::utf8::character_at(c.bytes, 0);
    EXPECT_EQ(zeverive::utf8::sequence_bytes(c.bytes, 0), c.length);
    if (c.length == 0) {
        // A byte of its own, its value as the code.
        EXPECT_FALSE(read.is_utf8);
        // The measure is 0 here but the reader says 1, so a loop that steps by read.bytes still
        // moves past a malformed byte.
        EXPECT_EQ(read.bytes, 1u);
        // Where char is signed, 0x80 is -128 and would widen to a huge code; the cast keeps it at
        // 128.
        EXPECT_EQ(read.code, static_cast<unsigned char>(c.bytes[0]));
    } else {
        EXPECT_TRUE(read.is_utf8);
        EXPECT_EQ(read.bytes, c.length);
        EXPECT_EQ(static_cast<std::uint32_t>(read.code), static_cast<std::uint32_t>(c.code));
    }
}

// The zero byte needs the counted constructor, because a plain literal would give an empty string.
// C2 80 is 2 * 64 + 0 = 0x80 and DF BF is 31 * 64 + 63 = 0x7FF. C0 80 and C1 BF would give 0 and
// 0x7F, which fit in one byte. 7F and C0 lie just outside the 80 to BF that a second byte may be.
INSTANTIATE_TEST_SUITE_P(
    one_and_two_bytes, sequences,
    testing::Values(sequence_case{std::string(1, '\0'), 1, 0}, sequence_case{"\x7F", 1, 0x7F},
                    sequence_case{"\x80", 0, 0}, sequence_case{"\xBF", 0, 0},
                    sequence_case{"\xC0\x80", 0, 0}, sequence_case{"\xC1\xBF", 0, 0},  // overlong
                    sequence_case{"\xC2\x80", 2, 0x80}, sequence_case{"\xC2\xBF", 2, 0xBF},
                    sequence_case{"\xDF\x80", 2, 0x7C0}, sequence_case{"\xDF\xBF", 2, 0x7FF},
                    sequence_case{"\xC2\x7F", 0, 0}, sequence_case{"\xC2\xC0", 0, 0},
                    sequence_case{"\xDF", 0, 0}));

// E0 and ED narrow the second byte's range. E0 9F BF would be 0x7FF, which two bytes can hold, so
// E0 starts at A0; ED A0 80 would be 0xD800, so ED ends at 9F.
INSTANTIATE_TEST_SUITE_P(
    three_bytes, sequences,
    testing::Values(sequence_case{"\xE0\xA0\x80", 3, 0x800}, sequence_case{"\xE0\xBF\xBF", 3, 0xFFF},
                    sequence_case{"\xE0\x9F\xBF", 0, 0},  // overlong
                    sequence_case{"\xE1\x80\x80", 3, 0x1000}, sequence_case{"\xEC\xBF\xBF", 3, 0xCFFF},
                    sequence_case{"\xE1\x7F\x80", 0, 0}, sequence_case{"\xEC\xC0\x80", 0, 0},
                    sequence_case{"\xED\x80\x80", 3, 0xD000}, sequence_case{"\xED\x9F\xBF", 3, 0xD7FF},
                    sequence_case{"\xED\xA0\x80", 0, 0},  // a surrogate
                    sequence_case{"\xEE\x80\x80", 3, 0xE000}, sequence_case{"\xEF\xBF\xBF", 3, 0xFFFF},
                    sequence_case{"\xEE\x7F\x80", 0, 0}, sequence_case{"\xEF\xC0\x80", 0, 0},
                    // the last byte, and a sequence cut short
                    sequence_case{"\xE2\x82\x7F", 0, 0}, sequence_case{"\xE2\x82\xC0", 0, 0},
                    sequence_case{"\xE2\x82", 0, 0}));

// F0 8F BF BF would be 0xFFFF, a three-byte code, so F0 starts at 90. F4 90 80 80 would be
// 0x110000, so F4 ends at 8F. The last three rows spoil the fourth byte, then the third, then
// leave the fourth out.
INSTANTIATE_TEST_SUITE_P(
    four_bytes, sequences,
    testing::Values(sequence_case{"\xF0\x90\x80\x80", 4, 0x10000}, sequence_case{"\xF0\xBF\xBF\xBF", 4, 0x3FFFF},
                    sequence_case{"\xF0\x8F\xBF\xBF", 0, 0},  // overlong
                    sequence_case{"\xF1\x80\x80\x80", 4, 0x40000}, sequence_case{"\xF3\xBF\xBF\xBF", 4, 0xFFFFF},
                    sequence_case{"\xF1\x7F\x80\x80", 0, 0}, sequence_case{"\xF3\xC0\x80\x80", 0, 0},
                    sequence_case{"\xF4\x80\x80\x80", 4, 0x100000}, sequence_case{"\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
                    sequence_case{"\xF4\x90\x80\x80", 0, 0},  // above U+10FFFF
                    sequence_case{"\xF5\x80\x80\x80", 0, 0}, sequence_case{"\xFF", 0, 0},
                    sequence_case{"\xF0\x9F\xA5\x41", 0, 0}, sequence_case{"\xF0\x9F\x41\x81", 0, 0},
                    sequence_case{"\xF0\x9F\xA5", 0, 0}));

// Writing each length's first and last code point gives the bytes back
// that the reader takes for it.
TEST(utf8_append, writes_each_length_up_to_its_last_code_point)
{
    const struct {
        char32_t code;
        std::string bytes;
    } cases[] = {{0x00, std::string(1, '\0')}, {0x7F, "\x7F"},        {0x80, "\xC2\x80"},
                 {0x7FF, "\xDF\xBF"},          {0x800, "\xE0\xA0\x80"}, {0xFFFF, "\xEF\xBF\xBF"},
                 {0x10000, "\xF0\x90\x80\x80"}, {0x10FFFF, "\xF4\x8F\xBF\xBF"}};
    for (const auto& c : cases) {
        // A new string for each row, so nothing an earlier row wrote can enter the comparison.
        std::string written;
        zeverive::utf8::append(written, c.code);
        EXPECT_EQ(written, c.bytes) << std::hex << static_cast<std::uint32_t>(c.code);
    }
}

TEST(utf8_append, every_code_point_reads_back_as_itself)
{
    for (char32_t code = 0; code <= 0x10FFFF; ++code) {
        // Surrogates have no well-formed UTF-8, so they can't make the round trip; the reader
        // turns down ED A0 80 in the rows above.
        if (code >= 0xD800 && code <= 0xDFFF)
            continue;
        std::string written;
        zeverive::utf8::append(written, code);
        const zeverive::utf8::character read = zeverive::utf8::character_at(written, 0);
        // These are ASSERTs so that the first bad code point ends the test, instead of one fault
        // printing up to a million failures.
        ASSERT_TRUE(read.is_utf8) << std::hex << static_cast<std::uint32_t>(code);
        // Equal sizes show that the reader took all that was written, with no byte left over after
        // the character.
        ASSERT_EQ(read.bytes, written.size()) << std::hex << static_cast<std::uint32_t>(code);
        ASSERT_EQ(read.code, code) << std::hex << static_cast<std::uint32_t>(code);
    }
}

}  // namespace
