// The code pages' tables as tools/code_page_tables writes them into
// code_page_tables.cpp; for code_page.cpp alone, not part of the names'
// interface.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zeverive::code_page_tables {

// The character of each byte from 0x80 to 0xFF on its own; 0 where the
// code page has none (a lead byte, or a byte it leaves undefined).
using upper_half = std::array<char16_t, 128>;

// A lead byte's row of two-byte characters: the second bytes first_trail
// to first_trail + trail_count - 1, their characters from `at` on in the
// code page's characters, 0 for a pair the code page leaves undefined.
// trail_count is 0 for a byte that leads nothing.
struct lead_row {
    std::uint8_t first_trail;
    std::uint8_t trail_count;
    std::uint16_t at;
};

struct table {
    unsigned number;
    const upper_half* singles;
    const std::array<lead_row, 128>* rows;  // lead bytes 0x80 to 0xFF; null for single-byte pages
    const char16_t* characters;
};

inline constexpr std::size_t table_count = 17;

// In the order the script lists them: 437, 850, 866, 874, 1250 to 1258,
// 932, 936, 949, 950.
extern const std::array<table, table_count> tables;

}  // namespace zeverive::code_page_tables
