// The one wildcard rule: the POSIX search keeps case, the note map ignores
// it by the kit folders' folding table; both take "?" for one character.
#include "names/text.h"
#include "names/utf8.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using zeverive::letter_case;

struct match_case {
    std::string pattern;
    std::string name;
    bool case_kept;     // as the POSIX search matches
    bool case_ignored;  // as the note map matches
};

void PrintTo(const match_case& c, std::ostream* out)
{
    *out << testing::PrintToString(c.pattern) << " on " << testing::PrintToString(c.name);
}

class wildcard_cases : public testing::TestWithParam<match_case> {};

TEST_P(wildcard_cases, match_like_the_shell_without_brackets)
{
    const match_case& c = GetParam();
    EXPECT_EQ(zeverive::wildcard_match(c.pattern, c.name, letter_case::kept), c.case_kept) << "case kept";
    EXPECT_EQ(zeverive::wildcard_match(c.pattern, c.name, letter_case::ignored), c.case_ignored)
        << "case ignored";
}

INSTANTIATE_TEST_SUITE_P(
    runs_and_single_characters, wildcard_cases,
    testing::Values(match_case{"*.drumkit", "rock.drumkit", true, true},
                    match_case{"*.drumkit", ".drumkit", true, true},
                    match_case{"*.drumkit", "rock.drumkit.bak", false, false},
                    match_case{"*", ".", true, true}, match_case{"*", "..", true, true},
                    match_case{"*", ".hidden", true, true}, match_case{"*", "", true, true},
                    match_case{"?", "a", true, true}, match_case{"?", "", false, false},
                    match_case{"?", "ab", false, false}, match_case{"k?t*", "kit.drumkit", true, true},
                    match_case{"*a*b*c", "xaxbxbxc", true, true}, match_case{"*a*b*c", "xaxbxbx", false, false},
                    match_case{"[ab].kit", "[ab].kit", true, true}, match_case{"[ab].kit", "a.kit", false, false},
                    match_case{"\\*", "\\x", true, true}, match_case{"\\*", "x", false, false},
                    match_case{"**", "anything", true, true}, match_case{"", "", true, true},
                    match_case{"", "a", false, false}, match_case{"a*", "a", true, true},
                    match_case{"kit", "kit", true, true}, match_case{"kit", "kite", false, false}));

// "?" is one character of UTF-8 however many bytes it takes, and one byte
// where the bytes are not UTF-8; a star's run never ends inside a character.
INSTANTIATE_TEST_SUITE_P(
    characters_not_bytes, wildcard_cases,
    testing::Values(match_case{"?.drumkit", "\xC3\xA9.drumkit", true, true},     // é
                    match_case{"??.drumkit", "\xC3\xA9.drumkit", false, false},
                    match_case{"?", "\xF0\x9F\xA5\x81", true, true},               // a drum, 4 bytes
                    match_case{"?.drumkit", "\xE9.drumkit", true, true},           // é in Windows-1252
                    match_case{"??", "\xC3" "A", true, true},                      // a lead byte alone, then A
                    match_case{"?", "\xC3" "A", false, false},
                    match_case{"\xC3?", "\xC3\xA9", false, false},
                    match_case{"*\xA9", "\xC3\xA9", false, false},
                    match_case{"*\xC3\xA9?", "\xC3\xA9\xC3\xA9\xC3\xA9", true, true},
                    // A byte that is not UTF-8 is that byte, never the
                    // character of its value, and has no case.
                    match_case{"\xE9", "\xC3\xA9", false, false},
                    match_case{"\xE9", "\xE9", true, true},
                    match_case{"\xC9", "\xE9", false, false}));

INSTANTIATE_TEST_SUITE_P(
    letter_case, wildcard_cases,
    testing::Values(match_case{"*.drumkit", "ROCK.DRUMKIT", false, true},
                    match_case{"\xC3\x89*", "\xC3\xA9t\xC3\xA9", false, true},                    // É, é
                    match_case{"\xD4\xB1\xD4\xB2\xD4\xB3", "\xD5\xA1\xD5\xA2\xD5\xA3", false, true},  // ԱԲԳ, աբգ
                    match_case{"\xD5\xA1\xD5\xA2?", "\xD4\xB1\xD4\xB2\xD4\xB3", false, true},
                    match_case{"\xE1\x82\xA0", "\xE2\xB4\x80", false, true},                      // Ⴀ, ⴀ
                    match_case{"\xC5\xBF", "S", false, true},                                     // long s
                    match_case{"\xCE\xA3*", "\xCF\x83\xCE\xB1", false, true},                     // Σ, σα
                    // capital and small letter alternate: each pair is one letter, its
                    // neighbours other letters
                    match_case{"\xC4\x80", "\xC4\x81", false, true},                               // Ā, ā
                    match_case{"\xC4\x81", "\xC4\x80", false, true},
                    match_case{"\xC4\x81", "\xC4\x82", false, false},                              // ā, Ă
                    match_case{"\xC4\x82", "\xC4\x81", false, false},
                    match_case{"kick", "kick", true, true}, match_case{"kick", "kicks", false, false}));

// Ignoring case, a character matches exactly where the kit folders' key
// calls two names one: every character against the one its key is, on
// every code point; keeping case, only against itself.
TEST(wildcard_match, ignores_case_by_the_kit_folders_key_for_every_character)
{
    for (char32_t code = 0; code <= 0x10FFFF; ++code) {
        if ((code >= 0xD800 && code <= 0xDFFF) || code == U'*' || code == U'?')
            continue;
        std::string character;
        zeverive::utf8::append(character, code);
        std::string key;
        zeverive::utf8::append(key, zeverive::folded(code));
        ASSERT_EQ(zeverive::fold_case(character), zeverive::fold_case(key)) << std::hex << static_cast<std::uint32_t>(code);
        ASSERT_TRUE(zeverive::wildcard_match(character, key, letter_case::ignored)) << std::hex << static_cast<std::uint32_t>(code);
        ASSERT_TRUE(zeverive::wildcard_match(key, character, letter_case::ignored)) << std::hex << static_cast<std::uint32_t>(code);
        ASSERT_EQ(zeverive::wildcard_match(character, key, letter_case::kept), key == character) << std::hex << static_cast<std::uint32_t>(code);
    }
}

// A byte that is not UTF-8 (a folder made on disk by another program) stays
// in the key as itself: names that differ in it are never one name.
TEST(fold_case, keeps_a_byte_that_is_no_utf8_in_the_key)
{
    EXPECT_EQ(zeverive::fold_case("CAF\xC9"), "caf\xC9");
    EXPECT_EQ(zeverive::fold_case("K\xC3\x89\xFFX"), "k\xC3\xA9\xFFx");
    EXPECT_NE(zeverive::fold_case("Rock\xE9"), zeverive::fold_case("Rock"));
}

TEST(wildcard_match, hostile_pattern_ends_quickly)
{
    const std::string name(5000, 'a');
    for (const letter_case letters : {letter_case::kept, letter_case::ignored})
        EXPECT_FALSE(zeverive::wildcard_match(std::string(50, '*') + "b", name, letters));
}

}  // namespace
