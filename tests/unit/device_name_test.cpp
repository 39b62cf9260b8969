// The device names of Windows, as every host makes kit-folder names.
#include "names/text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks zeverive::is_windows_device_name against a table: each row pairs a name with the answer
// expected for it, and the parameterised test runs once per row. The true rows fix what is ignored
// (letter case, all from the first dot on, blanks before it); the false rows fix that what is left
// must match a whole device name.
struct device_case {
    std::string name;
    bool device;
};

// Must stay in the namespace of device_case, as GoogleTest finds it by argument-dependent lookup.
// Without it a failing row would show as a dump of the struct's bytes.
void PrintTo(const device_case& c, std::ostream* out)
{
    *out << testing::PrintToString(c.name);
}

class device_names : public testing::TestWithParam<device_case> {};

TEST_P(device_names, are_the_part_before_the_first_dot_without_trailing_blanks)
{
    EXPECT_EQ(zeverive::is_windows_device_name(GetParam().name), GetParam().device);
}

// "com1  .wav" is cut at the dot to "com1  ", then trimmed to "com1", a device; " con" keeps its
// leading blank and is none. The literal "com\xC2\xB9" "1" is split because a hex escape takes in
// every hex digit after it, so unsplit it would read \xB91.
INSTANTIATE_TEST_SUITE_P(
    windows, device_names,
    testing::Values(device_case{"con", true}, device_case{"PRN", true}, device_case{"Aux", true},
                    device_case{"nul.txt", true}, device_case{"nul.tar.gz", true}, device_case{"CONIN$", true},
                    device_case{"conout$.wav", true}, device_case{"com1", true}, device_case{"COM9", true},
                    device_case{"lpt1", true}, device_case{"Lpt9", true}, device_case{"com1 ", true},
                    device_case{"com1  .wav", true}, device_case{"com\xC2\xB9", true}, device_case{"LPT\xC2\xB2", true},
                    device_case{"com\xC2\xB3.x", true},
                    // Near misses: no device, a file like any other.
                    device_case{"com0", false}, device_case{"lpt10", false}, device_case{"com", false},
                    device_case{"co", false}, device_case{"", false}, device_case{"con1", false},
                    device_case{"xnul", false}, device_case{"auxiliary", false}, device_case{" con", false},
                    device_case{"con_", false}, device_case{"conin", false}, device_case{"com:", false},
                    device_case{"com\xB9", false},               // Windows-1252's superscript, not UTF-8
                    device_case{"com\xE2\x81\xB4", false},       // superscript 4
                    device_case{"com\xC2\xB9" "1", false}, device_case{"c\xC3\xB3n", false}));

}  // namespace
