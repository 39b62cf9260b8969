// The command line (its options are the table of options.h), the batch loop
// over every kit the patterns name, and the closing report.
#pragma once

#include "instrument/publish.h"
#include "names/code_page.h"
#include "options.h"

#include <string>
#include <string_view>
#include <vector>

namespace zeverive {

enum class exit_status : int {
    success = 0,         // every kit converted (existing samples may be skipped)
    fatal = 1,           // an output file could not be made; the run stopped
    usage = 2,           // nothing to do, or a command line that can't be run
    some_kits_failed = 3,
    // Windows: Ctrl-C, Ctrl-Break or a closed console stopped the run (on
    // Linux the tool ends by the signal instead)
    interrupted = 130,
};

// The command line as the run needs it: parsed once, then handed down.
struct command_line {
    command_action action = command_action::run;
    std::string message;  // the one line that says what is wrong with it
    bool list = false;
    bool test = false;     // -t: read every kit through, write nothing
    bool recover = false;  // -r: go on past damage
    bool kit_folders = false;
    bool verbose = false;
    bool json = false;  // --json: the run's events as JSON Lines
    // What the kits' stored names are read in: -c, else the host's default.
    code_page names_code_page = code_page::utf8;
    std::string output_directory;  // empty for the current directory
    std::vector<instrument_format> instruments;  // each once, in the order of the enum
    std::string note_map_path;  // -m: the user's note map, read before the first kit
    std::vector<std::string> patterns;
    std::vector<option_id> given;  // each option as named, for the refusals
};

// Options come before the first pattern; "--" ends them, and everything
// after the first pattern is a pattern too. `arguments` leaves out the
// program's name.
command_line parse_command_line(const std::vector<std::string>& arguments);

// The banner that says how the tool is run; `why` is what a script is told.
void print_usage(const std::string& why);
void print_help();
// An option's lines in the help: "  " and its synopsis, then its text from
// the 24th column, beside the synopsis where a blank is left between them,
// else from the next line; broken between words so no line passes 79
// columns.
std::string help_option_lines(std::string_view synopsis, std::string_view text);
// The version, the home page and what the run reads names in.
void print_version(code_page names_code_page);

// The pattern up to and including its last separator; empty without one.
std::string directory_prefix(const std::string& pattern);

enum class note_map_read { read, refused };

// The user's note map, read from `path` before the first kit, its bytes
// that are not UTF-8 read in the kits' code page; refused: the line that
// says why (the file's reason, or its bad line) has been printed.
note_map_read read_note_map(const std::string& path, code_page page, note_map& map);

exit_status run(int argument_count, char** arguments);

}  // namespace zeverive
