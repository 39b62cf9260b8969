// The tool's one UTF-8 decoder: names, the note map and the search read
// characters through it, so that they agree on what one character is.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zeverive::utf8 {

// Whether the byte can only continue a sequence, never begin one: in valid
// UTF-8, a place between characters is where no such byte stands.
constexpr bool is_continuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length of a well-formed UTF-8 sequence at `at` (no overlong forms, no
// surrogates, nothing above U+10FFFF), or 0.
std::size_t sequence_bytes(std::string_view bytes, std::size_t at);

// The code point of a sequence that sequence_bytes measured.
char32_t decode(std::string_view bytes, std::size_t at, std::size_t length);

// One character of bytes of any kind: a UTF-8 sequence, or else a single
// byte (then `code` is the byte's value), which each reader takes as it
// must (as itself, or as Windows-1252).
struct character {
    char32_t code = 0;
    std::size_t bytes = 1;
    bool is_utf8 = true;
};

// The character that starts at `at` (below the size of `bytes`).
character character_at(std::string_view bytes, std::size_t at);

void append(std::string& out, char32_t code);

}  // namespace zeverive::utf8
