/*
 * Checks how the raw bytes of a sample name become text fit to show, to put into XML and to tell
 * apart. A table pairs hand-picked bytes with the exact UTF-8 expected. Two sweeps then push over
 * 300,000 short names through display_name and judge them with is_clean_utf8, a decoder written
 * here so that the code under test is not its own judge. The last tests cover the fallback to the
 * file name, XML escaping and the numbering of equal names.
 */
#include "instrument/instrument.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Names read as 1.0 read them: UTF-8 where they are, else Windows-1252.
constexpr zeverive::code_page utf8_rule = zeverive::code_page::utf8;

struct display_case {
    std::string bytes;
    std::string expected;
};

// GoogleTest finds this overload by argument-dependent lookup; PrintToString escapes the bytes, so
// a failing case with control characters stays readable.
void PrintTo(const display_case& c, std::ostream* out)
{
    *out << testing::PrintToString(c.bytes);
}

class display_names : public testing::TestWithParam<display_case> {};

TEST_P(display_names, are_utf8_with_nothing_invisible)
{
    EXPECT_EQ(zeverive::display_name(GetParam().bytes, utf8_rule), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    bytes, display_names,
    testing::Values(
        display_case{"kick", "kick"}, display_case{"", ""},
        display_case{"Tom 1/2 & <x>", "Tom 1/2 & <x>"},
        // valid UTF-8 stays, up to four bytes
        display_case{"Crash \xC3\x98", "Crash \xC3\x98"}, display_case{"\xF0\x9F\xA5\x81", "\xF0\x9F\xA5\x81"},
        // Windows-1252 where the bytes are no UTF-8
        display_case{"Caf\xE9", "Caf\xC3\xA9"}, display_case{"\x93quoted\x94", "\xE2\x80\x9Cquoted\xE2\x80\x9D"},
        display_case{"\x80", "\xE2\x82\xAC"}, display_case{"\x9F", "\xC5\xB8"},
        // bytes Windows-1252 leaves undefined
        display_case{"\x81\x8D\x8F\x90\x9D", "_____"},
        // control characters, also NUL, DEL and the C1 controls in UTF-8
        display_case{std::string("a\0b", 3), "a_b"}, display_case{"\x01\t\n\x1F\x7F", "_____"},
        display_case{"\xC2\x85", "_"},
        // noncharacters, which XML refuses or has no use for
        display_case{"\xEF\xBF\xBE\xEF\xBF\xBF", "__"}, display_case{"\xEF\xB7\x90", "_"},
        display_case{"\xF0\x9F\xBF\xBF", "_"},
        // malformed sequences: each byte on its own as Windows-1252
        display_case{"\xC0\xAF", "\xC3\x80\xC2\xAF"},           // overlong '/'
        display_case{"\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},  // a surrogate
        display_case{"\xF4\x90\x80\x80", "\xC3\xB4_\xE2\x82\xAC\xE2\x82\xAC"},  // above U+10FFFF
        display_case{"ab\xE2\x82", "ab\xC3\xA2\xE2\x80\x9A"}));  // cut short

// A strict check of its own: each sequence well-formed and no C0 or C1
// control, DEL, or U+FFFE/U+FFFF in the result.
bool is_clean_utf8(const std::string& text)
{
    std::size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        // Length from the lead byte, 0 for one that can start nothing: 0x80 to 0xBF only continue
        // a sequence, 0xC0 and 0xC1 could only start overlong forms, and 0xF5 and up would pass
        // U+10FFFF.
        std::size_t length = lead < 0x80 ? 1 : lead < 0xC2 ? 0 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF5 ? 4 : 0;
        if (length == 0 || at + length > text.size())
            return false;
        // Keeps the payload bits of the lead: for three bytes the mask is 0xFF >> 4, or 0x0F, so
        // 0xE2 gives 2.
        std::uint32_t code = length == 1 ? lead : lead & (0xFFu >> (length + 1));
        for (std::size_t i = 1; i < length; ++i) {
            const auto next = static_cast<unsigned char>(text[at + i]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = code << 6 | (next & 0x3Fu);
        }
        // Indexed by length: the lowest code that needs that many bytes. E0 80 AF decodes to 0x2F,
        // below 0x800, and is refused as overlong.
        const std::uint32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < shortest[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            return false;
        if (code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0xFFFE || code == 0xFFFF)
            return false;
        at += length;
    }
    return true;
}

TEST(display_name, of_every_one_and_two_byte_name_is_clean_utf8)
{
    for (int first = 0; first < 256; ++first) {
        const std::string one(1, static_cast<char>(first));
        ASSERT_TRUE(is_clean_utf8(zeverive::display_name(one, utf8_rule))) << first;
        for (int second = 0; second < 256; ++second) {
            const std::string two = one + static_cast<char>(second);
            ASSERT_TRUE(is_clean_utf8(zeverive::display_name(two, utf8_rule))) << first << " " << second;
        }
    }
}

TEST(display_name, of_a_three_byte_lead_followed_by_anything_is_clean_utf8)
{
    // Leads 0xF0 to 0xF4 announce four bytes, so with three they are cut short. The third byte
    // takes all 256 values, so sequences broken at the end come up too.
    for (int lead = 0xE0; lead <= 0xF4; ++lead) {
        for (int second = 0x80; second <= 0xBF; ++second) {
            for (int third = 0; third < 256; ++third) {
                const std::string name = {static_cast<char>(lead), static_cast<char>(second), static_cast<char>(third)};
                ASSERT_TRUE(is_clean_utf8(zeverive::display_name(name, utf8_rule))) << lead << " " << second << " " << third;
            }
        }
    }
}

TEST(sample_display_name, drops_wav_and_falls_back_on_the_file_name)
{
    // The ending goes in any case. A name with nothing left without it, as ".wav", gives way to
    // the file's name, here "_".
    EXPECT_EQ(zeverive::sample_display_name({"tom.wav", "tom.wav", 2}, utf8_rule), "tom");
    EXPECT_EQ(zeverive::sample_display_name({"Tom.WAV", "Tom.WAV", 2}, utf8_rule), "Tom");
    EXPECT_EQ(zeverive::sample_display_name({"claps\\clap", "clap.wav", 2}, utf8_rule), "claps\\clap");
    EXPECT_EQ(zeverive::sample_display_name({"", "unnamed.wav", 2}, utf8_rule), "unnamed");
    EXPECT_EQ(zeverive::sample_display_name({".wav", "_.wav", 2}, utf8_rule), "_");
    EXPECT_EQ(zeverive::sample_display_name({"\x01", "_.wav", 2}, utf8_rule), "_");
}

TEST(xml_escaped, turns_every_special_character_into_an_entity)
{
    EXPECT_EQ(zeverive::xml_escaped("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e&apos;f");
    // An & is escaped even where it already begins an entity, so escaping a text twice changes it
    // twice.
    EXPECT_EQ(zeverive::xml_escaped("&amp;"), "&amp;amp;");
    EXPECT_EQ(zeverive::xml_escaped("Caf\xC3\xA9"), "Caf\xC3\xA9");
}

TEST(unique_names, number_later_ones_that_differ_in_case_only)
{
    // The fourth name, "kick", finds (2) taken by "Kick (2)" and gets (3). The fifth, "kick (2)",
    // collides with that same name and gets a further (2) behind its own.
    const std::vector<std::string> names = {"kick", "Kick", "snare", "kick", "kick (2)", "KICK (3)"};
    const std::vector<std::string> expected = {"kick", "Kick (2)", "snare", "kick (3)", "kick (2) (2)",
                                               "KICK (3) (2)"};
    EXPECT_EQ(zeverive::unique_names(names), expected);
}

}  // namespace
