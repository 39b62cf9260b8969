// The names of kit-folder mode: one rule on every host.
#include "driver/driver.h"
#include "kit/kit.h"
#include "names/names.h"
#include "platform/platform.h"
#include "report/report.h"
#include "wav/wav.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

// Names read as 1.0 read them: UTF-8 where they are, else Windows-1252.
constexpr zeverive::code_page utf8_rule = zeverive::code_page::utf8;

struct name_case {
    std::string name;
    std::string safe;
};

void PrintTo(const name_case& c, std::ostream* out)
{
    *out << testing::PrintToString(c.name);
}

class safe_name_cases : public testing::TestWithParam<name_case> {};

TEST_P(safe_name_cases, keep_the_whole_name_readable_and_holdable)
{
    EXPECT_EQ(zeverive::safe_name(GetParam().name, utf8_rule), GetParam().safe);
}

INSTANTIATE_TEST_SUITE_P(
    names, safe_name_cases,
    testing::Values(
        name_case{"kick", "kick"}, name_case{"Tom 1/2", "Tom 1_2"},
        name_case{"a\\b:c*?\"<>|", "a_b_c______"},  // what Windows refuses, on every host
        name_case{"", "unnamed"}, name_case{".", "_"}, name_case{"..", "__"},
        name_case{".hidden", "_hidden"}, name_case{" a . ", "_a___"}, name_case{"a b", "a b"},
        name_case{"tab\there\x1b[31m\x7f", "tab_here_[31m_"},
        // UTF-8 stays; other bytes are Windows-1252.
        name_case{"Caf\xc3\xa9", "Caf\xc3\xa9"}, name_case{"Caf\xe9", "Caf\xc3\xa9"},
        name_case{"\x80 \x9f \xff", "\xe2\x82\xac \xc5\xb8 \xc3\xbf"},
        name_case{"\x81\x8d\x8f\x90\x9d", "_____"},          // undefined in the code page
        name_case{"\xc2\x85", "_"},                          // a C1 control in UTF-8
        name_case{"\xc0\x80", "\xc3\x80\xe2\x82\xac"},       // overlong: no UTF-8
        name_case{"\xed\xa0\x80", "\xc3\xad\xc2\xa0\xe2\x82\xac"},  // a surrogate: no UTF-8
        name_case{"\xe2\x82", "\xc3\xa2\xe2\x80\x9a"},       // cut short: no UTF-8
        name_case{"\xf0\x9f\xa5\x81", "\xf0\x9f\xa5\x81"}),  // a drum, four bytes
    [](const testing::TestParamInfo<name_case>& param) { return "case_" + std::to_string(param.index); });

// The names Windows opens as devices, whatever follows their first dot:
// in any case, with blanks before the dot, and the COM and LPT ports with
// a digit 1 to 9 or a superscript one, two or three.
TEST(windows_device_name, is_a_device_name_as_windows_reads_it)
{
    const std::vector<std::pair<std::string, bool>> cases = {
        {"CON", true}, {"con.wav", true}, {"Nul.txt.wav", true}, {"CON .wav", true},
        {"aux  ", true}, {"PRN", true}, {"CONIN$", true}, {"conout$.x", true},
        {"COM1", true}, {"lpt9.wav", true}, {"COM\xC2\xB9", true}, {"LPT\xC2\xB2.wav", true},
        {"com\xC2\xB3", true},
        {"CONSOLE", false}, {" CON", false}, {"COM0", false}, {"COM10", false}, {"COMx", false},
        {"LPT", false}, {"COM\xC2\xB4", false}, {"COM\xC2", false}, {"kick", false}, {"", false},
    };
    for (const auto& [name, device] : cases)
        EXPECT_EQ(zeverive::is_windows_device_name(name), device) << name;
}

TEST(whole_output_name, appends_wav_unless_the_name_ends_so)
{
    EXPECT_EQ(zeverive::whole_output_name("kick", utf8_rule), "kick.wav");
    EXPECT_EQ(zeverive::whole_output_name("drums\\kick.WAV", utf8_rule), "drums_kick.WAV");
    EXPECT_EQ(zeverive::whole_output_name("kick.", utf8_rule), "kick_.wav");
    EXPECT_EQ(zeverive::whole_output_name("", utf8_rule), "unnamed.wav");
}

TEST(unique_name, numbers_each_name_that_was_taken_before_the_wav_ending)
{
    std::set<std::string> taken;
    const std::vector<std::string> given = {"kick.wav", "kick.wav", "kick (2).wav", "kick.wav",
                                            "snare.WAV", "snare.WAV", "hat", "hat"};
    const std::vector<std::string> expected = {"kick.wav", "kick (2).wav", "kick (2) (2).wav",
                                               "kick (3).wav", "snare.WAV", "snare (2).WAV",
                                               "hat", "hat (2)"};
    for (std::size_t i = 0; i < given.size(); ++i)
        EXPECT_EQ(zeverive::unique_name(given[i], taken), expected[i]) << i;
}

// A name longer than a file system holds is cut to 255 bytes with its
// ending and number, between characters, never ending in a blank or a dot.
TEST(unique_name, cuts_a_long_name_between_characters_to_fit)
{
    const std::string as(250, 'a');
    const std::string fewer_as(247, 'a');
    std::set<std::string> taken;
    // The cut falls inside the two bytes of é: the whole character goes.
    EXPECT_EQ(zeverive::unique_name(as + "\xC3\xA9xyz.wav", taken), as + ".wav");
    // Cut after a blank or a dot, the name would lose it on Windows.
    EXPECT_EQ(zeverive::unique_name(as + " bcd.wav", taken), as + "_.wav");
    // Numbered, the stem gives way to the number, which is kept whole.
    EXPECT_EQ(zeverive::unique_name(as + ".bcd.wav", taken), fewer_as + " (2).wav");
    EXPECT_EQ(zeverive::unique_name(as + "\xC3\xA9xyz.wav", taken), fewer_as + " (3).wav");
    // Exactly 255 bytes is not cut; room is kept for an ending added later.
    EXPECT_EQ(zeverive::unique_name(std::string(251, 'b') + ".wav", taken), std::string(251, 'b') + ".wav");
    EXPECT_EQ(zeverive::unique_name(std::string(300, 'c'), taken, 4), std::string(251, 'c'));
}

TEST(kit_folder_name, drops_the_drumkit_ending_in_any_case)
{
    EXPECT_EQ(zeverive::kit_folder_name("rock.drumkit"), "rock");
    EXPECT_EQ(zeverive::kit_folder_name("Rock.DrumKit"), "Rock");
    EXPECT_EQ(zeverive::kit_folder_name("rock.kit"), "rock.kit");
    EXPECT_EQ(zeverive::kit_folder_name("rock.drumkit.drumkit"), "rock.drumkit");
    EXPECT_EQ(zeverive::kit_folder_name(".drumkit"), "unnamed");
    EXPECT_EQ(zeverive::kit_folder_name("..drumkit"), "_");
    EXPECT_EQ(zeverive::kit_folder_name("Caf\xe9.drumkit"), "Caf\xc3\xa9");
}

TEST(seconds_text, rounds_to_the_millisecond)
{
    EXPECT_EQ(zeverive::seconds_text(0), "0.000");
    EXPECT_EQ(zeverive::seconds_text(44), "0.000");
    EXPECT_EQ(zeverive::seconds_text(45), "0.001");
    EXPECT_EQ(zeverive::seconds_text(88200), "1.000");
    EXPECT_EQ(zeverive::seconds_text(20000000), "226.757");
    EXPECT_EQ(zeverive::seconds_text(9999LL * 20000000), "2267346.939");
}

// Every byte from 0x80 to 0x9F, as Windows-1252 reads it (the five it
// leaves undefined as '_'), for showing and for printing alike.
TEST(display_name, reads_every_windows_1252_byte_from_0x80_to_0x9f)
{
    const char* const expected[32] = {
        "\u20ac", "_",      "\u201a", "\u0192", "\u201e", "\u2026", "\u2020", "\u2021",
        "\u02c6", "\u2030", "\u0160", "\u2039", "\u0152", "_",      "\u017d", "_",
        "_",      "\u2018", "\u2019", "\u201c", "\u201d", "\u2022", "\u2013", "\u2014",
        "\u02dc", "\u2122", "\u0161", "\u203a", "\u0153", "_",      "\u017e", "\u0178"};
    for (int byte = 0x80; byte <= 0x9f; ++byte) {
        SCOPED_TRACE(byte);
        EXPECT_EQ(zeverive::display_name(std::string(1, static_cast<char>(byte)), utf8_rule), expected[byte - 0x80]);
        EXPECT_EQ(zeverive::utf8_text(std::string(1, static_cast<char>(byte))), expected[byte - 0x80]);
    }
}

// Printing keeps every character, controls too, for the terminal rule to
// deal with; only NUL, which would end the text, becomes '_'.
TEST(utf8_text, keeps_control_characters_and_replaces_only_nul)
{
    EXPECT_EQ(zeverive::utf8_text(std::string("a\0b\x01\t\x7f\xc2\x85", 8)), "a_b\x01\t\x7f\xc2\x85");
    EXPECT_EQ(zeverive::utf8_text("\xef\xbf\xbe Caf\xe9"), "\xef\xbf\xbe Caf\xc3\xa9");
}

}  // namespace
