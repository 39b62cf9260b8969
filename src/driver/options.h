// The tool's options, each in one row: the parser, the help, the refusals
// and the documents' option lists (held to it by a test) all read the table.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zeverive {

enum class command_action {
    run,          // convert, list or test the kits the patterns name
    help,         // print the usage text and the options
    version,      // print the version and the home page
    usage_error,  // the command line can't be run; `message` says why
};

enum class option_id {
    directory,
    kit_folders,
    instrument,
    note_map_file,
    code_page,
    list,
    test,
    recover,
    verbose,
    json,
    help,
    version,
};

// What an option's value is, as the help and the refusals name it; an
// option without a value has no name for it.
struct option_value {
    std::string_view name;    // "DIR", after the option in the help
    std::string_view wanted;  // "a directory": what is missing when it is
    bool comma_list = false;  // "FORMAT[,FORMAT]...": several in one value
};

struct option {
    option_id id;
    std::string_view short_names;  // the letters after "-"; empty for a long-only option
    std::string_view long_name;    // after "--"; every option has one
    option_value value;
    std::string help;  // a sentence without breaks: the help breaks it to fit its column
    // Help and version end the parse where they stand, whatever follows;
    // every other option lets it go on.
    command_action ends_with = command_action::run;
    // A mode changes what is done with each kit (listing, testing,
    // recovering); the documents' tables of what goes together have a line
    // for each mode, saying which options it takes and which it refuses.
    bool is_mode = false;
    // The options that can't go with this one, in the order the refusal
    // looks for them: "option '-t' takes no '-d'" names the first given.
    std::vector<option_id> refuses;
    // A mode that takes a few options only (it refuses every other) names
    // them here, in the order its help gives them: "(takes -v and -c only)".
    std::vector<option_id> takes_only;
    // The option without which this one would do nothing, and why.
    std::optional<option_id> needs;
    std::string_view needs_because;
};

// Every option, in the order of the help.
const std::vector<option>& options();

// "--" is no option but the end of them: the parser, the help and the
// documents' lists take it from here.
struct options_end {
    std::string_view spelling;
    std::string_view help;
};
const options_end& end_of_options();

const option& option_of(option_id id);
// Null when no option has that letter or name.
const option* option_with_short_name(char letter);
const option* option_with_long_name(std::string_view name);

// How refusals and tables name an option: "-t", or "--json" for one
// without a letter.
std::string option_name(const option& row);

// The option as the help shows it before its text:
// "-d, --directory=DIR", "-h, -?, --help".
std::string option_synopsis(const option& row);

// The option's text in the help: its sentence, and what a mode that takes
// few options takes.
std::string option_help(const option& row);

}  // namespace zeverive
