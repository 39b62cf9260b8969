// Everything a run says, as named events with typed fields. Each event has
// two forms: the line a user reads (made from a template of its fields) and
// a JSON object a script reads (one a line, under --json). Both come from
// the same fields, so the two can never tell different stories.
#pragma once

#include "names/code_page.h"
#include "report/report.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zeverive {

enum class event_id {
    // the run and its patterns
    usage,
    usage_error,
    note_map_too_large,
    note_map_unread,
    note_map_bad_line,
    not_opened,
    directory_passed,
    directory_unread,
    reason,
    // a kit's start
    kit_opened,
    folder_taken,
    kit_head_found,
    sample_count,
    not_a_kit,
    too_many_samples,
    sample_too_long,
    count_passed_over,
    // a kit's entries
    sample,
    listed_sample,
    empty_entry,
    file_exists,
    directory_not_made,
    file_not_made,
    file_not_written,
    out_of_memory,
    cut_short,
    // damage, as a test reads it
    bytes_before_head,
    damage,
    damage_to_end,
    sample_cut,
    joined_kit,
    bytes_after_count,
    more_entries,
    entries_missing,
    entries_missing_unknown,
    // damage, as recovering passes it
    damage_passed,
    damage_without_entry,
    sample_abandoned,
    sample_padded,
    sample_unchecked,
    kit_recovered,
    // a kit's end
    kit_converted,
    kit_listed,
    test_begins,
    verdict_intact,
    verdict_damaged,
    verdict_unread,
    kit_end,
    // instrument files
    no_instruments_incomplete,
    no_instruments_empty,
    instruments_recovered_only,
    instrument_written,
    font_too_large,
    round_robin_left_out,
    sfz_cant_name,
    sample_unmapped,
    sample_unmapped_off_map,
    note,
    fill,
    note_map_line_unmatched,
    note_map_line_matched,
    instruments_other_version,
    // the run's end
    interrupted,
    converted_all,
    converted_some_failed,
    listed_all,
    listed_some_failed,
    tested_all,
    tested_some_damaged,
    skipped_tally,
    listed_tally,
    tested_tally,
    recovered_tally,
    unchecked_tally,
    thanks,
};

// One row of the catalogue: the event's name in JSON (two rows may share
// one where a mode words the same event its own way), the template of its
// line ({key} stands for a field's text) and the keys its JSON object may
// carry besides "event" and "status". An event said only to scripts has no
// line: a run without --json never learns what it holds.
struct event_row {
    event_id id;
    std::string_view name;
    std::string_view text;
    std::string_view fields;  // blank-separated
    bool json_only = false;
};

std::span<const event_row> event_catalogue();
const event_row& event_row_of(event_id id);

// One field as both forms carry it: its text in the line, and its members
// in the JSON object (`"key":value`, or nothing for a field the line alone
// shows). The members are made only while the run's events go to scripts
// (scripts_read): a text run, which makes fields for every sample, never
// reads them.
struct event_field {
    std::string_view key;
    std::string text;
    std::string json;
};

struct event {
    event_id id;
    std::vector<event_field> fields;
};

event_field number_field(std::string_view key, std::int64_t value);
event_field text_field(std::string_view key, const std::string& value);
// A path or a kit's file name: printed as shown() shows it, given in JSON
// as UTF-8 (bytes that are not read as Windows-1252, U+FFFD for the bytes
// it leaves undefined).
event_field path_field(std::string_view key, const std::string& path, const output_settings& settings);
// A stored name: printed as `printed`; in JSON, "name" is the stored bytes
// read in the run's code page and "stored" their hex where the two differ.
event_field name_field(const std::string& stored, const std::string& printed, code_page page);
// A field only the line shows, or only the JSON object.
event_field line_only(std::string_view key, const std::string& text);
event_field json_only(std::string_view key, const std::string& json_value);

// The event's line, and its JSON object (without the line's end).
std::string event_text(const event& said);
std::string event_json(const event& said);

// A string as JSON writes it, every byte accounted for: UTF-8 as it is,
// any other byte as Windows-1252 reads it (U+FFFD where it has none),
// controls escaped.
std::string json_string(std::string_view bytes);

enum class report_form { text, json_lines };
void choose_report_form(report_form form);
report_form chosen_report_form();
// Whether events are said as JSON Lines now: a field's JSON is wanted.
bool scripts_read();

// Says the event in the run's form.
void emit(event_id id, std::vector<event_field> fields = {});
// Says it under JSON Lines only: what a text run never read nor printed.
void emit_to_scripts(event_id id, std::vector<event_field> fields = {});

// Ends the run's output: under JSON Lines the last event carries the
// exit status (an event of its own when the run said nothing).
void end_report(int status);

}  // namespace zeverive
