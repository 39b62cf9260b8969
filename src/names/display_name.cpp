// Names from old kits made fit to show: bytes of any kind in, UTF-8 out.
#include "names/names.h"
#include "names/utf8.h"

namespace zeverive {

namespace {

constexpr char32_t replacement = U'_';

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

// Each character of the bytes as `read` reads it, as `keep` lets it
// through or as '_'.
template <typename read_rule, typename keep_rule>
std::string decoded(std::string_view bytes, read_rule read, keep_rule keep)
{
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const stored_character c = read(bytes, at);
        utf8::append(out, keep(c.code) ? c.code : replacement);
        at += c.bytes;
    }
    return out;
}

// A stored name's characters, as its code page reads them.
auto in_code_page(code_page page)
{
    return [page](std::string_view bytes, std::size_t at) { return stored_character_at(page, bytes, at); };
}

}  // namespace

std::string display_name(std::string_view bytes, code_page page)
{
    return decoded(bytes, in_code_page(page), is_visible);
}

std::string utf8_text(std::string_view bytes)
{
    // A byte Windows-1252 leaves undefined decodes as 0: no character to
    // print, and a NUL would end the line's text.
    return decoded(bytes, in_code_page(code_page::utf8), [](char32_t code) { return code != 0; });
}

std::string written_text(std::string_view bytes, code_page page)
{
    // No UTF-8 first: a file that isn't UTF-8 as a whole was written in one
    // code page throughout.
    const code_page read_in = page == code_page::utf8 ? code_page::cp1252 : page;
    return decoded(bytes, in_code_page(read_in), [](char32_t code) { return code != 0; });
}

}  // namespace zeverive
