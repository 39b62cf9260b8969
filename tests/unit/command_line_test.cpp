#include "driver/driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string_view>

namespace {

using zeverive::command_action;
using zeverive::command_line;
using zeverive::instrument_format;

// The fields a command line hands down, as a case states them.
struct parsed_as {
    std::vector<std::string> patterns = {"a"};
    std::string directory;
    bool kit_folders = false;
    std::vector<instrument_format> instruments;
    std::string note_map;
    bool list = false;
    bool test = false;
    bool recover = false;
    bool verbose = false;
};

command_line expected_run(const parsed_as& fields)
{
    command_line expected;
    expected.patterns = fields.patterns;
    expected.output_directory = fields.directory;
    expected.kit_folders = fields.kit_folders;
    expected.instruments = fields.instruments;
    expected.note_map_path = fields.note_map;
    expected.list = fields.list;
    expected.test = fields.test;
    expected.recover = fields.recover;
    expected.verbose = fields.verbose;
    return expected;
}

command_line ending(command_action action, std::string message = "")
{
    command_line expected;
    expected.action = action;
    expected.message = std::move(message);
    return expected;
}

const std::string see_help = "; 'zeverive --help' lists the options.";

command_line refusal(const std::string& problem)
{
    return ending(command_action::usage_error, "- " + problem + see_help);
}

void expect_same_command_line(const command_line& parsed, const command_line& expected)
{
    EXPECT_EQ(parsed.action, expected.action);
    EXPECT_EQ(parsed.message, expected.message);
    EXPECT_EQ(parsed.patterns, expected.patterns);
    EXPECT_EQ(parsed.output_directory, expected.output_directory);
    EXPECT_EQ(parsed.kit_folders, expected.kit_folders);
    EXPECT_EQ(parsed.instruments, expected.instruments);
    EXPECT_EQ(parsed.note_map_path, expected.note_map_path);
    EXPECT_EQ(parsed.list, expected.list);
    EXPECT_EQ(parsed.test, expected.test);
    EXPECT_EQ(parsed.recover, expected.recover);
    EXPECT_EQ(parsed.verbose, expected.verbose);
}

struct parse_case {
    std::vector<std::string> arguments;
    command_line expected;
};

void PrintTo(const parse_case& c, std::ostream* out)
{
    *out << testing::PrintToString(c.arguments);
}

class parse_cases : public testing::TestWithParam<parse_case> {};

TEST_P(parse_cases, parse_as_getopt_would_with_options_first)
{
    expect_same_command_line(zeverive::parse_command_line(GetParam().arguments), GetParam().expected);
}

const auto sfz = std::vector<instrument_format>{instrument_format::sfz};

// Every option by each of its names, a value joined, after '=' or in the
// next argument.
INSTANTIATE_TEST_SUITE_P(
    every_spelling, parse_cases,
    testing::Values(
        parse_case{{"a", "b"}, expected_run({.patterns = {"a", "b"}})},
        parse_case{{"-d", "out", "a"}, expected_run({.directory = "out"})},
        parse_case{{"-dout", "a"}, expected_run({.directory = "out"})},
        parse_case{{"--directory=out", "a"}, expected_run({.directory = "out"})},
        parse_case{{"--directory", "out", "a"}, expected_run({.directory = "out"})},
        parse_case{{"-k", "a"}, expected_run({.kit_folders = true})},
        parse_case{{"--kit-folders", "a"}, expected_run({.kit_folders = true})},
        // Instrument files ask for kit folders.
        parse_case{{"-i", "sfz", "a"}, expected_run({.kit_folders = true, .instruments = sfz})},
        parse_case{{"-isfz", "a"}, expected_run({.kit_folders = true, .instruments = sfz})},
        parse_case{{"--instrument=sfz", "a"}, expected_run({.kit_folders = true, .instruments = sfz})},
        parse_case{{"--instrument", "sfz", "a"}, expected_run({.kit_folders = true, .instruments = sfz})},
        parse_case{{"-isfz", "-m", "n.txt", "a"},
                   expected_run({.kit_folders = true, .instruments = sfz, .note_map = "n.txt"})},
        parse_case{{"-isfz", "-mn.txt", "a"},
                   expected_run({.kit_folders = true, .instruments = sfz, .note_map = "n.txt"})},
        parse_case{{"-isfz", "--note-map=n.txt", "a"},
                   expected_run({.kit_folders = true, .instruments = sfz, .note_map = "n.txt"})},
        parse_case{{"-isfz", "--note-map", "n.txt", "a"},
                   expected_run({.kit_folders = true, .instruments = sfz, .note_map = "n.txt"})},
        // The map may come before the -i it needs.
        parse_case{{"-m", "n.txt", "-i", "sfz", "a"},
                   expected_run({.kit_folders = true, .instruments = sfz, .note_map = "n.txt"})},
        parse_case{{"-l", "a"}, expected_run({.list = true})},
        parse_case{{"--list", "a"}, expected_run({.list = true})},
        parse_case{{"-t", "a"}, expected_run({.test = true})},
        parse_case{{"--test", "a"}, expected_run({.test = true})},
        parse_case{{"-r", "a"}, expected_run({.recover = true})},
        parse_case{{"--recover", "a"}, expected_run({.recover = true})},
        parse_case{{"-v", "a"}, expected_run({.verbose = true})},
        parse_case{{"--verbose", "a"}, expected_run({.verbose = true})},
        parse_case{{"-h"}, ending(command_action::help)},
        parse_case{{"-?"}, ending(command_action::help)},
        parse_case{{"--help"}, ending(command_action::help)},
        parse_case{{"-V"}, ending(command_action::version)},
        parse_case{{"--version"}, ending(command_action::version)}),
    [](const testing::TestParamInfo<parse_case>& param) { return "case_" + std::to_string(param.index); });

// Short options share an argument, as with getopt; a value takes the rest
// of its argument, or else the whole next one, whatever it looks like.
INSTANTIATE_TEST_SUITE_P(
    joined_and_values, parse_cases,
    testing::Values(
        parse_case{{"-klv", "a"}, expected_run({.kit_folders = true, .list = true, .verbose = true})},
        parse_case{{"-kv", "a"}, expected_run({.kit_folders = true, .verbose = true})},
        parse_case{{"-tv", "a"}, expected_run({.test = true, .verbose = true})},
        parse_case{{"-rl", "a"}, expected_run({.list = true, .recover = true})},
        parse_case{{"-kdout", "a"}, expected_run({.directory = "out", .kit_folders = true})},
        parse_case{{"-dkv", "a"}, expected_run({.directory = "kv"})},
        parse_case{{"-d", "-k", "a"}, expected_run({.directory = "-k"})},
        parse_case{{"--directory", "-k", "a"}, expected_run({.directory = "-k"})},
        parse_case{{"--directory=a=b", "a"}, expected_run({.directory = "a=b"})},
        parse_case{{"-d", "x", "-d", "y", "a"}, expected_run({.directory = "y"})},
        parse_case{{"-vi", "sfz,hydrogen", "--instrument=sf2", "-isfz", "a"},
                   expected_run({.kit_folders = true,
                                 .instruments = {instrument_format::hydrogen, instrument_format::sf2,
                                                 instrument_format::sfz},
                                 .verbose = true})},
        // Format names in any case, as people type them.
        parse_case{{"-i", "SF2,Hydrogen", "--instrument=SFZ", "a"},
                   expected_run({.kit_folders = true,
                                 .instruments = {instrument_format::hydrogen, instrument_format::sf2,
                                                 instrument_format::sfz}})},
        parse_case{{"--instrument", "drumgizmo", "a"},
                   expected_run({.kit_folders = true, .instruments = {instrument_format::drumgizmo}})}),
    [](const testing::TestParamInfo<parse_case>& param) { return "case_" + std::to_string(param.index); });

// The first pattern and "--" end the options; help and version end the
// parse where they stand, whatever follows.
INSTANTIATE_TEST_SUITE_P(
    where_options_end, parse_cases,
    testing::Values(
        parse_case{{"a", "-k", "--help"}, expected_run({.patterns = {"a", "-k", "--help"}})},
        parse_case{{"-k", "--", "-l", "--"}, expected_run({.patterns = {"-l", "--"}, .kit_folders = true})},
        parse_case{{"--", "--"}, expected_run({.patterns = {"--"}})},
        parse_case{{"--"}, expected_run({.patterns = {}})},
        parse_case{{"-k"}, expected_run({.patterns = {}, .kit_folders = true})},
        parse_case{{}, expected_run({.patterns = {}})},
        parse_case{{"-k", "-h", "-x"}, ending(command_action::help)},
        parse_case{{"-t", "-k", "--help"}, ending(command_action::help)},
        parse_case{{"-hx"}, ending(command_action::help)},
        parse_case{{"-k?"}, ending(command_action::help)},
        parse_case{{"--version", "a"}, ending(command_action::version)},
        parse_case{{"-lV"}, ending(command_action::version)},
        parse_case{{"-dV", "a"}, expected_run({.directory = "V"})}),
    [](const testing::TestParamInfo<parse_case>& param) { return "case_" + std::to_string(param.index); });

// One line that names what is wrong; the first fault met is the one named.
INSTANTIATE_TEST_SUITE_P(
    refused_lines, parse_cases,
    testing::Values(
        parse_case{{"-x", "a"}, refusal("unknown option '-x'")},
        parse_case{{"-x", "-h"}, refusal("unknown option '-x'")},
        parse_case{{"-kx", "a"}, refusal("unknown option '-x'")},
        parse_case{{"-K", "a"}, refusal("unknown option '-K'")},
        parse_case{{"--lis", "a"}, refusal("unknown option '--lis'")},
        parse_case{{"--List", "a"}, refusal("unknown option '--List'")},
        parse_case{{"--frob=1", "a"}, refusal("unknown option '--frob'")},
        parse_case{{"--=x", "a"}, refusal("unknown option '--'")},
        parse_case{{"-", "a"}, refusal("unknown option '-'")},
        parse_case{{"--help=me"}, refusal("option '--help' takes no value")},
        parse_case{{"--list=", "a"}, refusal("option '--list' takes no value")},
        parse_case{{"--kit-folders=yes", "a"}, refusal("option '--kit-folders' takes no value")},
        parse_case{{"-k", "-d"}, refusal("option '-d' needs a directory")},
        parse_case{{"-d", "", "a"}, refusal("option '-d' needs a directory")},
        parse_case{{"--directory"}, refusal("option '--directory' needs a directory")},
        parse_case{{"--directory=", "a"}, refusal("option '--directory' needs a directory")},
        parse_case{{"-i"}, refusal("option '-i' needs a format")},
        parse_case{{"--instrument="}, refusal("option '--instrument' needs a format")},
        parse_case{{"-isfz", "-m"}, refusal("option '-m' needs a file")},
        parse_case{{"-isfz", "--note-map", ""}, refusal("option '--note-map' needs a file")},
        parse_case{{"-i", "sf2,wav", "a"},
                   refusal("unknown instrument format 'wav' (hydrogen, drumgizmo, sf2, sfz or timidity)")},
        parse_case{{"-i", "sf2,", "a"}, refusal("unknown instrument format '' (hydrogen, drumgizmo, sf2, sfz or timidity)")},
        // The first fault ends the parse: what follows is never looked at.
        parse_case{{"-i", "wav", "-x", "a"},
                   refusal("unknown instrument format 'wav' (hydrogen, drumgizmo, sf2, sfz or timidity)")},
        parse_case{{"--help=me", "-V"}, refusal("option '--help' takes no value")},
        parse_case{{"-d", "", "--help"}, refusal("option '-d' needs a directory")},
        // A fault in the parse is named before one of what goes together.
        parse_case{{"-t", "-k", "-x", "a"}, refusal("unknown option '-x'")},
        parse_case{{"-m", "n.txt", "a"}, refusal("option '-m' needs '-i': the note map is for instrument files")},
        parse_case{{"-l", "--note-map=n.txt", "a"},
                   refusal("option '-m' needs '-i': the note map is for instrument files")}),
    [](const testing::TestParamInfo<parse_case>& param) { return "case_" + std::to_string(param.index); });

// Testing takes -v only, by any name and in any order; of several it
// can't take, the line names the first of -d, -i, -m, -k, -l, -r.
INSTANTIATE_TEST_SUITE_P(
    refused_with_test, parse_cases,
    testing::Values(
        parse_case{{"-t", "-d", "out", "a"}, refusal("option '-t' takes no '-d'")},
        parse_case{{"--directory=out", "--test", "a"}, refusal("option '-t' takes no '-d'")},
        parse_case{{"-t", "-k", "a"}, refusal("option '-t' takes no '-k'")},
        parse_case{{"--kit-folders", "-t", "a"}, refusal("option '-t' takes no '-k'")},
        parse_case{{"-t", "-i", "sfz", "a"}, refusal("option '-t' takes no '-i'")},
        parse_case{{"--instrument=sfz", "--test", "a"}, refusal("option '-t' takes no '-i'")},
        parse_case{{"-t", "-m", "n.txt", "a"}, refusal("option '-t' takes no '-m'")},
        parse_case{{"--note-map=n.txt", "-t", "a"}, refusal("option '-t' takes no '-m'")},
        parse_case{{"-tl", "a"}, refusal("option '-t' takes no '-l'")},
        parse_case{{"--list", "--test", "a"}, refusal("option '-t' takes no '-l'")},
        parse_case{{"-rt", "a"}, refusal("option '-t' takes no '-r'")},
        parse_case{{"--test", "--recover", "a"}, refusal("option '-t' takes no '-r'")},
        parse_case{{"-t", "-k", "-i", "sfz", "a"}, refusal("option '-t' takes no '-i'")},
        parse_case{{"-t", "-k", "-m", "n.txt", "a"}, refusal("option '-t' takes no '-m'")},
        parse_case{{"-t", "-r", "-l", "-k", "-d", "o", "a"}, refusal("option '-t' takes no '-d'")},
        parse_case{{"-t", "-r", "-l", "a"}, refusal("option '-t' takes no '-l'")},
        // Before -m's need of -i.
        parse_case{{"-m", "n.txt", "-t", "a"}, refusal("option '-t' takes no '-m'")},
        parse_case{{"--test", "--verbose", "a"}, expected_run({.test = true, .verbose = true})}),
    [](const testing::TestParamInfo<parse_case>& param) { return "case_" + std::to_string(param.index); });

// Every option of the table answers to its letters and its long name
// alike, its value joined, after '=' or in the next argument: an option
// the table gains is parsed by each of its names.
TEST(command_line, every_option_of_the_table_parses_alike_by_each_name)
{
    for (const zeverive::option& row : zeverive::options()) {
        const std::string long_name = "--" + std::string(row.long_name);
        std::vector<std::vector<std::string>> spellings;
        if (row.value.name.empty()) {
            spellings.push_back({long_name, "a"});
            for (const char letter : row.short_names)
                spellings.push_back({std::string("-") + letter, "a"});
        } else {
            spellings.push_back({long_name + "=sfz", "a"});
            spellings.push_back({long_name, "sfz", "a"});
            for (const char letter : row.short_names) {
                spellings.push_back({std::string("-") + letter, "sfz", "a"});
                spellings.push_back({std::string("-") + letter + "sfz", "a"});
            }
        }
        // Refused it may be (-m without -i), but never as unknown or for its value.
        const command_line first = zeverive::parse_command_line(spellings.front());
        for (const char* fault : {"unknown option", "takes no value", "needs a "})
            EXPECT_EQ(first.message.find(fault), std::string::npos) << long_name << ": " << first.message;
        for (const auto& spelling : spellings) {
            SCOPED_TRACE(testing::PrintToString(spelling));
            expect_same_command_line(zeverive::parse_command_line(spelling), first);
        }
    }
}

// Each letter, long name and id calls up one row, and what a row refuses
// or needs is another option that lets the parse go on: a row that took a
// letter already given, or refused itself or the help, is named here.
TEST(option_table, every_name_calls_up_one_row_and_refusals_name_other_options)
{
    std::string letters;
    std::set<std::string_view> long_names;
    for (const zeverive::option& row : zeverive::options()) {
        SCOPED_TRACE(row.long_name);
        EXPECT_FALSE(row.long_name.empty());
        EXPECT_FALSE(row.help.empty());
        EXPECT_TRUE(long_names.insert(row.long_name).second);
        for (const char letter : row.short_names) {
            EXPECT_EQ(letters.find(letter), std::string::npos) << letter;
            letters += letter;
        }
        EXPECT_EQ(&zeverive::option_of(row.id), &row);
        EXPECT_EQ(row.value.name.empty(), row.value.wanted.empty());
        std::vector<zeverive::option_id> others = row.refuses;
        if (row.needs)
            others.push_back(*row.needs);
        for (const zeverive::option_id other : others) {
            EXPECT_NE(other, row.id);
            EXPECT_EQ(zeverive::option_of(other).ends_with, command_action::run) << zeverive::option_of(other).long_name;
        }
        EXPECT_EQ(row.needs.has_value(), !row.needs_because.empty());
    }
}

// A mode that takes a few options only refuses every other, so what its
// help says it takes and what the parse lets through are one rule.
TEST(option_table, a_mode_that_takes_few_options_refuses_every_other)
{
    for (const zeverive::option& row : zeverive::options()) {
        if (row.takes_only.empty())
            continue;
        SCOPED_TRACE(row.long_name);
        for (const zeverive::option& other : zeverive::options()) {
            if (other.id == row.id || other.ends_with != command_action::run)
                continue;
            const auto holds = [&other](const std::vector<zeverive::option_id>& list) {
                return std::find(list.begin(), list.end(), other.id) != list.end();
            };
            EXPECT_NE(holds(row.takes_only), holds(row.refuses)) << other.long_name;
        }
    }
}

// An option's text starts in the 24th column: beside a synopsis that leaves
// a blank before it, under one that doesn't; no line passes 79 columns.
TEST(help, an_options_text_stands_in_its_column_and_breaks_between_words)
{
    const std::string column(23, ' ');
    EXPECT_EQ(zeverive::help_option_lines("-x, --twenty-chars=X", "text"),
              "  -x, --twenty-chars=X text\n");
    EXPECT_EQ(zeverive::help_option_lines("-x, --twenty-one-ch=X", "text"),
              "  -x, --twenty-one-ch=X\n" + column + "text\n");
    EXPECT_EQ(zeverive::help_option_lines("--", "a"), "  --" + std::string(19, ' ') + "a\n");
    // 56 columns of text fill the line to its 79th; one more breaks it.
    const std::string fills = std::string(50, 'a') + " bbbbb";
    EXPECT_EQ(zeverive::help_option_lines("-x", fills + " c"), "  -x" + std::string(19, ' ') + fills + "\n" +
                                                                  column + "c\n");
    EXPECT_EQ(zeverive::help_option_lines("-x", std::string(50, 'a') + " bbbbbb c"),
              "  -x" + std::string(19, ' ') + std::string(50, 'a') + "\n" + column + "bbbbbb c\n");
}

// The words -i knows, and the list its refusal gives, are the format table's.
TEST(command_line, takes_every_format_of_the_table_by_its_word_in_capitals)
{
    const std::string refusal = zeverive::parse_command_line({"-i", "wav", "a"}).message;
    for (const zeverive::instrument_format_entry& entry : zeverive::instrument_formats()) {
        std::string capitals(entry.word);
        for (char& c : capitals)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // A format that refers to another's file asks for that one too.
        std::vector<zeverive::instrument_format> expected = {entry.format};
        if (entry.implies)
            expected.insert(expected.begin(), *entry.implies);
        EXPECT_EQ(zeverive::parse_command_line({"-i", capitals, "a"}).instruments, expected) << capitals;
        EXPECT_NE(refusal.find(std::string(entry.word)), std::string::npos) << entry.word << " in " << refusal;
    }
}

// "/?" asks for help on Windows only; elsewhere it is a pattern like any.
TEST(command_line, a_slash_question_mark_is_a_pattern_on_posix)
{
    EXPECT_EQ(zeverive::parse_command_line({"/?"}).patterns, std::vector<std::string>{"/?"});
}

}  // namespace
