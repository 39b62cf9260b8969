// The rules of text that the names, the note map and the host's search
// share, each kept once: ASCII case, case folding, wildcard patterns and
// the device names of Windows. They know no host, kit or file, so the
// platform may ask them as well as the parts above it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zeverive {

// ---- ASCII case -----------------------------------------------------------------

// A to Z as a to z, every other byte as it is: for words of our own (file
// endings, format names, device names), never for a name's other letters.
constexpr char ascii_lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether the two hold the same bytes but for the case of ASCII letters.
constexpr bool same_but_ascii_case(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i]))
            return false;
    }
    return true;
}

// Whether the text ends in `ending`, ASCII letters in any case.
constexpr bool ends_but_ascii_case(std::string_view text, std::string_view ending)
{
    return text.size() >= ending.size() && same_but_ascii_case(text.substr(text.size() - ending.size()), ending);
}

// ---- case folding ---------------------------------------------------------------

// A character's key for "the same but for case": our own table, the same on
// every host, of the letters of the Latin, Greek, Cyrillic, Armenian and
// Georgian scripts (and the other simple case pairs around them); any other
// character is its own key.
char32_t folded(char32_t code);

// A name's key for "the same name but for case", by that table; a byte
// that is not UTF-8 stands for itself.
std::string fold_case(std::string_view utf8);

// ---- wildcard patterns ------------------------------------------------------------

enum class letter_case { kept, ignored };

// The whole name against the whole pattern: "*" is any run of characters,
// "?" one character, every other character stands for itself, in its case
// or, `ignored`, in any case by the folding table. A character is a UTF-8
// sequence, or one byte where the bytes are not UTF-8.
bool wildcard_match(std::string_view pattern, std::string_view name, letter_case letters);

// ---- device names -----------------------------------------------------------------

// Whether Windows would take the name, given in UTF-8, for a device: the
// part before its first dot, without trailing blanks, in any case, is CON,
// PRN, AUX, NUL, CONIN$, CONOUT$, COM1 to COM9 or LPT1 to LPT9 (the digits
// also as the superscripts 1, 2, 3). The same answer on every host, so that
// names made for Windows are made alike everywhere.
bool is_windows_device_name(std::string_view utf8);

}  // namespace zeverive
