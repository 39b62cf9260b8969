#include "driver.h"

#include "report/report.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace zeverive {

void print_usage()
{
    say("ZEVERIVE %s - drumkit to WAV converter\n", ZEVERIVE_VERSION);
    say("                           %s\n", ZEVERIVE_HOMEPAGE);
    say("\n");
    say("Converts Varikon 2.0 Drumkits to single WAV-files\n");
    say("\n");
    say("\nUsage:\n");
    say("  ZEVERIVE <files.drumkit>\n");
    say("\n wildcards allowed!\n");
}

namespace {

// Every line of the help fits an 80-column console, the last column left
// free; an option's text starts in this column.
constexpr std::size_t help_columns = 79;
constexpr std::size_t option_text_column = 23;

// An option's text broken between words under its column, for texts built
// from lists that may grow.
std::string option_text(std::string_view text)
{
    std::string lines;
    std::size_t line_columns = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t space = std::min(text.find(' ', start), text.size());
        const std::string_view word = text.substr(start, space - start);
        if (line_columns > 0 && line_columns + 1 + word.size() > help_columns) {
            lines += '\n';
            line_columns = 0;
        }
        if (line_columns == 0) {
            lines.append(option_text_column, ' ');
            line_columns = option_text_column;
        } else {
            lines += ' ';
            ++line_columns;
        }
        lines += word;
        line_columns += word.size();
        start = space + 1;
    }
    return lines + '\n';
}

}  // namespace

void print_help()
{
    say("Usage: zeverive [OPTION]... PATTERN...\n"
        "Converts Varikon 2.0 drumkits (.drumkit) to one WAV file per sample, written\n"
        "into the current directory; wildcards allowed. Never overwrites a file.\n"
        "\n"
        "Options (before the first pattern):\n"
        "  -d, --directory=DIR  write into DIR, made if missing\n"
        "  -k, --kit-folders    give each kit a folder named after it; keep sample names\n"
        "                       whole, in names every disk and system can hold\n"
        "  -i, --instrument=FORMAT[,FORMAT]...\n");
    say("%s", option_text("also write each kit folder's instrument files: " + instrument_format_words(", ") +
                          ", in any case (implies -k)")
                  .c_str());
    say("  -m, --note-map=FILE  with -i: notes from FILE's lines 'NOTE PATTERN' first,\n"
        "                       then the General MIDI notes guessed from the names\n"
        "  -l, --list           list each kit's samples (name, file, bytes, seconds;\n"
        "                       with -i also the note); write nothing\n"
        "  -t, --test           read every kit through and say whether it is intact;\n"
        "                       write nothing (takes -v only)\n"
        "  -r, --recover        go on past damage and past the count; write only whole\n"
        "                       entries (with -l: list what it would write)\n"
        "  -v, --verbose        after each failure, the system's reason\n"
        "  -h, -?, --help       show this text\n"
        "  -V, --version        show the version\n"
        "  --                   end of options: every argument after it is a pattern\n"
        "\n"
        "Exit status: 0 all kits converted, 1 an output file could not be made,\n"
        "2 a command line that can't be run, 3 some kits could not be converted\n"
        "(with -t: some kits are damaged; with -r: some kits needed recovering).\n"
        "ZEVERIVE %s   %s\n",
        ZEVERIVE_VERSION, ZEVERIVE_HOMEPAGE);
}

void print_version()
{
    say("ZEVERIVE %s\n%s\n", ZEVERIVE_VERSION, ZEVERIVE_HOMEPAGE);
}

}  // namespace zeverive
