#include "driver/driver.h"

#include <gtest/gtest.h>

namespace {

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
