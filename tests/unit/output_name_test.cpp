#include "names/names.h"
#include "report/report.h"
#include "wav/wav.h"

#include <gtest/gtest.h>

namespace {

struct naming_case {
    std::string sample_name;
    std::string expected;
};

void PrintTo(const naming_case& c, std::ostream* out)
{
    *out << "'" << c.sample_name << "'";
}

class output_name_cases : public testing::TestWithParam<naming_case> {};

TEST_P(output_name_cases, derives_file_name)
{
    EXPECT_EQ(zeverive::output_name(GetParam().sample_name), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    names, output_name_cases,
    testing::Values(naming_case{"kick", "kick.wav"}, naming_case{"kick.wav", "kick.wav"},
                    naming_case{"KICK.WAV", "KICK.WAV"}, naming_case{"kick.WaV", "kick.WaV"},
                    naming_case{"kick.WAV2", "kick.WAV2.wav"},
                    naming_case{"a\\b\\snare", "snare.wav"}, naming_case{"a/b/snare", "snare.wav"},
                    naming_case{"C:tom", "tom.wav"}, naming_case{"a/b\\c:d", "d.wav"},
                    naming_case{"x", "x.wav"}, naming_case{"", ".wav"},
                    naming_case{"wav", "wav.wav"}, naming_case{"kits\\", ".wav"},
                    naming_case{"kits\\.wav", ".wav"}, naming_case{"..", "...wav"},
                    // only ASCII letters fold: a byte above 0x7F never equals 'W'
                    naming_case{"a.w\xC1v", "a.w\xC1v.wav"},
                    naming_case{"0123456789abcdef0123456789abcdef",
                                "0123456789abcdef0123456789abcdef.wav"}));

}  // namespace
