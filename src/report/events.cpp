/*
 * Turns an event id and its fields into output: the line from the id's catalogue row under the
 * text form, or one JSON object per line under JSON Lines. The field makers prepare both halves of
 * a field, and leave the JSON half empty unless scripts_read() holds, so choose_report_form has to
 * come before the first field is made. emit then picks the form; event_text fills the template,
 * while event_json gathers the members. JSON output runs one event behind: an object rests in
 * `waiting` until the next event or end_report closes it.
 */
#include "report/events.h"

#include "names/names.h"
#include "names/utf8.h"
#include "platform/platform.h"

#include <algorithm>
#include <array>

namespace zeverive {

namespace {

using enum event_id;

// The lines are the tool's words since its first version: a change to one
// is a change to every log a user compares with an older one.
constexpr std::array catalogue = {
    event_row{usage, "usage_error",
              "ZEVERIVE {version} - drumkit to WAV converter\n                           {homepage}\n\n"
              "Converts Varikon 2.0 Drumkits to single WAV-files\n\n\nUsage:\n  ZEVERIVE <files.drumkit>\n"
              "\n wildcards allowed!\n",
              "message"},
    event_row{usage_error, "usage_error", "{message}\n", "message"},
    event_row{note_map_too_large, "note_map_too_large",
              "- can't read the note map '{path}': it is larger than 1 MiB.\n", "path"},
    event_row{note_map_unread, "note_map_unread", "- can't read the note map '{path}': {reason}.\n",
              "path reason"},
    event_row{note_map_bad_line, "note_map_bad_line",
              "- the note map '{path}', line {line}: a note (0 to 127 or a General MIDI drum name), "
              "a blank and a pattern expected.\n",
              "path line"},
    event_row{not_opened, "not_opened", "- can't open file '{path}'!\n", "path"},
    event_row{directory_passed, "directory_passed", "'{path}' = dir\n", "path"},
    event_row{directory_unread, "directory_unread", "- can't read the directory of '{path}' to its end!\n",
              "path"},
    event_row{reason, "reason", "o reason: {reason}\n", "reason"},
    event_row{kit_opened, "kit_opened", "--> kit '{path}' opened\n", "path bytes"},
    event_row{folder_taken, "folder_taken", "o folder '{taken}' holds files this kit doesn't write; using '{path}'\n",
              "taken path"},
    event_row{kit_head_found, "kit_head_found", "o kit head found at byte {offset}\n", "offset"},
    event_row{sample_count, "sample_count", "+ {count} samples\n", "count"},
    event_row{not_a_kit, "not_a_kit", "not a .drumkit file!\a\n", ""},
    event_row{too_many_samples, "too_many_samples", "- too many samples! file must be corrupt!\n", ""},
    event_row{sample_too_long, "sample_too_long", "- sample too long! (> {limit} bytes). skipping file.\n",
              "limit"},
    event_row{count_passed_over, "count_passed_over", "o the count is passed over: the entries decide\n", ""},
    event_row{sample, "sample", "-> sample '{name}' ('{path}'), len={bytes} bytes\n",
              "name stored path offset data_offset bytes seconds note"},
    event_row{listed_sample, "listed_sample", "{name}\t{path}\t{bytes}\t{seconds}{note}\n",
              "name stored path offset data_offset bytes seconds note"},
    event_row{empty_entry, "empty_entry", "o empty...\n", "offset"},
    event_row{file_exists, "file_exists", "- file '{path}' already exists! skipping file.\n", "path"},
    event_row{directory_not_made, "directory_not_made", "can't create directory '{path}'!\a\n", "path"},
    event_row{file_not_made, "file_not_made", "can't create file '{path}'!\a\n", "path"},
    event_row{file_not_written, "file_not_written", "can't write file '{path}'!\a\n", "path"},
    event_row{out_of_memory, "out_of_memory", "- out of memory!\a\n", ""},
    event_row{cut_short, "cut_short", "- unexpected end of file! file must be corrupt!\n", ""},
    event_row{bytes_before_head, "damage", "- damage at byte 0: {bytes} bytes before the kit's head\n",
              "offset bytes next_offset"},
    event_row{damage, "damage",
              "- damage at byte {offset}: {bytes} bytes hold no entry; the next entry stands at byte {next_offset}\n",
              "offset bytes next_offset"},
    event_row{damage_to_end, "damage",
              "- damage at byte {offset}: {bytes} bytes to the end of the file hold no entry\n", "offset bytes"},
    event_row{sample_cut, "sample_cut", "- the file ends inside the sample at byte {offset}\n", "offset"},
    event_row{joined_kit, "joined_kit", "o another kit's head at byte {offset}: its entries follow\n", "offset"},
    event_row{bytes_after_count, "bytes_after_count", "o {bytes} bytes after the last counted entry\n",
              "offset bytes"},
    event_row{more_entries, "more_entries", "o {count} more entries after the counted ones; -r recovers them\n",
              "count"},
    event_row{entries_missing, "entries_missing", "- {missing} of the count's {count} entries not found\n",
              "missing count"},
    event_row{entries_missing_unknown, "entries_missing", "- an unknown number of the count's entries not found\n",
              "missing"},
    event_row{damage_passed, "damage",
              "o damage at byte {offset}: looking for the next entry\n"
              "+ next entry found at byte {next_offset} ({bytes} bytes passed over)\n",
              "offset bytes next_offset"},
    event_row{damage_without_entry, "damage",
              "o damage at byte {offset}: looking for the next entry\n- no further entry found\n", "offset bytes"},
    event_row{sample_abandoned, "sample_abandoned",
              "- read error inside the sample at byte {offset}: sample abandoned\n", "offset"},
    event_row{sample_padded, "sample_padded", "o the file ends inside this sample: the rest is silence\n",
              "offset"},
    event_row{sample_unchecked, "sample_unchecked",
              "o sample '{file}' is unchecked: damage follows at byte {offset}; listen to it\n", "file offset"},
    event_row{kit_recovered, "kit_recovered", "o recovered {samples} of an unknown number of samples\n", "samples"},
    event_row{kit_converted, "kit_converted", "+ kit completely converted.\n", ""},
    event_row{kit_listed, "kit_listed", "+ total: {samples} samples, {bytes} bytes, {seconds} seconds\n",
              "samples bytes seconds"},
    event_row{test_begins, "test_begins", "", "", true},
    event_row{verdict_intact, "verdict", "+ kit is intact.\n", "intact damages missing read"},
    event_row{verdict_damaged, "verdict", "- kit is damaged!\n", "intact damages missing read"},
    event_row{verdict_unread, "verdict", "", "intact damages missing read", true},
    event_row{kit_end, "kit_end", "", "path outcome skipped recovered unchecked", true},
    event_row{no_instruments_incomplete, "no_instruments",
              "- no instrument files for a kit that was not converted completely.\n", "why"},
    event_row{no_instruments_empty, "no_instruments", "- no instrument files for a kit without samples.\n", "why"},
    event_row{instruments_recovered_only, "instruments_recovered_only",
              "o the instrument files hold only the {samples} recovered samples.\n", "samples"},
    event_row{instrument_written, "instrument_written", "+ instrument file '{path}' written\n", "path"},
    event_row{font_too_large, "font_too_large", "- file '{path}' not written: its samples don't fit a SoundFont.\n",
              "path"},
    event_row{round_robin_left_out, "round_robin_left_out",
              "o '{path}' plays only the first of each round robin: SoundFont 2 can't take turns.\n", "path"},
    event_row{sfz_cant_name, "sfz_cant_name", "- sample '{name}' can't be named in '{path}': SFZ can't hold its file name.\n",
              "name stored path"},
    event_row{sample_unmapped, "sample_unmapped", "- sample '{name}' left unmapped: every MIDI note is taken.\n",
              "name stored why"},
    event_row{sample_unmapped_off_map, "sample_unmapped",
              "- sample '{name}' left unmapped: every note off the General MIDI map is taken.\n", "name stored why"},
    event_row{note, "note", "o note {note}: sample '{name}'\n", "note note_text name stored"},
    event_row{fill, "fill", "o note {note}: filled by sample '{name}' (note {played})\n", "note note_text name stored played"},
    event_row{note_map_line_unmatched, "note_map_line", "o note map line {line} ({text}) matches no sample\n",
              "line text"},
    event_row{note_map_line_matched, "note_map_line",
              "o note map line {line} ({text}) matches sample '{name}', which got {note}\n", "line text name stored note note_text"},
    event_row{instruments_other_version, "instruments_other_version",
              "o instrument files of '{kit}' are from another version; remove them to get the new ones\n", "kit"},
    event_row{interrupted, "interrupted", "- interrupted! the run stopped; no half-written file was kept.\n", ""},
    event_row{converted_all, "run_converted", "+ all kits converted successfully.\n", "all"},
    event_row{converted_some_failed, "run_converted", "- some files could not be converted!\n", "all"},
    event_row{listed_all, "run_listed", "+ all kits listed completely.\n", "all"},
    event_row{listed_some_failed, "run_listed", "- some files could not be listed!\n", "all"},
    event_row{tested_all, "run_tested", "+ all kits are intact.\n", "all"},
    event_row{tested_some_damaged, "run_tested", "- some kits are damaged!\n", "all"},
    event_row{skipped_tally, "tally", "o skipped files: {skipped_files}   skipped samples: {skipped_samples}\n",
              "skipped_files skipped_samples"},
    event_row{listed_tally, "tally",
              "o skipped files: {skipped_files}   listed samples: {samples} ({bytes} bytes, {seconds} seconds)\n",
              "skipped_files samples bytes seconds"},
    event_row{tested_tally, "tally",
              "o damaged files: {damaged_files}   tested samples: {samples} ({bytes} bytes, {seconds} seconds)\n",
              "damaged_files samples bytes seconds"},
    event_row{recovered_tally, "recovered_tally", "o recovered samples: {samples}\n", "samples"},
    event_row{unchecked_tally, "unchecked_tally", "o unchecked samples: {samples}\n", "samples"},
    event_row{thanks, "thanks", "thanks for using ZEVERIVE!\n{contact}   {homepage}\n", "contact homepage"},
};

// Under JSON Lines each event waits for the next: the last one learns the
// run's exit status before it goes out.
report_form form = report_form::text;
// The last event's object without its closing brace. Empty means that nothing is held back: an
// object from event_json begins with its "event" member, so it can't be empty itself.
std::string waiting;

void write_json_line(const std::string& line)
{
    write_standard_output(line);
}

// Closes and writes the event before this one, then holds this one back in its place. The order
// matters: storing first would lose the object still waiting.
void say_json(const event& said)
{
    // The run's first event finds nothing to close; without this test a lone "}" would go out
    // ahead of it.
    if (!waiting.empty())
        write_json_line(waiting + "}\n");
    waiting = event_json(said);
}

// Looks only at the low four bits, so a caller passes a whole byte for its low digit and the byte
// shifted by 4 for its high one: 0x9F >> 4 gives '9', 0x9F gives 'f'.
char hex_digit(unsigned value)
{
    return "0123456789abcdef"[value & 0xF];
}

// The bytes as UTF-8, each character read in the code page; a byte the
// page leaves undefined is no character: U+FFFD stands for it.
std::string read_in(std::string_view bytes, code_page page)
{
    std::string text;
    // The step is taken in the body, since a character may cover more than one byte.
    for (std::size_t at = 0; at < bytes.size();) {
        const stored_character character = stored_character_at(page, bytes, at);
        // Code 0 has two meanings here: a real NUL byte, which is kept, and a byte without a
        // character, which becomes U+FFFD. Only the byte itself tells them apart.
        utf8::append(text, character.code == 0 && bytes[at] != '\0' ? U'\uFFFD' : character.code);
        at += character.bytes;
    }
    return text;
}

}  // namespace

// The span looks into the constant table, so it stays valid for the whole run.
std::span<const event_row> event_catalogue()
{
    return catalogue;
}

// Searches by id, so the rows may stand in any order. The search result is dereferenced unchecked:
// an id added to event_id needs its row in the catalogue before it is said.
const event_row& event_row_of(event_id id)
{
    return *std::find_if(catalogue.begin(), catalogue.end(), [id](const event_row& row) { return row.id == id; });
}

// The number stands unquoted in JSON: key "bytes" with 1024 gives "bytes":1024. As in the other
// field makers, `key` is kept as a view, so its characters must outlive the field; a string
// literal does.
event_field number_field(std::string_view key, std::int64_t value)
{
    std::string text = std::to_string(value);
    if (!scripts_read())
        return {key, std::move(text), ""};
    // `text` is copied, not moved: the members are initialised from left to right, and the JSON
    // one still reads it after the first use.
    return {key, text, json_string(key) + ":" + text};
}

// Both forms start from the same value; only the JSON half is quoted and escaped, by json_string.
event_field text_field(std::string_view key, const std::string& value)
{
    if (!scripts_read())
        return {key, value, ""};
    return {key, value, json_string(key) + ":" + json_string(value)};
}

// The JSON half is made from `path` itself and not from shown(), so the '?' that stands for a
// control character on a terminal never reaches a script.
event_field path_field(std::string_view key, const std::string& path, const output_settings& settings)
{
    if (!scripts_read())
        return {key, shown(path, settings), ""};
    return {key, shown(path, settings), json_string(key) + ":" + json_string(path)};
}

// The key is fixed: a template shows this field as {name}. The JSON half may hold two members in
// one string, "name" and "stored", which event_json passes on as one piece.
event_field name_field(const std::string& stored, const std::string& printed, code_page page)
{
    if (!scripts_read())
        return {"name", printed, ""};
    // Where the reading loses a byte, "stored" keeps it.
    const std::string name = read_in(stored, page);
    std::string json = "\"name\":" + json_string(name);
    // Compares the UTF-8 reading with the raw bytes, so "stored" also appears where the reading
    // merely changed the encoding. A lone byte E9 read as U+00E9 becomes C3 A9, which differs, and
    // "stored":"e9" is added; a plain ASCII name gets no second member.
    if (name != stored) {
        json += ",\"stored\":\"";
        // Two digits a byte, high half first and without separators, so the hex is exactly twice
        // as long as the name and splits back without doubt.
        for (const char byte : stored) {
            json += hex_digit(static_cast<unsigned char>(byte) >> 4);
            json += hex_digit(static_cast<unsigned char>(byte));
        }
        json += '"';
    }
    return {"name", printed, json};
}

// The empty JSON half is what makes event_json pass the field over.
event_field line_only(std::string_view key, const std::string& text)
{
    return {key, text, ""};
}

// `json_value` goes in as it is, neither quoted nor escaped, so the caller hands over finished
// JSON: a number, true, or a string already through json_string. The empty text means that a
// placeholder with this key would print nothing.
event_field json_only(std::string_view key, const std::string& json_value)
{
    if (!scripts_read())
        return {key, "", ""};
    return {key, "", json_string(key) + ":" + json_value};
}

// Walks the template once, copying plain text and putting field texts in place of the
// placeholders. "+ {count} samples\n" with count 12 becomes "+ ", then "12", then " samples\n".
// Only the template is searched for braces, so a sample name that holds "{path}" is printed as it
// stands.
std::string event_text(const event& said)
{
    const std::string_view line = event_row_of(said.id).text;
    std::string text;
    for (std::size_t at = 0; at < line.size();) {
        const std::size_t open = line.find('{', at);
        // No placeholder is left: the rest of the template is copied and the walk ends.
        if (open == std::string_view::npos) {
            text += line.substr(at);
            break;
        }
        text += line.substr(at, open - at);
        // Each '{' in a template needs its '}'. Without one, `close` is npos, `close + 1` wraps to
        // 0 and the walk would start again from the front without end. For the same reason a
        // template can't hold a brace as plain text.
        const std::size_t close = line.find('}', open);
        const std::string_view key = line.substr(open + 1, close - open - 1);
        // A key without a field adds nothing and raises no error, so a misspelt placeholder shows
        // only as a gap in the line. Fields that share a key are all added, in their order.
        for (const event_field& field : said.fields)
            if (field.key == key)
                text += field.text;
        at = close + 1;
    }
    return text;
}

// The object is left open on purpose: say_json adds the closing brace, or end_report puts the
// status in before it.
std::string event_json(const event& said)
{
    std::string json = "{\"event\":" + json_string(event_row_of(said.id).name);
    for (const event_field& field : said.fields) {
        // A field for the line alone has no members; adding it would leave a stray comma and break
        // the JSON.
        if (!field.json.empty())
            json += "," + field.json;
    }
    return json;
}

std::string json_string(std::string_view bytes)
{
    // From here on the loop sees the UTF-8 that read_in made, not the caller's bytes, so a byte
    // above 0x7F belongs to a whole character and can be copied singly.
    const std::string text = read_in(bytes, code_page::utf8);
    std::string json = "\"";
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        const auto byte = static_cast<unsigned char>(c);
        // The C1 controls (U+0080 to U+009F, "\xc2\x80" to "\xc2\x9f") are
        // escaped too: a terminal may act on them.
        const unsigned next = at + 1 < text.size() ? static_cast<unsigned char>(text[at + 1]) : 0U;
        if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
            json += "\\u00";
            json += hex_digit(next >> 4);
            json += hex_digit(next);
            // Steps over the second byte, which is written already; the loop's own step covers
            // only the first.
            ++at;
            continue;
        }
        switch (c) {
        case '"':
            json += "\\\"";
            break;
        case '\\':
            json += "\\\\";
            break;
        case '\n':
            json += "\\n";
            break;
        case '\t':
            json += "\\t";
            break;
        case '\r':
            json += "\\r";
            break;
        default:
            if (byte < 0x20 || byte == 0x7F) {
                json += "\\u00";
                json += hex_digit(byte >> 4);
                json += hex_digit(byte);
            } else {
                json += c;
            }
        }
    }
    return json + "\"";
}

// To be settled before the run makes its first field: a field keeps the JSON half it was made
// with, so one made under the text form would be missing from its object later. An object still in
// `waiting` is written only while the form is JSON Lines.
void choose_report_form(report_form chosen)
{
    form = chosen;
}

report_form chosen_report_form()
{
    return form;
}

bool scripts_read()
{
    return form == report_form::json_lines;
}

// The row's json_only flag isn't looked at here: an event with an empty template, said through
// this in a text run, comes out as an empty string.
void emit(event_id id, std::vector<event_field> fields)
{
    const event said{id, std::move(fields)};
    switch (form) {
    case report_form::text:
        write_standard_output(event_text(said));
        break;
    case report_form::json_lines:
        say_json(said);
        break;
    }
}

// The caller builds the fields in either form; under the text form they are dropped here.
void emit_to_scripts(event_id id, std::vector<event_field> fields)
{
    if (form == report_form::json_lines)
        say_json({id, std::move(fields)});
}

// The status joins the object still waiting, so this has to follow the run's last event: one said
// later would go out without a status, or stay in `waiting`.
void end_report(int status)
{
    if (form != report_form::json_lines)
        return;
    if (waiting.empty())
        return;
    write_json_line(waiting + ",\"status\":" + std::to_string(status) + "}\n");
    // Emptied so that a second call doesn't write the same object again.
    waiting.clear();
}

}  // namespace zeverive
