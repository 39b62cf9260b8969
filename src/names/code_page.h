// The code pages a kit's stored names may be written in, and a name's
// bytes read in one of them. Every host reads them by the same tables
// (code_page_tables.cpp, from Windows' own as the Unicode Consortium
// publishes them), never by the system's converter, so Linux, Windows and
// the page make the same names of the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zeverive {

enum class code_page : std::uint16_t {
    // Each well-formed UTF-8 sequence as UTF-8, every other byte as
    // Windows-1252: the names of kits made anywhere, the way 1.0 read them.
    utf8 = 65001,
    cp437 = 437,  // the DOS pages that old copies of kits come in
    cp850 = 850,
    cp866 = 866,
    cp874 = 874,  // the Windows ANSI pages
    cp1250 = 1250,
    cp1251 = 1251,
    cp1252 = 1252,
    cp1253 = 1253,
    cp1254 = 1254,
    cp1255 = 1255,
    cp1256 = 1256,
    cp1257 = 1257,
    cp1258 = 1258,
    cp932 = 932,  // and the double-byte ones
    cp936 = 936,
    cp949 = 949,
    cp950 = 950,
};

// The code page a word names: its number ("1251"), "cp" or (for the
// Windows pages) "windows-" and the number, a Windows name ("shift_jis",
// "gbk", "gb2312", "ks_c_5601-1987", "big5", "ibm437", "ibm850",
// "ibm866"), or "utf-8" ("utf8", "65001"), in any case; false for any
// other word.
bool code_page_named(std::string_view word, code_page& page);

// What a run reads names in when the user names no code page: the host's
// own, where it has one the tool reads, except Windows-1252 (and a UTF-8
// one), whose systems keep the rule of 1.0; utf8 for 0 (a host without
// one) and any number the tool doesn't read.
code_page default_code_page(unsigned host_code_page);

// The accepted words, for the line that refuses any other.
std::string accepted_code_pages();

// One character of a stored name.
struct stored_character {
    char32_t code = 0;  // 0: no character, as for a byte Windows-1252 leaves undefined
    std::size_t bytes = 1;
};

// The character that starts at `at` (below the size of `bytes`): under
// utf8 a well-formed UTF-8 sequence, else the byte as Windows-1252; in any
// other code page that page's character of one byte or of a lead byte and
// the next, never UTF-8, and a byte it doesn't map, as Windows-1252.
stored_character stored_character_at(code_page page, std::string_view bytes, std::size_t at);

}  // namespace zeverive
