#include "options.h"

#include "instrument/publish.h"

#include <algorithm>

namespace zeverive {

const std::vector<option>& options()
{
    static const std::vector<option> table = {
        {.id = option_id::directory,
         .short_names = "d",
         .long_name = "directory",
         .value = {.name = "DIR", .wanted = "a directory"},
         .help = "write into DIR, made if missing"},
        {.id = option_id::kit_folders,
         .short_names = "k",
         .long_name = "kit-folders",
         .help = "give each kit a folder named after it; keep sample names whole, in names every "
                 "disk and system can hold"},
        {.id = option_id::instrument,
         .short_names = "i",
         .long_name = "instrument",
         .value = {.name = "FORMAT", .wanted = "a format", .comma_list = true},
         .help = "also write each kit folder's instrument files: " + instrument_format_words(", ") +
                 ", in any case (implies -k)"},
        {.id = option_id::note_map_file,
         .short_names = "m",
         .long_name = "note-map",
         .value = {.name = "FILE", .wanted = "a file"},
         .help = "with -i: notes from FILE's lines 'NOTE PATTERN' first, then the General MIDI notes "
                 "guessed from the names",
         // Notes are for instrument files: without them the map would do nothing.
         .needs = option_id::instrument,
         .needs_because = "the note map is for instrument files"},
        // The names a run makes; -t and -r take it too, for the names they
        // report.
        {.id = option_id::code_page,
         .short_names = "c",
         .long_name = "code-page",
         .value = {.name = "CP", .wanted = "a code page"},
         .help = "the code page the kits' names were written in, for the names -k makes: 1250 to "
                 "1258, 874, 932, 936, 949, 950, 437, 850, 866 or utf-8 (-V shows the default)"},
        {.id = option_id::list,
         .short_names = "l",
         .long_name = "list",
         .help = "list each kit's samples (name, file, bytes, seconds; with -i also the note); "
                 "write nothing",
         .is_mode = true},
        // Testing writes nothing: it takes nothing that says where or how to
        // write, nor -r, which writes.
        {.id = option_id::test,
         .short_names = "t",
         .long_name = "test",
         .help = "read every kit through and say whether it is intact; write nothing",
         .is_mode = true,
         .refuses = {option_id::directory, option_id::instrument, option_id::note_map_file,
                     option_id::kit_folders, option_id::list, option_id::recover},
         .takes_only = {option_id::verbose, option_id::code_page, option_id::json}},
        {.id = option_id::recover,
         .short_names = "r",
         .long_name = "recover",
         .help = "go on past damage and past the count; write only whole entries (with -l: list "
                 "what it would write)",
         .is_mode = true},
        {.id = option_id::verbose,
         .short_names = "v",
         .long_name = "verbose",
         .help = "after each failure, the system's reason"},
        // Scripts and the page read the run as events; the words a user
        // reads stay what they were.
        {.id = option_id::json,
         .long_name = "json",
         .help = "print what happens as JSON Lines, one event a line, instead of text (the man page's "
                 "EVENTS lists them)"},
        {.id = option_id::help,
         .short_names = "h?",
         .long_name = "help",
         .help = "show this text",
         .ends_with = command_action::help},
        {.id = option_id::version,
         .short_names = "V",
         .long_name = "version",
         .help = "show the version",
         .ends_with = command_action::version},
    };
    return table;
}

const options_end& end_of_options()
{
    static const options_end end = {.spelling = "--", .help = "end of options: every argument after it is a pattern"};
    return end;
}

const option& option_of(option_id id)
{
    const std::vector<option>& table = options();
    return *std::find_if(table.begin(), table.end(), [id](const option& row) { return row.id == id; });
}

const option* option_with_short_name(char letter)
{
    for (const option& row : options())
        if (row.short_names.find(letter) != std::string_view::npos)
            return &row;
    return nullptr;
}

const option* option_with_long_name(std::string_view name)
{
    for (const option& row : options())
        if (row.long_name == name)
            return &row;
    return nullptr;
}

std::string option_name(const option& row)
{
    if (row.short_names.empty())
        return "--" + std::string(row.long_name);
    return std::string("-") + row.short_names.front();
}

std::string option_synopsis(const option& row)
{
    std::string names;
    for (const char letter : row.short_names)
        names += std::string(names.empty() ? "" : ", ") + "-" + letter;
    // A long-only option's name stands under the others' long names.
    names = row.short_names.empty() ? "    --" : names + ", --";
    names += row.long_name;
    if (row.value.name.empty())
        return names;
    names += "=" + std::string(row.value.name);
    if (row.value.comma_list)
        names += "[," + std::string(row.value.name) + "]...";
    return names;
}

std::string option_help(const option& row)
{
    if (row.takes_only.empty())
        return row.help;
    std::string taken;
    for (std::size_t i = 0; i < row.takes_only.size(); ++i) {
        const bool last = i + 1 == row.takes_only.size();
        taken += std::string(i == 0 ? "" : last ? " and " : ", ") + option_name(option_of(row.takes_only[i]));
    }
    return row.help + " (takes " + taken + " only)";
}

}  // namespace zeverive
