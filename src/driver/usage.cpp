/*
 * Puts out what a user gets instead of a conversion: the usage event, the help and the version.
 * The help's option rows come from options(), with end_of_options() last, and help_option_lines
 * lays each out in two columns. Nothing here ends the run: run() and its helpers choose the exit
 * status after printing.
 */
#include "driver.h"

#include "report/events.h"
#include "report/report.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace zeverive {

void print_usage(const std::string& why)
{
    emit(event_id::usage, {line_only("version", ZEVERIVE_VERSION), line_only("homepage", ZEVERIVE_HOMEPAGE),
                           json_only("message", json_string(why))});
}

namespace {

// Every line of the help fits an 80-column console, the last column left
// free; an option's text starts in this column.
constexpr std::size_t help_columns = 79;
constexpr std::size_t option_text_column = 23;

}  // namespace

std::string help_option_lines(std::string_view synopsis, std::string_view text)
{
    std::string lines = "  " + std::string(synopsis);
    // At least one space must part synopsis and text: 20 characters plus the indent make 22 and
    // still fit, 21 push the text onto a line of its own.
    if (lines.size() + 1 > option_text_column) {
        lines += '\n';
        lines.append(option_text_column, ' ');
    } else {
        lines.append(option_text_column - lines.size(), ' ');
    }
    std::size_t line_columns = option_text_column;
    bool line_empty = true;
    std::size_t start = 0;
    while (start < text.size()) {
        // Without a further space, find gives npos; the minimum makes the last word end with the
        // text, and start then passes the end.
        const std::size_t space = std::min(text.find(' ', start), text.size());
        const std::string_view word = text.substr(start, space - start);
        // The 1 is the space before the word. A word wider than the 56 columns left for text stays
        // whole and overruns, as an empty line is never broken.
        if (!line_empty && line_columns + 1 + word.size() > help_columns) {
            lines += '\n';
            lines.append(option_text_column, ' ');
            line_columns = option_text_column;
            line_empty = true;
        }
        if (!line_empty) {
            lines += ' ';
            ++line_columns;
        }
        lines += word;
        line_columns += word.size();
        line_empty = false;
        start = space + 1;
    }
    return lines + '\n';
}

void print_help()
{
    say("Usage: zeverive [OPTION]... PATTERN...\n"
        "Converts Varikon 2.0 drumkits (.drumkit) to one WAV file per sample, written\n"
        "into the current directory; wildcards allowed. Never overwrites a file.\n"
        "\n"
        "Options (before the first pattern):\n");
    // The row goes in as an argument, so a percent sign in an option's help is printed as it
    // stands.
    for (const option& row : options())
        say("%s", help_option_lines(option_synopsis(row), option_help(row)).c_str());
    say("%s", help_option_lines(end_of_options().spelling, end_of_options().help).c_str());
    // These numbers are written by hand: a change to exit_status has to be made here too.
    say("\n"
        "Exit status: 0 all kits converted, 1 an output file could not be made,\n"
        "2 a command line that can't be run, 3 some kits could not be converted\n"
        "(with -t: some kits are damaged; with -r: some kits needed recovering).\n"
        "ZEVERIVE %s   %s\n",
        ZEVERIVE_VERSION, ZEVERIVE_HOMEPAGE);
}

void print_version(code_page names_code_page)
{
    say("ZEVERIVE %s\n%s\n", ZEVERIVE_VERSION, ZEVERIVE_HOMEPAGE);
    if (names_code_page == code_page::utf8)
        say("o names read as utf-8\n");
    else
        say("o names read in code page %u\n", static_cast<unsigned>(names_code_page));
}

}  // namespace zeverive
