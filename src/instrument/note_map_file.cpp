// A user's note map: "NOTE PATTERN" lines that come before the table.
#include "instrument/instrument.h"

#include "names/text.h"

#include <string>
#include <vector>

namespace zeverive {

namespace {

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

bool starts_without_case(std::string_view text, std::string_view start)
{
    return text.size() >= start.size() && same_but_ascii_case(text.substr(0, start.size()), start);
}

// How many bytes of the line its note takes, and the note; 0 when the line
// begins with no note followed by a blank.
std::size_t read_note(std::string_view line, std::uint8_t& note)
{
    std::size_t digits = 0;
    unsigned value = 0;
    while (digits < line.size() && digits < 4 && line[digits] >= '0' && line[digits] <= '9')
        value = value * 10 + static_cast<unsigned>(line[digits++] - '0');
    if (digits > 0 && digits < line.size() && is_blank(line[digits]) && value < 128) {
        note = static_cast<std::uint8_t>(value);
        return digits;
    }
    std::size_t longest = 0;
    for (unsigned n = 0; n < 128; ++n) {
        const std::string_view name = general_midi_name(static_cast<std::uint8_t>(n));
        if (name.empty() || name.size() <= longest || !starts_without_case(line, name))
            continue;
        if (name.size() < line.size() && is_blank(line[name.size()])) {
            longest = name.size();
            note = static_cast<std::uint8_t>(n);
        }
    }
    return longest;
}

}  // namespace

parsed_note_map parse_note_map(std::string_view text)
{
    parsed_note_map parsed;
    std::size_t line_number = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++line_number;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        while (!line.empty() && is_blank(line.front()))
            line.remove_prefix(1);
        // Names made for a kit folder never end in a blank: an editor's
        // trailing blanks are no part of a pattern.
        while (!line.empty() && is_blank(line.back()))
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#')
            continue;
        note_map_line entry;
        const std::size_t note_bytes = read_note(line, entry.note);
        std::string_view pattern = line.substr(note_bytes);
        while (!pattern.empty() && is_blank(pattern.front()))
            pattern.remove_prefix(1);
        if (note_bytes == 0 || pattern.empty()) {
            parsed.result = note_map_result::bad_line;
            parsed.bad_line = line_number;
            parsed.lines.clear();
            return parsed;
        }
        entry.pattern = std::string(pattern);
        parsed.lines.push_back(std::move(entry));
    }
    return parsed;
}

std::optional<std::uint8_t> chosen_note(const note_map& map, std::string_view name)
{
    if (map.empty())
        return std::nullopt;
    for (const note_map_line& line : map) {
        if (wildcard_match(line.pattern, name, letter_case::ignored))
            return line.note;
    }
    return std::nullopt;
}

}  // namespace zeverive
