// A user's note map: "NOTE PATTERN" lines that come before the table.
#include "instrument/instrument.h"

#include <string>
#include <vector>

namespace zeverive {

namespace {

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

char ascii_lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool starts_without_case(std::string_view text, std::string_view start)
{
    if (text.size() < start.size())
        return false;
    for (std::size_t i = 0; i < start.size(); ++i) {
        if (ascii_lower(text[i]) != ascii_lower(start[i]))
            return false;
    }
    return true;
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

// The line's code points; a byte that is not UTF-8 stands for itself, so a
// pattern's '?' still matches one character of a name.
std::vector<char32_t> code_points(std::string_view utf8)
{
    std::vector<char32_t> points;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
        bool valid = length > 0 && i + length <= utf8.size();
        char32_t point = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            valid = (next & 0xC0) == 0x80;
            point = (point << 6) | (next & 0x3F);
        }
        if (!valid) {
            points.push_back(0xDC00 + lead);  // a lone byte, as no character of UTF-8 is
            ++i;
            continue;
        }
        points.push_back(point);
        i += length;
    }
    return points;
}

// Small letters for the capitals of the alphabets old kits' names use:
// Latin-1, Latin Extended-A, Greek and Cyrillic.
char32_t lower_case(char32_t c)
{
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || (c >= 0x391 && c <= 0x3AB && c != 0x3A2) ||
        (c >= 0x410 && c <= 0x42F))
        return c + 0x20;
    if (c >= 0x400 && c <= 0x40F)
        return c + 0x50;
    if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x138 && c != 0x149 && c != 0x178 && c != 0x17F) {
        // Pairs of capital and small letter, the capital first, except in
        // the run from U+0139 to U+0148 and from U+0179 to U+017E.
        const bool odd_capitals = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        return (c % 2 == 0) != odd_capitals ? c + 1 : c;
    }
    return c;
}

bool wildcard_matches(const std::vector<char32_t>& pattern, const std::vector<char32_t>& name)
{
    // The last '*' met and where in the name its run ended, to step back to.
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t star = std::string_view::npos;
    std::size_t star_name = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || lower_case(pattern[p]) == lower_case(name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            star_name = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++star_name;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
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
    const std::vector<char32_t> name_points = code_points(name);
    for (const note_map_line& line : map) {
        if (wildcard_matches(code_points(line.pattern), name_points))
            return line.note;
    }
    return std::nullopt;
}

}  // namespace zeverive
