/*
 * Turns words and host code page numbers into a code_page, and stored bytes into characters.
 * Naming, the host default and the refusal line all go by known_pages, so a page missing there
 * can't be chosen by any of them. Reading takes one character per call: a UTF-8 sequence or a
 * table entry, with the Windows-1252 table behind both for bytes they can't place.
 */
#include "names/code_page.h"

#include "names/code_page_tables.h"
#include "names/utf8.h"

#include <array>

namespace zeverive {

namespace {

using code_page_tables::table;

struct code_page_words {
    code_page page;
    bool windows_prefix;   // "windows-N" names it too
    std::string_view name;  // its Windows name beside "N" and "cpN", or empty
};

// In the order the refusal line lists them.
constexpr std::array<code_page_words, 18> known_pages = {{
    {code_page::utf8, false, "utf-8"},
    {code_page::cp874, true, ""},
    {code_page::cp1250, true, ""},
    {code_page::cp1251, true, ""},
    {code_page::cp1252, true, ""},
    {code_page::cp1253, true, ""},
    {code_page::cp1254, true, ""},
    {code_page::cp1255, true, ""},
    {code_page::cp1256, true, ""},
    {code_page::cp1257, true, ""},
    {code_page::cp1258, true, ""},
    {code_page::cp932, false, "shift_jis"},
    {code_page::cp936, false, "gbk"},
    {code_page::cp949, false, "ks_c_5601-1987"},
    {code_page::cp950, false, "big5"},
    {code_page::cp437, false, "ibm437"},
    {code_page::cp850, false, "ibm850"},
    {code_page::cp866, false, "ibm866"},
}};

// Other names Windows and the web give the same pages.
struct alias {
    std::string_view word;
    code_page page;
};
// Accepted as input but absent from the list accepted_code_pages builds, which goes through
// known_pages alone.
constexpr std::array<alias, 2> aliases = {{{"utf8", code_page::utf8}, {"gb2312", code_page::cp936}}};

char lowered(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowered(std::string_view word)
{
    std::string lower(word);
    for (char& c : lower)
        c = lowered(c);
    return lower;
}

// Leaves `page` untouched when the number is unknown.
bool reads(unsigned number, code_page& page)
{
    for (const code_page_words& known : known_pages) {
        if (static_cast<unsigned>(known.page) == number) {
            page = known.page;
            return true;
        }
    }
    return false;
}

// Every page but utf8 has its table (the tests read each); utf8 reads
// its other bytes in 1252.
const table& table_of(code_page page)
{
    for (const table& t : code_page_tables::tables) {
        if (t.number == static_cast<unsigned>(page))
            return t;
    }
    // Reached for utf8. The recursion ends because 1252 has a table of its own; without that entry
    // it would never return.
    return table_of(code_page::cp1252);
}

const table& windows_1252()
{
    static const table& t = table_of(code_page::cp1252);
    return t;
}

char32_t single_byte(const table& t, unsigned char byte)
{
    // The upper half starts at index 0, so 0x80 reads entry 0 and 0xFF entry 127.
    return byte < 0x80 ? byte : (*t.singles)[byte - 0x80];
}

// The lead byte's character with the next byte, or 0.
char32_t double_byte(const table& t, unsigned char lead, unsigned char trail)
{
    if (lead < 0x80)
        return 0;
    const code_page_tables::lead_row& row = (*t.rows)[lead - 0x80];
    // The first test must stay: a trail below first_trail gives a negative difference, which would
    // pass the second and read before the row. With first_trail 0x40 and `at` 100, trail 0x42
    // reads characters[102].
    if (trail < row.first_trail || trail - row.first_trail >= row.trail_count)
        return 0;
    return t.characters[row.at + (trail - row.first_trail)];
}

}  // namespace

bool code_page_named(std::string_view word, code_page& page)
{
    const std::string lower = lowered(word);
    for (const alias& other : aliases) {
        if (lower == other.word) {
            page = other.page;
            return true;
        }
    }
    for (const code_page_words& known : known_pages) {
        const std::string number = std::to_string(static_cast<unsigned>(known.page));
        // Words are compared as text, never parsed, so "01251" names nothing. "CP932" is accepted,
        // "windows-932" is not, as that page lacks the prefix.
        if (lower == number || lower == "cp" + number || (known.windows_prefix && lower == "windows-" + number) ||
            (!known.name.empty() && lower == known.name)) {
            page = known.page;
            return true;
        }
    }
    return false;
}

code_page default_code_page(unsigned host_code_page)
{
    code_page page = code_page::utf8;
    // 1251 gives cp1251, while 1252, 0 and unknown numbers give utf8.
    if (host_code_page == static_cast<unsigned>(code_page::cp1252) || !reads(host_code_page, page))
        return code_page::utf8;
    return page;
}

std::string accepted_code_pages()
{
    std::string words;
    for (const code_page_words& known : known_pages) {
        if (!words.empty())
            words += ", ";
        words += known.page == code_page::utf8 ? std::string("utf-8")
                                               : std::to_string(static_cast<unsigned>(known.page));
        // Gives "932 (shift_jis)" but plain "1251"; utf-8 already stands under its name.
        if (known.page != code_page::utf8 && !known.name.empty())
            words += " (" + std::string(known.name) + ")";
    }
    return words;
}

stored_character stored_character_at(code_page page, std::string_view bytes, std::size_t at)
{
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (page == code_page::utf8) {
        const utf8::character c = utf8::character_at(bytes, at);
        if (c.is_utf8)
            return {c.code, c.bytes};
        return {single_byte(windows_1252(), byte), 1};
    }
    const table& t = table_of(page);
    // A lead byte at the very end has no partner and is read as a single byte.
    if (t.rows != nullptr && at + 1 < bytes.size()) {
        const char32_t pair = double_byte(t, byte, static_cast<unsigned char>(bytes[at + 1]));
        // An undefined pair uses up only its first byte, so the next call reads the second afresh.
        if (pair != 0)
            return {pair, 2};
    }
    const char32_t single = single_byte(t, byte);
    // A zero byte also takes the fallback and stays 0. The length is 1 even without a character,
    // so a loop that adds it moves on.
    return {single != 0 ? single : single_byte(windows_1252(), byte), 1};
}

}  // namespace zeverive
