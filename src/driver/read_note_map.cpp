#include "driver.h"

#include "names/names.h"
#include "platform/platform.h"
#include "report/events.h"

namespace zeverive {

namespace {

// A note map is a page of lines; anything larger is no note map.
constexpr std::int64_t max_note_map_bytes = 1 << 20;

output_settings shown_on_this_output()
{
    output_settings settings;
    settings.on_terminal = standard_output_is_terminal();
    return settings;
}

}  // namespace

note_map_read read_note_map(const std::string& path, code_page page, note_map& map)
{
    const output_settings settings = shown_on_this_output();
    const event_field shown_path = path_field("path", path, settings);
    input_file file;
    std::string text;
    bool read = open_input_file(path, read_pattern::whole_kit, file) == open_result::opened;
    if (read && file.size_bytes > max_note_map_bytes) {
        close_input(file);
        emit(event_id::note_map_too_large, {shown_path});
        return note_map_read::refused;
    }
    if (read) {
        char block[4096];
        std::size_t got = 0;
        while ((got = read_input(file, block, sizeof block)) > 0)
            text.append(block, got);
        read = file.error.code == 0 && file.error.text == nullptr;
        close_input(file);
    }
    if (!read) {
        std::string reason = file.error.code != 0 || file.error.text != nullptr ? describe(file.error)
                                                                                : "not a readable file";
        // Some hosts end their words with a full stop, some don't.
        while (!reason.empty() && (reason.back() == '.' || reason.back() == ' '))
            reason.pop_back();
        emit(event_id::note_map_unread, {shown_path, text_field("reason", reason)});
        return note_map_read::refused;
    }
    // Written in the system's editor, a map is UTF-8 or the kits' own code
    // page: either way its patterns meet the names read in that page.
    const parsed_note_map parsed = parse_note_map(note_map_text(text, page));
    switch (parsed.result) {
    case note_map_result::read:
        map = parsed.lines;
        return note_map_read::read;
    case note_map_result::bad_line:
        emit(event_id::note_map_bad_line, {shown_path, number_field("line", static_cast<std::int64_t>(parsed.bad_line))});
        break;
    }
    return note_map_read::refused;
}

}  // namespace zeverive
