#include "driver.h"

#include "platform/platform.h"

#include <algorithm>

namespace zeverive {

namespace {

command_line refused(const std::string& problem)
{
    command_line refusal;
    refusal.action = command_action::usage_error;
    refusal.message = "- " + problem + "; 'zeverive --help' lists the options.";
    return refusal;
}

// A command line before its options: names read as the host's runs read
// them unless -c says otherwise.
command_line with_defaults()
{
    command_line line;
    line.names_code_page = default_code_page(host_code_page());
    return line;
}

command_line finished_with(command_action action)
{
    command_line done = with_defaults();
    done.action = action;
    return done;
}

// A comma list of formats, added to those asked for before; each is kept
// once, in one order, however often it is named. Asking for instrument
// files asks for kit folders.
bool add_instruments(const std::string& list, command_line& parsed)
{
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = list.find(',', start);
        const std::string word = list.substr(start, comma - start);
        instrument_format format = instrument_format::hydrogen;
        if (!instrument_format_named(word, format)) {
            parsed = refused("unknown instrument format '" + word +
                             "' (" + instrument_format_words(" or ") + ")");
            return false;
        }
        auto& formats = parsed.instruments;
        if (std::find(formats.begin(), formats.end(), format) == formats.end())
            formats.push_back(format);
        const std::optional<instrument_format> implied = instrument_format_of(format).implies;
        if (implied && std::find(formats.begin(), formats.end(), *implied) == formats.end())
            formats.push_back(*implied);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    std::sort(parsed.instruments.begin(), parsed.instruments.end());
    parsed.kit_folders = true;
    return true;
}

bool set_code_page(const std::string& word, command_line& parsed)
{
    if (code_page_named(word, parsed.names_code_page))
        return true;
    parsed = refused("unknown code page '" + word + "' (" + accepted_code_pages() + ")");
    return false;
}

// What each option does to the command line; `value` is empty for an
// option without one. False when the value is refused (`parsed` then says
// why).
bool apply_option(option_id id, const std::string& value, command_line& parsed)
{
    switch (id) {
    case option_id::directory:
        // What the host would change of the name, changed now: the folder
        // made is the folder every file then goes into.
        parsed.output_directory = host_directory_path(value);
        return true;
    case option_id::kit_folders:
        parsed.kit_folders = true;
        return true;
    case option_id::instrument:
        return add_instruments(value, parsed);
    case option_id::note_map_file:
        parsed.note_map_path = value;
        return true;
    case option_id::code_page:
        return set_code_page(value, parsed);
    case option_id::list:
        parsed.list = true;
        return true;
    case option_id::test:
        parsed.test = true;
        return true;
    case option_id::recover:
        parsed.recover = true;
        return true;
    case option_id::verbose:
        parsed.verbose = true;
        return true;
    case option_id::json:
        parsed.json = true;
        return true;
    case option_id::help:
    case option_id::version:
        break;  // the parse has ended at them
    }
    return true;
}

enum class parse_step { go_on, stop };

// One option named in `spelling` ("-d", "--directory"), with its value
// when it takes one; help and version end the parse here.
parse_step take_option(const option& row, const std::string& spelling, const std::string& value,
                       command_line& parsed)
{
    if (row.ends_with != command_action::run) {
        // -V says what the run reads names in, a -c before it included.
        const code_page page = parsed.names_code_page;
        parsed = finished_with(row.ends_with);
        parsed.names_code_page = page;
        return parse_step::stop;
    }
    if (!row.value.name.empty() && value.empty()) {
        parsed = refused("option '" + spelling + "' needs " + std::string(row.value.wanted));
        return parse_step::stop;
    }
    if (!apply_option(row.id, value, parsed))
        return parse_step::stop;
    parsed.given.push_back(row.id);
    return parse_step::go_on;
}

// "--name" or "--name=value"; reads the next argument for a value that
// needs one and has none attached.
parse_step parse_long_option(const std::vector<std::string>& arguments, std::size_t& next,
                             command_line& parsed)
{
    const std::string& argument = arguments[next - 1];
    const std::size_t equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    const bool has_value = equals != std::string::npos;
    const option* row = option_with_long_name(std::string_view(name).substr(2));
    if (row == nullptr) {
        parsed = refused("unknown option '" + name + "'");
        return parse_step::stop;
    }
    if (row->value.name.empty()) {
        if (has_value) {
            parsed = refused("option '" + name + "' takes no value");
            return parse_step::stop;
        }
        return take_option(*row, name, "", parsed);
    }
    std::string value;
    if (has_value)
        value = argument.substr(equals + 1);
    else if (next < arguments.size())
        value = arguments[next++];
    return take_option(*row, name, value, parsed);
}

// "-kl", "-dDIR", "-d DIR", "-isf2": flags may share one argument, as with
// getopt, and a value takes the rest of it.
parse_step parse_short_options(const std::vector<std::string>& arguments, std::size_t& next,
                               command_line& parsed)
{
    const std::string& argument = arguments[next - 1];
    for (std::size_t i = 1; i < argument.size(); ++i) {
        const std::string spelling = std::string("-") + argument[i];
        const option* row = option_with_short_name(argument[i]);
        if (row == nullptr) {
            parsed = refused("unknown option '" + spelling + "'");
            return parse_step::stop;
        }
        if (row->value.name.empty() || row->ends_with != command_action::run) {
            if (take_option(*row, spelling, "", parsed) == parse_step::stop)
                return parse_step::stop;
            continue;
        }
        std::string value = argument.substr(i + 1);
        if (value.empty() && next < arguments.size())
            value = arguments[next++];
        return take_option(*row, spelling, value, parsed);
    }
    return parse_step::go_on;
}

bool was_given(const command_line& parsed, option_id id)
{
    return std::find(parsed.given.begin(), parsed.given.end(), id) != parsed.given.end();
}

// The first option, in the table's order, given with one it refuses or
// without the one it needs.
void refuse_what_does_not_go_together(command_line& parsed)
{
    for (const option& row : options()) {
        if (!was_given(parsed, row.id))
            continue;
        for (const option_id other : row.refuses) {
            if (was_given(parsed, other)) {
                parsed = refused("option '" + option_name(row) + "' takes no '" +
                                 option_name(option_of(other)) + "'");
                return;
            }
        }
    }
    for (const option& row : options()) {
        if (row.needs && was_given(parsed, row.id) && !was_given(parsed, *row.needs)) {
            parsed = refused("option '" + option_name(row) + "' needs '" + option_name(option_of(*row.needs)) +
                             "': " + std::string(row.needs_because));
            return;
        }
    }
}

// Whether the options ask for JSON, for a command line refused before its
// parse reached them: a script must get its refusal as an event too.
bool options_ask_for_json(const std::vector<std::string>& arguments)
{
    for (const std::string& argument : arguments) {
        if (argument == "--" || argument.empty() || argument[0] != '-')
            return false;
        if (argument == "--json")
            return true;
    }
    return false;
}

command_line options_of(const std::vector<std::string>& arguments)
{
    command_line parsed = with_defaults();
    std::size_t next = 0;
    while (next < arguments.size()) {
        const std::string& argument = arguments[next];
        if (is_host_help_switch(argument))
            return finished_with(command_action::help);
        if (argument == end_of_options().spelling) {
            ++next;
            break;
        }
        if (argument.empty() || argument[0] != '-')
            break;  // the first pattern: options end here
        if (argument == "-")
            return refused("unknown option '-'");
        ++next;
        const parse_step step = argument[1] == '-' ? parse_long_option(arguments, next, parsed)
                                                   : parse_short_options(arguments, next, parsed);
        if (step == parse_step::stop)
            return parsed;
    }
    refuse_what_does_not_go_together(parsed);
    if (parsed.action != command_action::run)
        return parsed;
    parsed.patterns.assign(arguments.begin() + static_cast<std::ptrdiff_t>(next), arguments.end());
    return parsed;
}

}  // namespace

command_line parse_command_line(const std::vector<std::string>& arguments)
{
    command_line parsed = options_of(arguments);
    if (parsed.action == command_action::usage_error)
        parsed.json = options_ask_for_json(arguments);
    return parsed;
}

}  // namespace zeverive
