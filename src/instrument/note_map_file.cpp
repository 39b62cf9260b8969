// A user's note map: "NOTE PATTERN" lines that come before the table.
#include "instrument/instrument.h"

#include "names/names.h"
#include "names/text.h"
#include "names/utf8.h"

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
    // Four digits at most keep value at 9999 or below, so it can't overflow. A fifth digit then
    // fails the blank test below, and "808 x" fails value < 128.
    while (digits < line.size() && digits < 4 && line[digits] >= '0' && line[digits] <= '9')
        value = value * 10 + static_cast<unsigned>(line[digits++] - '0');
    if (digits > 0 && digits < line.size() && is_blank(line[digits]) && value < 128) {
        note = static_cast<std::uint8_t>(value);
        return digits;
    }
    // The line may begin with a General MIDI name instead. Names hold blanks themselves, so the
    // line can't be cut at its first blank: "Ride Bell *bell*" takes 9 bytes and gives note 53.
    // The longest name followed by a blank wins; when none fits, note is left as it was.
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

bool is_utf8(std::string_view bytes)
{
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t length = utf8::sequence_bytes(bytes, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

// A lone surrogate, or a last odd byte, is no character: U+FFFD stands for it.
std::string utf8_of_utf16(std::string_view bytes, bool little_endian)
{
    constexpr char32_t replacement = 0xFFFD;
    std::string text;
    const auto unit = [&](std::size_t at) {
        // Through unsigned char, as a plain char may be signed and would spread its sign over the
        // upper byte.
        const auto first = static_cast<unsigned char>(bytes[at]);
        const auto second = static_cast<unsigned char>(bytes[at + 1]);
        return static_cast<char32_t>(little_endian ? first | second << 8 : second | first << 8);
    };
    std::size_t at = 0;
    for (; at + 1 < bytes.size(); at += 2) {
        const char32_t code = unit(at);
        const bool high = code >= 0xD800 && code <= 0xDBFF;
        if (high && at + 3 < bytes.size()) {
            const char32_t low = unit(at + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
                // The extra step of two bytes skips the low half, which would otherwise follow as
                // a U+FFFD.
                utf8::append(text, 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00));
                at += 2;
                continue;
            }
        }
        utf8::append(text, code >= 0xD800 && code <= 0xDFFF ? replacement : code);
    }
    if (at < bytes.size())
        utf8::append(text, replacement);
    return text;
}

}  // namespace

// Keeps the lines in file order, on which matching_line depends. One bad line refuses the whole
// map: the lines read so far are dropped and its number is returned, counted from 1 with empty and
// # lines included.
parsed_note_map parse_note_map(std::string_view text)
{
    parsed_note_map parsed;
    std::size_t line_number = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        // After the last line end find gives npos, which min turns into the end of the text; start
        // then lies past it and the loop ends.
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++line_number;
        // Goes before the blanks are trimmed, or it would shield them and stay in the pattern.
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
        entry.number = line_number;
        parsed.lines.push_back(std::move(entry));
    }
    return parsed;
}

// The first match wins, so a narrow pattern must stand above a wider one that covers the same
// names. The index tells apart two lines that give the same note, which chosen_note can't.
std::optional<std::size_t> matching_line(const note_map& map, std::string_view name)
{
    if (map.empty())
        return std::nullopt;
    for (std::size_t line = 0; line < map.size(); ++line) {
        if (wildcard_match(map[line].pattern, name, letter_case::ignored))
            return line;
    }
    return std::nullopt;
}

std::optional<std::uint8_t> chosen_note(const note_map& map, std::string_view name)
{
    const std::optional<std::size_t> line = matching_line(map, name);
    if (!line)
        return std::nullopt;
    return map[*line].note;
}

std::string note_map_text(std::string_view file_bytes, code_page page)
{
    // Tested before is_utf8, because this mark is valid UTF-8 itself: left in, it would stand
    // before the first line's note and read_note would find none there.
    if (file_bytes.substr(0, 3) == "\xEF\xBB\xBF")
        return std::string(file_bytes.substr(3));
    const bool little_endian = file_bytes.substr(0, 2) == "\xFF\xFE";
    // The bytes FF and FE never occur in UTF-8, so this test can't take a UTF-8 file for UTF-16.
    if (little_endian || file_bytes.substr(0, 2) == "\xFE\xFF")
        return utf8_of_utf16(file_bytes.substr(2), little_endian);
    if (is_utf8(file_bytes))
        return std::string(file_bytes);
    // Not UTF-8 as a whole: every byte is a character of the kits' code page.
    return written_text(file_bytes, page);
}

}  // namespace zeverive
