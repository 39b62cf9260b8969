#include "report/events.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

namespace zeverive {
namespace {

// JSON strings: every byte a kit's name can hold comes out as valid JSON
// in UTF-8, the controls escaped, bytes that are not UTF-8 read as
// Windows-1252.
struct escaped_case {
    std::string_view bytes;
    std::string_view json;
};

TEST(events, json_strings_escape_every_byte_that_needs_it)
{
    const escaped_case cases[] = {
        {"kick", "\"kick\""},
        {"", "\"\""},
        {"say \"hi\"", R"("say \"hi\"")"},
        {"claps\\clap", R"("claps\\clap")"},
        {"a\nb\tc\rd", R"("a\nb\tc\rd")"},
        {std::string_view("\x00\x01\x1f\x7f", 4), R"("\u0000\u0001\u001f\u007f")"},
        {"\xe2\x80\x93", "\"\xe2\x80\x93\""},      // UTF-8 kept
        {"caf\xe9", "\"caf\xc3\xa9\""},            // Windows-1252 read
        {"\x96", "\"\xe2\x80\x93\""},              // the en dash of Windows-1252
        {"\xe2\x80", "\"\xc3\xa2\xe2\x82\xac\""},  // a cut sequence is no UTF-8
        {"\x81\x9d", "\"\xef\xbf\xbd\xef\xbf\xbd\""},  // bytes Windows-1252 leaves undefined
        {"/", "\"/\""},
        {"\xc2\x85\xc2\x9f\xc2\xa0", "\"\\u0085\\u009f\xc2\xa0\""},  // C1 controls escaped, the no-break space kept
        {"\xc2\x80\xc2\x7f", "\"\\u0080\xc3\x82\\u007f\""},  // the first C1 control; a lead before ASCII is no UTF-8
    };
    for (const escaped_case& c : cases)
        EXPECT_EQ(json_string(c.bytes), c.json) << c.bytes;
}

// The fields of a run that says its events as JSON Lines.
struct scripts_reading {
    scripts_reading() { choose_report_form(report_form::json_lines); }
    ~scripts_reading() { choose_report_form(report_form::text); }
    scripts_reading(const scripts_reading&) = delete;
    scripts_reading& operator=(const scripts_reading&) = delete;
};

// A name in JSON is read in the run's code page; "stored" is there exactly
// when the bytes are not that reading.
struct name_case {
    std::string_view stored;
    code_page page;
    std::string_view json;
};

TEST(events, names_are_read_in_the_code_page_with_their_bytes_where_they_differ)
{
    const name_case cases[] = {
        {"snare", code_page::utf8, R"("name":"snare")"},
        {"\xc3\xa9tude", code_page::utf8, "\"name\":\"\xc3\xa9tude\""},
        {"caf\xe9", code_page::utf8, "\"name\":\"caf\xc3\xa9\",\"stored\":\"636166e9\""},
        {"\xc1\xe0\xf0", code_page::cp1251, "\"name\":\"\xd0\x91\xd0\xb0\xd1\x80\",\"stored\":\"c1e0f0\""},
        {"\x83\x68", code_page::cp932, "\"name\":\"\xe3\x83\x89\",\"stored\":\"8368\""},
        {"tab\there", code_page::utf8, R"("name":"tab\there")"},
        {"\x81", code_page::cp1252, "\"name\":\"\xef\xbf\xbd\",\"stored\":\"81\""},
    };
    const scripts_reading json;
    for (const name_case& c : cases) {
        const event_field field = name_field(std::string(c.stored), "printed", c.page);
        EXPECT_EQ(field.json, c.json) << c.stored;
        EXPECT_EQ(field.text, "printed");
    }
}

// Every event has its two forms: a name, and a line unless it is said to
// scripts alone; each line's fields are among the keys its object carries,
// or given to the line alone.
TEST(events, every_event_of_the_catalogue_has_a_name_and_a_line_of_its_fields)
{
    const std::set<std::string_view> line_alone{"version", "homepage"};
    std::set<int> ids;
    for (const event_row& row : event_catalogue()) {
        EXPECT_TRUE(ids.insert(static_cast<int>(row.id)).second) << row.name;
        EXPECT_FALSE(row.name.empty());
        EXPECT_EQ(row.text.empty(), row.json_only) << row.name;
        EXPECT_TRUE(row.text.empty() || row.text.back() == '\n') << row.name;
        const std::string fields = " " + std::string(row.fields) + " ";
        for (std::size_t at = row.text.find('{'); at != std::string_view::npos; at = row.text.find('{', at + 1)) {
            const std::string_view key = row.text.substr(at + 1, row.text.find('}', at) - at - 1);
            EXPECT_TRUE(fields.find(" " + std::string(key) + " ") != std::string::npos || line_alone.count(key) > 0)
                << row.name << ": {" << key << "}";
        }
    }
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(event_id::thanks) + 1);
}

TEST(events, the_line_and_the_object_come_from_the_same_fields)
{
    const scripts_reading json;
    const output_settings plain;
    const event sample{event_id::sample,
                       {name_field("caf\xe9", "caf\xe9", code_page::utf8), path_field("path", "caf\xe9.wav", plain),
                        number_field("offset", 184), number_field("data_offset", 223), number_field("bytes", 4)}};
    EXPECT_EQ(event_text(sample), "-> sample 'caf\xe9' ('caf\xe9.wav'), len=4 bytes\n");
    EXPECT_EQ(event_json(sample), "{\"event\":\"sample\",\"name\":\"caf\xc3\xa9\",\"stored\":\"636166e9\","
                                  "\"path\":\"caf\xc3\xa9.wav\",\"offset\":184,\"data_offset\":223,\"bytes\":4");
    // A field for the line alone, and one for scripts alone.
    const event usage{event_id::usage_error, {text_field("message", "- no.")}};
    EXPECT_EQ(event_text(usage), "- no.\n");
    const event missing{event_id::entries_missing_unknown, {json_only("missing", "null")}};
    EXPECT_EQ(event_text(missing), "- an unknown number of the count's entries not found\n");
    EXPECT_EQ(event_json(missing), R"({"event":"entries_missing","missing":null)");
    // On a terminal the line shows controls as '?'; the object keeps them.
    output_settings terminal;
    terminal.on_terminal = true;
    const event_field path = path_field("path", "a\x1b[2Jb", terminal);
    EXPECT_EQ(path.text, "a?[2Jb");
    EXPECT_EQ(path.json, R"("path":"a\u001b[2Jb")");
}

// A text run prints every sample's line and never reads a field's JSON:
// the fields it makes carry none, their lines all the same.
TEST(events, fields_made_for_a_text_run_carry_no_json)
{
    ASSERT_EQ(chosen_report_form(), report_form::text);
    const output_settings plain;
    const event sample{event_id::sample,
                       {name_field("caf\xe9", "caf\xe9", code_page::utf8), path_field("path", "caf\xe9.wav", plain),
                        number_field("offset", 184), number_field("data_offset", 223), number_field("bytes", 4)}};
    EXPECT_EQ(event_text(sample), "-> sample 'caf\xe9' ('caf\xe9.wav'), len=4 bytes\n");
    for (const event_field& field : sample.fields)
        EXPECT_EQ(field.json, "") << field.key;
    EXPECT_EQ(text_field("message", "- no.").json, "");
    EXPECT_EQ(json_only("missing", "null").json, "");
}

}  // namespace
}  // namespace zeverive
