/*
 * Holds a table of sample names as raw bytes in various code pages, each beside the UTF-8 text
 * expected from them, and derives test kits from it. The other functions all read that one table:
 * one lists its code pages, one picks the rows of a page, and code_page_kit() turns those rows
 * into entries with generated sound. A row added to the table therefore reaches the page list and
 * the kits without further changes, but its position matters, because the page list relies on
 * grouping and the kits on order.
 */
#include "stored_names.h"

namespace kit_builder {

// Each row gives the code page, the stored bytes, the expected UTF-8 and a short description. The
// table is built on the first call and lives until the program ends, so the returned reference
// stays valid. Some literals are split because a hex escape takes in every hex digit after it:
// "\xb9" "2" is two bytes, while "\xb92" would be read as one oversized escape. Keep the rows of a
// code page together, and keep stored names within 32 bytes, since entry_head() cuts longer ones.
const std::vector<stored_name>& stored_names()
{
    // The bytes are what each system stores (Python's converters made
    // them, not our tables); where a code page's table and other
    // converters part (932's 0x8160, 936's 0xA1A4, 950's 0xA145, the bytes
    // a table leaves out), the row says so.
    static const std::vector<stored_name> names = {
    {"1251", "\xc1\xee\xf7\xea\xe0", "\xd0\x91\xd0\xbe\xd1\x87\xd0\xba\xd0\xb0", "a Russian kick"},  // Бочка
    {"1251", "\xd1\xb8", "\xd0\xa1\xd1\x91", "bytes that are also UTF-8 (D1 B8) read in 1251 alone"},  // Сё
    {"1251", "\xcc\xe0\xeb\xfb\xe9 \xe1\xe0\xf0\xe0\xe1\xe0\xed", "\xd0\x9c\xd0\xb0\xd0\xbb\xd1\x8b\xd0\xb9 \xd0\xb1\xd0\xb0\xd1\x80\xd0\xb0\xd0\xb1\xd0\xb0\xd0\xbd", "words with a blank"},  // Малый барабан
    {"1251", "\xa5\xeb\xf3\xf8\xed\xe8\xea \xb9" "2", "\xd2\x90\xd0\xbb\xd1\x83\xd1\x88\xd0\xbd\xd0\xb8\xd0\xba \xe2\x84\x96" "2", "Ukrainian letters and the numero sign"},  // Ґлушник №2
    {"1250", "B\xea" "ben \xa3\xf3" "d\x9f", "B\xc4\x99" "ben \xc5\x81\xc3\xb3" "d\xc5\xba", "Polish"},  // Bęben Łódź
    {"1250", "P\xf8" "echod \xe8inel", "P\xc5\x99" "echod \xc4\x8dinel", "Czech"},  // Přechod činel
    {"1250", "L\xe1" "bdob \xf5", "L\xc3\xa1" "bdob \xc5\x91", "Hungarian"},  // Lábdob ő
    {"1252", "Grosse Trommel \xdf", "Grosse Trommel \xc3\x9f", "German"},  // Grosse Trommel ß
    {"1252", "Caf\xc3\xa9", "Caf\xc3\x83\xc2\xa9", "UTF-8 bytes read in 1252 alone"},  // CafÃ©
    {"1252", "\x80uro", "\xe2\x82\xacuro", "the euro sign at 0x80"},  // €uro
    {"1253", "\xd4\xfd\xec\xf0\xe1\xed\xef \xa2", "\xce\xa4\xcf\x8d\xce\xbc\xcf\x80\xce\xb1\xce\xbd\xce\xbf \xce\x86", "Greek"},  // Τύμπανο Ά
    {"1253", "\xaa", "\xc2\xaa", "a byte 1253 leaves undefined, read in 1252"},  // ª
    {"1254", "Davul \xfe\xfd\xf0\xdd", "Davul \xc5\x9f\xc4\xb1\xc4\x9f\xc4\xb0", "Turkish"},  // Davul şığİ
    {"1255", "\xfa\xe5\xf3", "\xd7\xaa\xd7\x95\xd7\xa3", "Hebrew"},  // תוף
    {"1255", "\xca", "\xc3\x8a", "a byte 1255 leaves undefined, read in 1252"},  // Ê
    {"1256", "\xd8\xc8\xe1", "\xd8\xb7\xd8\xa8\xd9\x84", "Arabic"},  // طبل
    {"1257", "B\xfbgnas \xd0\xed\xeevis", "B\xc5\xabgnas \xc5\xa0\xc4\xb7\xc4\xabvis", "Lithuanian and Latvian"},  // Būgnas Šķīvis
    {"1258", "Tr\xf4\xecng", "Tr\xc3\xb4\xcc\x81ng", "Vietnamese, a combining accent"},  // Trống
    {"874", "\xa1\xc5\xcd\xa7", "\xe0\xb8\x81\xe0\xb8\xa5\xe0\xb8\xad\xe0\xb8\x87", "Thai"},  // กลอง
    {"874", "\xdb", "\xc3\x9b", "a byte 874 leaves undefined, read in 1252"},  // Û
    {"437", "Caf\x82 \xb0", "Caf\xc3\xa9 \xe2\x96\x91", "DOS Latin US"},  // Café ░
    {"850", "Ca\xa4" "a \xc6", "Ca\xc3\xb1" "a \xc3\xa3", "DOS Latin 1"},  // Caña ã
    {"866", "\x81\xae\xe7\xaa\xa0", "\xd0\x91\xd0\xbe\xd1\x87\xd0\xba\xd0\xb0", "DOS Cyrillic"},  // Бочка
    {"932", "\x83\x6f\x83\x58\x83\x68\x83\x89\x83\x80", "\xe3\x83\x90\xe3\x82\xb9\xe3\x83\x89\xe3\x83\xa9\xe3\x83\xa0", "Japanese katakana"},  // バスドラム
    {"932", "\x83\x5c", "\xe3\x82\xbd", "a second byte that reads as a backslash"},  // ソ
    {"932", "\x95\x5c", "\xe8\xa1\xa8", "a kanji whose second byte reads as a backslash"},  // 表
    {"932", "\x81\x5f", "\xef\xbc\xbc", "0x815F, the full-width backslash"},  // ＼
    {"932", "\x81\x60", "\xef\xbd\x9e", "0x8160, the full-width tilde (no wave dash)"},  // ～
    {"932", "\xbc\xdd\xca\xde\xd9", "\xef\xbd\xbc\xef\xbe\x9d\xef\xbe\x8a\xef\xbe\x9e\xef\xbe\x99", "half-width katakana"},  // ｼﾝﾊﾞﾙ
    {"932", "\x87\x40\xfa\x5b", "\xe2\x91\xa0\xe2\x88\xb5", "NEC and IBM extensions"},  // ①∵
    {"932", "\xf0\x40", "\xc3\xb0@", "a user-defined character, read in 1252"},  // ð@
    {"932", "\x82\x4f\x82\xf1", "\xef\xbc\x90\xe3\x82\x93", "the first and last pair of lead byte 0x82's row"},  // ０ん
    {"932", "\x82\x4e\x82\xf2", "\xe2\x80\x9aN\xe2\x80\x9a\xc3\xb2", "just outside that row, read in 1252"},  // ‚N‚ò
    {"932", "\x85\x40", "\xe2\x80\xa6@", "a lead byte that leads no character, read in 1252"},  // …@
    {"932", "\x61\x62\x83", "ab\xc6\x92", "a lead byte at the end, read in 1252"},  // abƒ
    {"932", "\x80\xa0\xfd", "\xe2\x82\xac\xc2\xa0\xc3\xbd", "single bytes 932 leaves undefined, read in 1252"},  // € ý
    {"936", "\xbe\xfc\xb9\xc4", "\xe5\x86\x9b\xe9\xbc\x93", "Simplified Chinese"},  // 军鼓
    {"936", "\x81\x40", "\xe4\xb8\x82", "a GBK extension"},  // 丂
    {"936", "\x80", "\xe2\x82\xac", "the euro sign at 0x80"},  // €
    {"936", "\xa1\xa4", "\xc2\xb7", "0xA1A4, the middle dot"},  // ·
    {"949", "\xb5\xe5\xb7\xb3", "\xeb\x93\x9c\xeb\x9f\xbc", "Korean"},  // 드럼
    {"949", "\x81\x41\xc6\x52", "\xea\xb0\x82\xed\x9e\xa3", "Unified Hangul extensions euc-kr lacks"},  // 갂힣
    {"949", "\xa2\xe6", "\xe2\x82\xac", "the euro sign"},  // €
    {"950", "\xc0\xef\xa4\x68\xb9\xaa", "\xe7\x88\xb5\xe5\xa3\xab\xe9\xbc\x93", "Traditional Chinese"},  // 爵士鼓
    {"950", "\xf9\xf9", "\xe2\x95\x90", "box drawing at 0xF9F9"},  // ═
    {"950", "\xa1\x45\xa3\xe1", "\xe2\x80\xa7\xe2\x82\xac", "0xA145 the hyphenation point, 0xA3E1 the euro sign"},  // ‧€
    {"950", "\xc6\xa1", "\xc3\x86\xc2\xa1", "a pair 950 leaves undefined, read in 1252"},  // Æ¡
    {"utf-8", "Caf\xc3\xa9", "Caf\xc3\xa9", "UTF-8 kept"},  // Café
    {"utf-8", "Ol\xe9", "Ol\xc3\xa9", "other bytes in 1252"},  // Olé
    {"utf-8", "\xd1\xb8", "\xd1\xb8", "1251 bytes that are also UTF-8"},  // Ѹ
    };
    return names;
}

std::vector<std::string> stored_name_code_pages()
{
    std::vector<std::string> pages;
    for (const stored_name& name : stored_names()) {
        // Only the previous page is compared, which drops repeats just because the table is
        // grouped: the four 1251 rows give one "1251", but a 1251 row placed after the 1250 rows
        // would list that page twice. The empty() test has to come first, as back() must not be
        // called on an empty vector.
        if (pages.empty() || pages.back() != name.code_page)
            pages.push_back(name.code_page);
    }
    return pages;
}

// Returns copies of the matching rows in table order. The code page must match the table's
// spelling exactly, so "utf-8" finds its rows while "utf8" gives an empty list, and
// code_page_kit() then builds a kit without entries.
std::vector<stored_name> stored_names_in(const std::string& code_page)
{
    std::vector<stored_name> names;
    for (const stored_name& name : stored_names()) {
        if (name.code_page == code_page)
            names.push_back(name);
    }
    return names;
}

kit code_page_kit(const std::string& code_page)
{
    kit names;
    std::uint32_t i = 0;
    for (const stored_name& name : stored_names_in(code_page)) {
        // Each entry gets its own length and seed, so samples can be told apart by their sound
        // data even when their names are misread. For 1253 the first entry holds 2 values from
        // seed 1 and the second 3 values from seed 2. The entry's length stays unset, so
        // entry_head() derives it from the data. Inserting a row in the middle of a page changes
        // the sound of the rows after it.
        names.entries.push_back({name.stored, pcm(2 + i, i + 1)});
        ++i;
    }
    return names;
}

// The page is used as it is spelled in the table: "932" gives "names-932.drumkit". The result is a
// bare file name, so the caller chooses the directory.
std::string code_page_kit_file(const std::string& code_page)
{
    return "names-" + code_page + ".drumkit";
}

}  // namespace kit_builder
