// Prints the tool's catalogue of events in the form the man page gives it,
// so that tests/check_events.cmake can hold the page to the catalogue:
//   zeverive-events man       the man page's list of events, each with its lines
//   zeverive-events fields    every key an event's JSON object may carry
//   zeverive-events rows      the catalogue's rows as JSON Lines, for the
//                             tests that read a run's events against its text
// To bring the man page up to date, put in what it prints.
#include "report/events.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace {

using zeverive::event_row;

// A template line as roff shows it: a field as {key} in italics, a tab as
// <tab>, the bell left out, and nothing a roff request could start with.
std::string roff_line(std::string_view line)
{
    std::string shown = "\\&";
    for (std::size_t at = 0; at < line.size(); ++at) {
        const char c = line[at];
        if (c == '{') {
            const std::size_t close = line.find('}', at);
            shown += "\\fI" + std::string(line.substr(at + 1, close - at - 1)) + "\\fP";
            at = close;
        } else if (c == '\t') {
            shown += "<tab>";
        } else if (c == '\a') {
            continue;
        } else if (c == '\\') {
            shown += "\\e";
        } else if (c == '-') {
            shown += "\\-";
        } else {
            shown += c;
        }
    }
    return shown;
}

std::vector<std::string> words(std::string_view text)
{
    std::vector<std::string> found;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t blank = std::min(text.find(' ', at), text.size());
        if (blank > at)
            found.emplace_back(text.substr(at, blank - at));
        at = blank + 1;
    }
    return found;
}

// Each name once, where it first stands, with the keys of all its rows and
// every line its rows print.
std::string man_list()
{
    std::string printed;
    std::vector<std::string_view> done;
    const auto catalogue = zeverive::event_catalogue();
    for (const event_row& row : catalogue) {
        if (std::find(done.begin(), done.end(), row.name) != done.end())
            continue;
        done.push_back(row.name);
        std::vector<std::string> keys;
        std::vector<std::string_view> lines;
        bool only_json = true;
        for (const event_row& same : catalogue) {
            if (same.name != row.name)
                continue;
            for (const std::string& key : words(same.fields))
                if (std::find(keys.begin(), keys.end(), key) == keys.end())
                    keys.push_back(key);
            only_json = only_json && same.json_only;
            std::string_view text = same.text;
            while (!text.empty()) {
                const std::size_t end = text.find('\n');
                lines.push_back(text.substr(0, end));
                text = end == std::string_view::npos ? "" : text.substr(end + 1);
            }
        }
        printed += ".TP\n.B " + std::string(row.name) + "\n";
        std::string keys_line = keys.empty() ? "no fields" : "";
        for (const std::string& key : keys)
            keys_line += (keys_line.empty() ? "" : ", ") + ("\\fB" + key + "\\fP");
        printed += keys_line + (only_json ? "; only under \\fB\\-\\-json\\fP, no line" : "") + "\n";
        for (const std::string_view line : lines)
            if (!line.empty())
                printed += ".br\n" + roff_line(line) + "\n";
    }
    return printed;
}

std::string field_list()
{
    std::vector<std::string> keys{"event", "status"};
    for (const event_row& row : zeverive::event_catalogue())
        for (const std::string& key : words(row.fields))
            if (std::find(keys.begin(), keys.end(), key) == keys.end())
                keys.push_back(key);
    std::sort(keys.begin(), keys.end());
    std::string printed;
    for (const std::string& key : keys)
        printed += key + "\n";
    return printed;
}

std::string rows()
{
    std::string printed;
    for (const event_row& row : zeverive::event_catalogue())
        printed += "{\"name\":" + zeverive::json_string(row.name) + ",\"text\":" + zeverive::json_string(row.text) +
                   ",\"fields\":" + zeverive::json_string(row.fields) +
                   ",\"json_only\":" + (row.json_only ? "true" : "false") + "}\n";
    return printed;
}

int usage()
{
    std::fputs("usage: zeverive-events man | fields | rows\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return usage();
    const std::string_view form = argv[1];
    std::string printed;
    if (form == "man")
        printed = man_list();
    else if (form == "fields")
        printed = field_list();
    else if (form == "rows")
        printed = rows();
    else
        return usage();
    if (std::fputs(printed.c_str(), stdout) == EOF || std::fflush(stdout) != 0)
        return 1;
    return 0;
}
