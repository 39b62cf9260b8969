// UTF-8 one character at a time, for the names code; not part of its
// interface.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zeverive::utf8 {

// The length of a well-formed UTF-8 sequence at `at` (no overlong forms, no
// surrogates, nothing above U+10FFFF), or 0.
std::size_t sequence_bytes(std::string_view bytes, std::size_t at);

// The code point of a sequence that sequence_bytes measured.
char32_t decode(std::string_view bytes, std::size_t at, std::size_t length);

void append(std::string& out, char32_t code);

}  // namespace zeverive::utf8
