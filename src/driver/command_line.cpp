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

command_line finished_with(command_action action)
{
    command_line done;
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
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    std::sort(parsed.instruments.begin(), parsed.instruments.end());
    parsed.kit_folders = true;
    return true;
}

// The options that take a value, by their short letter (the long ones'
// first letter: directory, instrument, note-map).
std::string value_wanted(char option)
{
    return option == 'd' ? "a directory" : option == 'i' ? "a format" : "a file";
}

bool set_value(char option, const std::string& value, command_line& parsed)
{
    switch (option) {
    case 'i':
        return add_instruments(value, parsed);
    case 'd':
        // What the host would change of the name, changed now: the folder
        // made is the folder every file then goes into.
        parsed.output_directory = host_directory_path(value);
        return true;
    default:
        parsed.note_map_path = value;
        return true;
    }
}

enum class flag_result { known, unknown };

flag_result set_flag(char flag, command_line& parsed)
{
    switch (flag) {
    case 'l':
        parsed.list = true;
        return flag_result::known;
    case 'k':
        parsed.kit_folders = true;
        return flag_result::known;
    case 'v':
        parsed.verbose = true;
        return flag_result::known;
    case 't':
        parsed.test = true;
        return flag_result::known;
    case 'r':
        parsed.recover = true;
        return flag_result::known;
    default:
        return flag_result::unknown;
    }
}

// "--name" or "--name=value"; reads the next argument for a value that
// needs one and has none attached.
bool parse_long_option(const std::vector<std::string>& arguments, std::size_t& next,
                       command_line& parsed)
{
    const std::string& argument = arguments[next - 1];
    const std::size_t equals = argument.find('=');
    const std::string name = argument.substr(0, equals);
    const bool has_value = equals != std::string::npos;
    if (name == "--directory" || name == "--instrument" || name == "--note-map") {
        std::string value;
        if (has_value)
            value = argument.substr(equals + 1);
        else if (next < arguments.size())
            value = arguments[next++];
        if (value.empty()) {
            parsed = refused("option '" + name + "' needs " + value_wanted(name[2]));
            return false;
        }
        return set_value(name[2], value, parsed);
    }
    const struct {
        const char* name;
        char flag;
    } flags[] = {{"--list", 'l'}, {"--kit-folders", 'k'}, {"--verbose", 'v'},
                 {"--test", 't'}, {"--recover", 'r'}, {"--help", 'h'}, {"--version", 'V'}};
    for (const auto& known : flags) {
        if (name != known.name)
            continue;
        if (has_value) {
            parsed = refused("option '" + name + "' takes no value");
            return false;
        }
        if (known.flag == 'h' || known.flag == 'V') {
            parsed = finished_with(known.flag == 'h' ? command_action::help : command_action::version);
            return false;
        }
        set_flag(known.flag, parsed);
        return true;
    }
    parsed = refused("unknown option '" + name + "'");
    return false;
}

// "-kl", "-dDIR", "-d DIR", "-isf2": flags may share one argument, as with
// getopt.
bool parse_short_options(const std::vector<std::string>& arguments, std::size_t& next,
                         command_line& parsed)
{
    const std::string& argument = arguments[next - 1];
    for (std::size_t i = 1; i < argument.size(); ++i) {
        const char flag = argument[i];
        if (flag == 'h' || flag == '?' || flag == 'V') {
            parsed = finished_with(flag == 'V' ? command_action::version : command_action::help);
            return false;
        }
        if (flag == 'd' || flag == 'i' || flag == 'm') {
            std::string value = argument.substr(i + 1);
            if (value.empty() && next < arguments.size())
                value = arguments[next++];
            if (value.empty()) {
                parsed = refused(std::string("option '-") + flag + "' needs " + value_wanted(flag));
                return false;
            }
            return set_value(flag, value, parsed);
        }
        if (set_flag(flag, parsed) == flag_result::unknown) {
            parsed = refused("unknown option '-" + std::string(1, flag) + "'");
            return false;
        }
    }
    return true;
}

// Testing writes nothing: it takes -v, and nothing that says where or how
// to write, nor -r, which writes.
void refuse_what_test_cannot_take(command_line& parsed)
{
    if (!parsed.test)
        return;
    const struct {
        bool given;
        const char* option;
    } refused_with_test[] = {
        {!parsed.output_directory.empty(), "-d"}, {!parsed.instruments.empty(), "-i"},
        {!parsed.note_map_path.empty(), "-m"},    {parsed.kit_folders, "-k"},
        {parsed.list, "-l"},                      {parsed.recover, "-r"},
    };
    for (const auto& other : refused_with_test) {
        if (other.given) {
            parsed = refused(std::string("option '-t' takes no '") + other.option + "'");
            return;
        }
    }
}

}  // namespace

command_line parse_command_line(const std::vector<std::string>& arguments)
{
    command_line parsed;
    std::size_t next = 0;
    while (next < arguments.size()) {
        const std::string& argument = arguments[next];
        if (is_host_help_switch(argument))
            return finished_with(command_action::help);
        if (argument == "--") {
            ++next;
            break;
        }
        if (argument.empty() || argument[0] != '-')
            break;  // the first pattern: options end here
        if (argument == "-")
            return refused("unknown option '-'");
        ++next;
        const bool ok = argument.size() > 1 && argument[1] == '-'
                            ? parse_long_option(arguments, next, parsed)
                            : parse_short_options(arguments, next, parsed);
        if (!ok)
            return parsed;
    }
    refuse_what_test_cannot_take(parsed);
    if (parsed.action != command_action::run)
        return parsed;
    // Notes are for instrument files: without them the map would do nothing.
    if (!parsed.note_map_path.empty() && parsed.instruments.empty())
        return refused("option '-m' needs '-i': the note map is for instrument files");
    parsed.patterns.assign(arguments.begin() + static_cast<std::ptrdiff_t>(next), arguments.end());
    return parsed;
}

}  // namespace zeverive
