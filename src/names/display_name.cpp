// Names from old kits made fit to show: bytes of any kind in, UTF-8 out.
#include "names/names.h"
#include "names/utf8.h"

#include <array>

namespace zeverive {

namespace {

constexpr char32_t replacement = U'_';

// Windows-1252 from 0x80 to 0x9F; zero where it defines nothing. The rest
// of the upper half is Latin-1, whose bytes are their own code points.
constexpr std::array<char32_t, 32> windows_1252_high = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char32_t decode_windows_1252(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return windows_1252_high[byte - 0x80];
    return byte;
}

// What no player should be asked to show: C0 and C1 controls and DEL, which
// XML 1.0 refuses or hides, the bytes Windows-1252 leaves undefined (decoded
// as 0), and the noncharacters, of which XML refuses U+FFFE and U+FFFF.
bool is_visible(char32_t code)
{
    if (code < 0x20 || (code >= 0x7F && code <= 0x9F))
        return false;
    if (code >= 0xFDD0 && code <= 0xFDEF)
        return false;
    return (code & 0xFFFE) != 0xFFFE;
}

// Each character of the bytes, UTF-8 where they are UTF-8 and
// Windows-1252 elsewhere, as `keep` lets it through or as '_'.
template <typename keep_rule>
std::string decoded(std::string_view bytes, keep_rule keep)
{
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const utf8::character c = utf8::character_at(bytes, at);
        const char32_t code = c.is_utf8 ? c.code : decode_windows_1252(static_cast<unsigned char>(c.code));
        utf8::append(out, keep(code) ? code : replacement);
        at += c.bytes;
    }
    return out;
}

}  // namespace

std::string display_name(std::string_view bytes)
{
    return decoded(bytes, is_visible);
}

std::string utf8_text(std::string_view bytes)
{
    // A byte Windows-1252 leaves undefined decodes as 0: no character to
    // print, and a NUL would end the line's text.
    return decoded(bytes, [](char32_t code) { return code != 0; });
}

}  // namespace zeverive
