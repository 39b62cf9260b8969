// Names read in a code page: the table of names as every system stores
// them, and the words -c takes.
#include "names/names.h"
#include "stored_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kit_builder {

// Named by what they show, found by the argument's namespace.
void PrintTo(const stored_name& name, std::ostream* out)
{
    *out << name.code_page << ": " << name.what;
}

}  // namespace kit_builder

namespace {

using zeverive::code_page;

class names_of_every_system : public testing::TestWithParam<kit_builder::stored_name> {};

// The name a kit's maker wrote, in the kit folder's file and wherever the
// tool shows it, from the bytes the maker's system stored.
TEST_P(names_of_every_system, read_as_their_makers_wrote_them)
{
    const kit_builder::stored_name& name = GetParam();
    code_page page = code_page::utf8;
    ASSERT_TRUE(zeverive::code_page_named(name.code_page, page));
    EXPECT_EQ(zeverive::display_name(name.stored, page), name.utf8);
    EXPECT_EQ(zeverive::whole_output_name(name.stored, page), name.utf8 + ".wav");
}

INSTANTIATE_TEST_SUITE_P(stored_names, names_of_every_system, testing::ValuesIn(kit_builder::stored_names()),
                         [](const testing::TestParamInfo<kit_builder::stored_name>& param) {
                             const std::string& page = param.param.code_page;
                             return (page == "utf-8" ? std::string("utf8") : "cp" + page) + "_" +
                                    std::to_string(param.index);
                         });

// Every page the tool takes, as -c names it.
const std::vector<code_page> every_page = {
    code_page::utf8,   code_page::cp437,  code_page::cp850,  code_page::cp866,  code_page::cp874,
    code_page::cp1250, code_page::cp1251, code_page::cp1252, code_page::cp1253, code_page::cp1254,
    code_page::cp1255, code_page::cp1256, code_page::cp1257, code_page::cp1258, code_page::cp932,
    code_page::cp936,  code_page::cp949,  code_page::cp950};

bool is_clean_utf8(const std::string& text)
{
    // What display_name promises: well-formed UTF-8, nothing below U+0020,
    // no C1 control.
    std::size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<unsigned char>(text[at]);
        if (lead < 0x20 || lead == 0x7F)
            return false;
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
        if (length == 0 || at + length > text.size())
            return false;
        for (std::size_t i = 1; i < length; ++i) {
            if ((static_cast<unsigned char>(text[at + i]) & 0xC0) != 0x80)
                return false;
        }
        if (lead == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0)
            return false;
        at += length;
    }
    return true;
}

// Each byte and each pair of bytes, in every page: a character or '_' for
// each, never a byte lost, never a read outside a table (the sanitizer
// build runs it too).
TEST(code_pages, read_every_one_and_two_byte_name_as_clean_utf8)
{
    for (const code_page page : every_page) {
        SCOPED_TRACE(static_cast<unsigned>(page));
        for (int first = 0; first < 256; ++first) {
            const std::string one(1, static_cast<char>(first));
            ASSERT_TRUE(is_clean_utf8(zeverive::display_name(one, page))) << first;
            ASSERT_FALSE(zeverive::display_name(one, page).empty()) << first;
            for (int second = 0; second < 256; ++second) {
                const std::string two = one + static_cast<char>(second);
                const std::string read = zeverive::display_name(two, page);
                ASSERT_TRUE(is_clean_utf8(read)) << first << " " << second;
                ASSERT_FALSE(read.empty()) << first << " " << second;
            }
        }
    }
}

// A byte only ever stands for one character: what a page reads of a name
// is what it reads of the name's characters one by one, so a lead byte
// never takes its next byte unless the pair is a character there.
TEST(code_pages, read_a_pair_as_one_character_or_as_two_bytes)
{
    for (const code_page page : every_page) {
        SCOPED_TRACE(static_cast<unsigned>(page));
        for (int first = 0x80; first < 256; ++first) {
            for (int second = 0; second < 256; ++second) {
                const std::string two{static_cast<char>(first), static_cast<char>(second)};
                const zeverive::stored_character c = zeverive::stored_character_at(page, two, 0);
                ASSERT_TRUE(c.bytes == 1 || c.bytes == 2);
                if (c.bytes == 1) {
                    ASSERT_EQ(zeverive::display_name(two, page),
                              zeverive::display_name(two.substr(0, 1), page) +
                                  zeverive::display_name(two.substr(1), page))
                        << first << " " << second;
                }
            }
        }
    }
}

struct word_case {
    std::string word;
    bool named;
    code_page page;
};

void PrintTo(const word_case& c, std::ostream* out)
{
    *out << testing::PrintToString(c.word);
}

class code_page_words : public testing::TestWithParam<word_case> {};

TEST_P(code_page_words, name_a_page_by_number_or_by_its_windows_name_in_any_case)
{
    code_page page = code_page::cp1258;
    EXPECT_EQ(zeverive::code_page_named(GetParam().word, page), GetParam().named);
    if (GetParam().named) {
        EXPECT_EQ(page, GetParam().page);
    }
}

INSTANTIATE_TEST_SUITE_P(
    words, code_page_words,
    testing::Values(word_case{"1251", true, code_page::cp1251}, word_case{"CP1251", true, code_page::cp1251},
                    word_case{"Windows-1251", true, code_page::cp1251}, word_case{"874", true, code_page::cp874},
                    word_case{"windows-874", true, code_page::cp874}, word_case{"1250", true, code_page::cp1250},
                    word_case{"cp1258", true, code_page::cp1258}, word_case{"932", true, code_page::cp932},
                    word_case{"Shift_JIS", true, code_page::cp932}, word_case{"cp932", true, code_page::cp932},
                    word_case{"GBK", true, code_page::cp936}, word_case{"gb2312", true, code_page::cp936},
                    word_case{"KS_C_5601-1987", true, code_page::cp949}, word_case{"949", true, code_page::cp949},
                    word_case{"big5", true, code_page::cp950}, word_case{"BIG5", true, code_page::cp950},
                    word_case{"437", true, code_page::cp437}, word_case{"IBM850", true, code_page::cp850},
                    word_case{"cp866", true, code_page::cp866}, word_case{"utf-8", true, code_page::utf8},
                    word_case{"UTF8", true, code_page::utf8}, word_case{"65001", true, code_page::utf8},
                    // Pages the tool has no table for, and near misses.
                    word_case{"1249", false, code_page::utf8}, word_case{"1259", false, code_page::utf8},
                    word_case{"windows-932", false, code_page::utf8}, word_case{"windows-437", false, code_page::utf8},
                    word_case{"euc-kr", false, code_page::utf8}, word_case{"iso-8859-5", false, code_page::utf8},
                    word_case{"utf-16", false, code_page::utf8}, word_case{"1251 ", false, code_page::utf8},
                    word_case{"01251", false, code_page::utf8}, word_case{"", false, code_page::utf8}),
    [](const testing::TestParamInfo<word_case>& param) { return "word" + std::to_string(param.index); });

TEST(accepted_code_pages, lists_every_page_the_tool_reads)
{
    const std::string list = zeverive::accepted_code_pages();
    for (const code_page page : every_page) {
        const std::string word = page == code_page::utf8 ? "utf-8" : std::to_string(static_cast<unsigned>(page));
        EXPECT_NE(list.find(word), std::string::npos) << word << " in " << list;
    }
    for (const char* name : {"shift_jis", "gbk", "ks_c_5601-1987", "big5"})
        EXPECT_NE(list.find(name), std::string::npos) << name << " in " << list;
}

// Windows reports its ANSI code page; a Western one (1252) and one set to
// UTF-8 keep the rule of 1.0, and so does a page without a table here.
TEST(default_code_page, is_the_hosts_own_but_for_western_and_utf8_systems)
{
    const struct {
        unsigned host;
        code_page expected;
    } cases[] = {{0, code_page::utf8},         {1252, code_page::utf8},    {65001, code_page::utf8},
                 {1251, code_page::cp1251},    {932, code_page::cp932},    {936, code_page::cp936},
                 {949, code_page::cp949},      {950, code_page::cp950},    {1253, code_page::cp1253},
                 {874, code_page::cp874},      {866, code_page::cp866},    {1361, code_page::utf8},
                 {20127, code_page::utf8},     {1250, code_page::cp1250}};
    for (const auto& c : cases)
        EXPECT_EQ(zeverive::default_code_page(c.host), c.expected) << c.host;
}

}  // namespace
