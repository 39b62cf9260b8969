// Prints what the option table says in the form a document gives it, so
// that tests/check_options.cmake can hold each document to the table:
//   zeverive-options man              the man page's option headings
//   zeverive-options readme           README.md's first column of options
//   zeverive-options readme-txt       README.txt's first column of options
//   zeverive-options with             for each mode, what it refuses and takes
// To bring a document up to date, put in what it prints.
#include "driver/options.h"
#include "names/text.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

using zeverive::option;

std::string roff_escaped(std::string_view text)
{
    std::string escaped;
    for (const char c : text) {
        if (c == '-')
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

std::string quoted_if_blank(const std::string& argument)
{
    return argument.find(' ') == std::string::npos ? argument : '"' + argument + '"';
}

// Each name of the option in bold, its value in italics and the commas
// between them roman: ".BI \-d " dir" "\fR, \fP\-\-directory=" dir".
std::string man_heading(const option& row)
{
    std::vector<std::string> names;
    for (const char letter : row.short_names)
        names.push_back(std::string("-") + letter);
    names.push_back("--" + std::string(row.long_name));
    std::string value(row.value.name);
    for (char& c : value)
        c = zeverive::ascii_lower(c);
    std::string heading;
    if (value.empty()) {
        heading = names.size() == 1 ? ".B" : ".BR";
        for (std::size_t i = 0; i < names.size(); ++i)
            heading += (i == 0 ? " " : " \", \" ") + roff_escaped(names[i]);
        return heading;
    }
    heading = ".BI";
    for (std::size_t i = 0; i < names.size(); ++i) {
        const bool is_long = i + 1 == names.size();
        const std::string bold = (i == 0 ? "" : "\\fR, \\fP") + roff_escaped(names[i]) + (is_long ? "=" : "");
        heading += " " + quoted_if_blank(bold) + " " + quoted_if_blank(is_long ? value : " " + value);
    }
    return heading;
}

// "`-d DIR`, `--directory=DIR`"
std::string readme_cell(const option& row)
{
    const std::string value(row.value.name);
    std::string cell;
    for (const char letter : row.short_names)
        cell += std::string("`-") + letter + (value.empty() ? "" : " " + value) + "`, ";
    return cell + "`--" + std::string(row.long_name) + (value.empty() ? "" : "=" + value) + "`";
}

// "-d DIR, --directory=DIR", as the Windows guide lists it.
std::string guide_cell(const option& row)
{
    const std::string value(row.value.name);
    std::string cell;
    for (const char letter : row.short_names)
        cell += std::string("-") + letter + (value.empty() ? "" : " " + value) + ", ";
    return cell + "--" + std::string(row.long_name) + (value.empty() ? "" : "=" + value);
}

// Whether the two can't be given together: either refuses the other.
bool refuse_each_other(zeverive::option_id first, zeverive::option_id second)
{
    const auto refuses = [](zeverive::option_id refusing, zeverive::option_id refused) {
        const std::vector<zeverive::option_id>& list = zeverive::option_of(refusing).refuses;
        return std::find(list.begin(), list.end(), refused) != list.end();
    };
    return refuses(first, second) || refuses(second, first);
}

// "-t refuses -d -i -k -l -m -r; takes -v": every option that lets the parse
// go on, besides the one itself, in byte order.
std::string with_line(const option& mode)
{
    std::vector<std::string> refused, taken;
    for (const option& other : zeverive::options()) {
        if (other.id == mode.id || other.ends_with != zeverive::command_action::run)
            continue;
        (refuse_each_other(mode.id, other.id) ? refused : taken)
            .push_back(zeverive::option_name(other));
    }
    std::sort(refused.begin(), refused.end());
    std::sort(taken.begin(), taken.end());
    std::string line = zeverive::option_name(mode) + " refuses";
    for (const std::string& name : refused)
        line += " " + name;
    line += "; takes";
    for (const std::string& name : taken)
        line += " " + name;
    return line;
}

int usage()
{
    std::fputs("usage: zeverive-options man | readme | readme-txt | with\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return usage();
    const std::string_view form = argv[1];
    std::string printed;
    if (form == "man" && argc == 2) {
        for (const option& row : zeverive::options())
            printed += man_heading(row) + "\n";
    } else if (form == "readme" && argc == 2) {
        for (const option& row : zeverive::options())
            printed += readme_cell(row) + "\n";
    } else if (form == "readme-txt" && argc == 2) {
        for (const option& row : zeverive::options())
            printed += guide_cell(row) + "\n";
        printed += std::string(zeverive::end_of_options().spelling) + "\n";
    } else if (form == "with" && argc == 2) {
        for (const option& row : zeverive::options())
            if (row.is_mode)
                printed += with_line(row) + "\n";
    } else {
        return usage();
    }
    if (std::fputs(printed.c_str(), stdout) == EOF || std::fflush(stdout) != 0)
        return 1;
    return 0;
}
