#include "driver/driver.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

namespace {

struct match_case {
    std::string pattern;
    std::string name;
    bool matches;
};

void PrintTo(const match_case& c, std::ostream* out)
{
    *out << "'" << c.pattern << "' on '" << c.name << "'";
}

class wildcard_cases : public testing::TestWithParam<match_case> {};

TEST_P(wildcard_cases, matches_like_the_shell_without_brackets)
{
    const match_case& c = GetParam();
    EXPECT_EQ(zeverive::wildcard_match(c.pattern, c.name), c.matches)
        << "pattern '" << c.pattern << "' name '" << c.name << "'";
}

INSTANTIATE_TEST_SUITE_P(
    patterns, wildcard_cases,
    testing::Values(match_case{"*.drumkit", "rock.drumkit", true},
                    match_case{"*.drumkit", ".drumkit", true},
                    match_case{"*.drumkit", "rock.drumkit.bak", false},
                    match_case{"*.drumkit", "ROCK.DRUMKIT", false},
                    match_case{"*", ".", true}, match_case{"*", "..", true},
                    match_case{"*", ".hidden", true}, match_case{"*", "", true},
                    match_case{"?", "a", true}, match_case{"?", "", false},
                    match_case{"?", "ab", false}, match_case{"k?t*", "kit.drumkit", true},
                    match_case{"*a*b*c", "xaxbxbxc", true}, match_case{"*a*b*c", "xaxbxbx", false},
                    match_case{"[ab].kit", "[ab].kit", true}, match_case{"[ab].kit", "a.kit", false},
                    match_case{"\\*", "\\x", true}, match_case{"\\*", "x", false},
                    match_case{"**", "anything", true}, match_case{"", "", true},
                    match_case{"", "a", false}, match_case{"a*", "a", true},
                    match_case{"kit", "kit", true}, match_case{"kit", "kite", false}));

TEST(wildcard_match, hostile_pattern_ends_quickly)
{
    const std::string name(5000, 'a');
    EXPECT_FALSE(zeverive::wildcard_match(std::string(50, '*') + "b", name));
}

struct prefix_case {
    std::string pattern;
    std::string prefix;
};

void PrintTo(const prefix_case& c, std::ostream* out)
{
    *out << "'" << c.pattern << "'";
}

class prefix_cases : public testing::TestWithParam<prefix_case> {};

TEST_P(prefix_cases, ends_at_the_last_separator)
{
    EXPECT_EQ(zeverive::directory_prefix(GetParam().pattern), GetParam().prefix);
}

INSTANTIATE_TEST_SUITE_P(
    posix, prefix_cases,
    testing::Values(prefix_case{"", ""}, prefix_case{"*.drumkit", ""},
                    prefix_case{"kits/*.drumkit", "kits/"}, prefix_case{"a/b/c*", "a/b/"},
                    prefix_case{"/x*", "/"}, prefix_case{"kits/", "kits/"},
                    // on this host a backslash or colon is part of a name
                    prefix_case{"kits\\*.drumkit", ""}, prefix_case{"C:*.drumkit", ""},
                    prefix_case{std::string(300, 'd') + "/k*",
                                std::string(300, 'd') + "/"}));

}  // namespace
