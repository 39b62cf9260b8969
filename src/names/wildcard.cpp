// Iterative match with one backtrack point: linear in practice and never
// recursive, so a hostile pattern can't exhaust the stack. It walks both
// texts a character at a time, so that "?" never takes part of one.
#include "names/text.h"
#include "names/utf8.h"

namespace zeverive {

namespace {

// Past every code point: a byte that is not UTF-8 is equal to no character,
// only to the same byte.
constexpr char32_t lone_byte_keys = 0x110000;

struct character_key {
    char32_t key;
    std::size_t bytes;
};

character_key key_at(std::string_view text, std::size_t at, letter_case letters)
{
    const utf8::character c = utf8::character_at(text, at);
    if (!c.is_utf8)
        return {lone_byte_keys + c.code, c.bytes};
    return {letters == letter_case::ignored ? folded(c.code) : c.code, c.bytes};
}

}  // namespace

bool wildcard_match(std::string_view pattern, std::string_view name, letter_case letters)
{
    std::size_t p = 0;
    std::size_t n = 0;
    // The last '*' met and where in the name its run ended, to step back to.
    std::size_t star = std::string_view::npos;
    std::size_t star_name = 0;

    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            star_name = n;
            continue;
        }
        const character_key here = key_at(name, n, letters);
        if (p < pattern.size()) {
            const character_key wanted = key_at(pattern, p, letters);
            if (pattern[p] == '?' || wanted.key == here.key) {
                p += wanted.bytes;
                n += here.bytes;
                continue;
            }
        }
        if (star == std::string_view::npos)
            return false;
        // The star's run takes one character more.
        p = star + 1;
        star_name += key_at(name, star_name, letters).bytes;
        n = star_name;
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

}  // namespace zeverive
