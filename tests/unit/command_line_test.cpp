#include "driver/driver.h"

#include <gtest/gtest.h>

#include <cctype>

namespace {

using zeverive::command_action;
using zeverive::command_line;

struct parse_case {
    std::vector<std::string> arguments;
    command_line expected;
};

void PrintTo(const parse_case& c, std::ostream* out)
{
    *out << testing::PrintToString(c.arguments);
}

command_line run_with(std::vector<std::string> patterns, bool list = false, bool kit_folders = false,
                      bool verbose = false, std::string directory = "")
{
    command_line expected;
    expected.list = list;
    expected.kit_folders = kit_folders;
    expected.verbose = verbose;
    expected.output_directory = std::move(directory);
    expected.patterns = std::move(patterns);
    return expected;
}

// Instrument files ask for kit folders.
command_line with_instruments(std::vector<zeverive::instrument_format> formats)
{
    command_line expected = run_with({"a"}, false, true);
    expected.instruments = std::move(formats);
    return expected;
}

command_line ending(command_action action, std::string message = "")
{
    command_line expected;
    expected.action = action;
    expected.message = std::move(message);
    return expected;
}

class parse_cases : public testing::TestWithParam<parse_case> {};

TEST_P(parse_cases, parse_as_getopt_would_with_options_first)
{
    const command_line parsed = zeverive::parse_command_line(GetParam().arguments);
    const command_line& expected = GetParam().expected;
    EXPECT_EQ(parsed.action, expected.action);
    EXPECT_EQ(parsed.message, expected.message);
    EXPECT_EQ(parsed.list, expected.list);
    EXPECT_EQ(parsed.kit_folders, expected.kit_folders);
    EXPECT_EQ(parsed.verbose, expected.verbose);
    EXPECT_EQ(parsed.output_directory, expected.output_directory);
    EXPECT_EQ(parsed.instruments, expected.instruments);
    EXPECT_EQ(parsed.patterns, expected.patterns);
}

const std::string see_help = "; 'zeverive --help' lists the options.";

INSTANTIATE_TEST_SUITE_P(
    command_lines, parse_cases,
    testing::Values(
        parse_case{{"a", "b"}, run_with({"a", "b"})},
        parse_case{{"-k", "-l", "-v", "a"}, run_with({"a"}, true, true, true)},
        parse_case{{"-klv", "a"}, run_with({"a"}, true, true, true)},
        parse_case{{"--list", "--kit-folders", "--verbose", "a"}, run_with({"a"}, true, true, true)},
        parse_case{{"-d", "out", "a"}, run_with({"a"}, false, false, false, "out")},
        parse_case{{"-dout", "a"}, run_with({"a"}, false, false, false, "out")},
        parse_case{{"-kdout", "a"}, run_with({"a"}, false, true, false, "out")},
        parse_case{{"--directory=out", "a"}, run_with({"a"}, false, false, false, "out")},
        parse_case{{"--directory", "-k", "a"}, run_with({"a"}, false, false, false, "-k")},
        parse_case{{"-d", "x", "-d", "y", "a"}, run_with({"a"}, false, false, false, "y")},
        // The first pattern and "--" end the options.
        parse_case{{"a", "-k", "--help"}, run_with({"a", "-k", "--help"})},
        parse_case{{"-k", "--", "-l", "--"}, run_with({"-l", "--"}, false, true)},
        parse_case{{"-k"}, run_with({}, false, true)},
        parse_case{{}, run_with({})},
        // Help and version end the parse where they stand.
        parse_case{{"-k", "-h", "-x"}, ending(command_action::help)},
        parse_case{{"--version", "a"}, ending(command_action::version)},
        parse_case{{"-lV"}, ending(command_action::version)},
        parse_case{{"-x", "-h"}, ending(command_action::usage_error, "- unknown option '-x'" + see_help)},
        parse_case{{"--lis", "a"}, ending(command_action::usage_error, "- unknown option '--lis'" + see_help)},
        parse_case{{"--help=me"}, ending(command_action::usage_error,
                                         "- option '--help' takes no value" + see_help)},
        parse_case{{"-", "a"}, ending(command_action::usage_error, "- unknown option '-'" + see_help)},
        parse_case{{"-k", "-d"}, ending(command_action::usage_error,
                                        "- option '-d' needs a directory" + see_help)},
        parse_case{{"-i", "sfz,hydrogen", "--instrument=sf2", "-isfz", "a"},
                   with_instruments({zeverive::instrument_format::hydrogen, zeverive::instrument_format::sf2,
                                     zeverive::instrument_format::sfz})},
        parse_case{{"--instrument", "drumgizmo", "a"},
                   with_instruments({zeverive::instrument_format::drumgizmo})},
        // Format names in any case, as people type them.
        parse_case{{"-i", "SF2,Hydrogen", "--instrument=SFZ", "a"},
                   with_instruments({zeverive::instrument_format::hydrogen, zeverive::instrument_format::sf2,
                                     zeverive::instrument_format::sfz})},
        parse_case{{"-i", "sf2,wav", "a"},
                   ending(command_action::usage_error,
                          "- unknown instrument format 'wav' (hydrogen, drumgizmo, sf2 or sfz)" + see_help)},
        parse_case{{"-i", "sf2,", "a"},
                   ending(command_action::usage_error,
                          "- unknown instrument format '' (hydrogen, drumgizmo, sf2 or sfz)" + see_help)},
        parse_case{{"-i"}, ending(command_action::usage_error, "- option '-i' needs a format" + see_help)}),
    [](const testing::TestParamInfo<parse_case>& param) { return "case_" + std::to_string(param.index); });

// The words -i knows, and the list its refusal gives, are the format table's.
TEST(command_line, takes_every_format_of_the_table_by_its_word_in_capitals)
{
    const std::string refusal = zeverive::parse_command_line({"-i", "wav", "a"}).message;
    for (const zeverive::instrument_format_entry& entry : zeverive::instrument_formats()) {
        std::string capitals(entry.word);
        for (char& c : capitals)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(zeverive::parse_command_line({"-i", capitals, "a"}).instruments,
                  std::vector<zeverive::instrument_format>{entry.format})
            << capitals;
        EXPECT_NE(refusal.find(std::string(entry.word)), std::string::npos) << entry.word << " in " << refusal;
    }
}

// "/?" asks for help on Windows only; elsewhere it is a pattern like any.
TEST(command_line, a_slash_question_mark_is_a_pattern_on_posix)
{
    EXPECT_EQ(zeverive::parse_command_line({"/?"}).patterns, std::vector<std::string>{"/?"});
}

}  // namespace
