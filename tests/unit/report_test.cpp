#include "report/report.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Lines are formatted into a buffer of their own size, whatever their
// length: each comes out whole, to its last byte.
TEST(say, prints_lines_of_every_length_whole)
{
    std::string expected;
    testing::internal::CaptureStdout();
    for (std::size_t length = 0; length <= 1100; ++length) {
        std::string line(length, 'x');
        if (length > 0)
            line.back() = '\n';
        zeverive::say("%s", line.c_str());
        expected += line;
    }
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_EQ(printed.size(), expected.size());
    EXPECT_TRUE(printed == expected);
}

}  // namespace
