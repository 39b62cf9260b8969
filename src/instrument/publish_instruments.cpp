/*
 * Writes a converted kit's instrument files, one format after another in the request's order, and
 * turns the results into a single outcome. Each format's table entry gives its writer, which
 * builds its content from the kit and its instruments; text goes through publish_text, while the
 * SoundFont is completed from the stream filled as the kit was read. The writers share one
 * instrument_job and set its two flags, which publish_instruments reads after the last format. An
 * interrupted or fatal result ends the loop and drops the stream; other results let the next
 * format go on. Unmapped samples and map notices are told before the writing, the notes after it.
 */
#include "instrument/publish.h"
#include "instrument/shared.h"

#include "platform/platform.h"
#include "report/events.h"

#include <algorithm>

namespace zeverive {

// What a format's writer is handed; kit_failed: a mapped sample the format
// can't hold kept its file from being written.
struct instrument_job {
    // The job only refers to its inputs, so they must outlive it; the two flags are all that it
    // holds itself.
    const instrument_request& request;
    const instrument_kit& kit;
    const kit_instruments& instruments;
    font_stream& stream;
    const output_settings& settings;
    bool kit_failed = false;
    bool other_version = false;  // a file kept from an earlier run is not what this one writes
};

namespace {

event_field sample_name_field(const instrument_kit& kit, std::size_t sample, const output_settings& settings)
{
    const std::string& stored = kit.samples[sample].stored_name;
    return name_field(stored, shown(stored, settings), kit.names_code_page);
}

// A note as the line words it, and as a number in JSON beside those words.
event_field note_field(std::string_view key, unsigned note, const std::string& text)
{
    // The JSON part stays empty unless scripts read the output.
    if (!scripts_read())
        return {key, text, ""};
    // With key "note" and note 36 this gives "note":36,"note_text": and then the quoted text, so a
    // script gets the number without parsing words.
    return {key, text, json_string(key) + ":" + std::to_string(note) + "," + json_string(std::string(key) + "_text") +
                           ":" + json_string(text)};
}

// Unreadable is kept apart from differs so that a file that can't be opened or read is not taken
// for one with other content.
enum class kept_file { same, differs, unreadable };

bool holds_at(input_file& file, std::int64_t offset, const std::string& expected)
{
    std::string found(expected.size(), '\0');
    // A short read counts as a mismatch: the bytes not read would still be the NULs the buffer was
    // filled with.
    return peek_input(file, offset, found.data(), found.size()) == found.size() && found == expected;
}

// Whether a file kept from an earlier run is what this run would write:
// `size` bytes that begin with `head` and end with `tail`. A SoundFont's
// samples come from the kit between the two, the same in every version.
kept_file compare_kept(const std::string& path, std::uint64_t size, const std::string& head, const std::string& tail)
{
    input_file file;
    if (open_input_file(path, read_pattern::whole_kit, file) != open_result::opened)
        return kept_file::unreadable;
    kept_file found = kept_file::differs;
    // The size is compared first, and that guards the tail's offset: size covers head and tail, so
    // once it matches, the subtraction can't go below zero. For a text of 500 bytes the head is
    // the whole text at 0 and the empty tail lies at 500. A failed comparison becomes unreadable
    // when the file has recorded an error.
    if (static_cast<std::uint64_t>(file.size_bytes) == size && holds_at(file, 0, head) &&
        holds_at(file, file.size_bytes - static_cast<std::int64_t>(tail.size()), tail))
        found = kept_file::same;
    else if (file.error.code != 0 || file.error.text != nullptr)
        found = kept_file::unreadable;
    close_input(file);
    return found;
}

void note_kept(instrument_job& job, const std::string& path, std::uint64_t size, const std::string& head,
               const std::string& tail)
{
    // The flag is only ever raised, so one differing file is enough whatever is compared after it.
    if (compare_kept(path, size, head, tail) == kept_file::differs)
        job.other_version = true;
}

// One text file, reported once written; one kept from an earlier run is
// compared with what this run would write.
publish_result publish_text(instrument_job& job, const std::string& directory, const std::string& name,
                            const std::string& content)
{
    const output_settings& settings = job.settings;
    const publish_result result = publish_file(
        directory, name,
        [&content](output_file& file) {
            return write_output(file, content.data(), content.size()) ? parts_result::written
                                                                      : parts_result::write_failed;
        },
        settings);
    if (result == publish_result::written)
        emit(event_id::instrument_written, {path_field("path", join_path(directory, name), settings)});
    // The content is passed as the head and the tail is empty, so a text file is compared over its
    // whole length.
    if (result == publish_result::exists)
        note_kept(job, join_path(directory, name), content.size(), content, {});
    return result;
}

void print_unmapped(const instrument_kit& kit, const kit_instruments& instruments, const output_settings& settings)
{
    for (std::size_t i = 0; i < kit.samples.size(); ++i) {
        // Two steps lead from a sample to its note: of_sample gives the instrument's index, and
        // the instrument holds the note. Samples that share an instrument share its note, and each
        // still gets its own line.
        switch (instruments.instruments[instruments.of_sample[i]].note.source) {
        case note_source::unmapped:
            emit(event_id::sample_unmapped, {sample_name_field(kit, i, settings), text_field("why", "every MIDI note is taken")});
            break;
        case note_source::no_note_left:
            emit(event_id::sample_unmapped_off_map,
                 {sample_name_field(kit, i, settings), text_field("why", "every note off the General MIDI map is taken")});
            break;
        // The other sources print nothing; they are listed without a default so that a compiler
        // that checks enum switches can point at a new source left out.
        case note_source::chosen:
        case note_source::named:
        case note_source::second:
        case note_source::off_map:
        case note_source::pad:
            break;
        }
    }
}

void print_notes(const instrument_kit& kit, const kit_instruments& instruments, const output_settings& settings)
{
    for (std::size_t i = 0; i < kit.samples.size(); ++i) {
        if (is_mapped(instruments.instruments[instruments.of_sample[i]].note))
            emit(event_id::note,
                 {note_field("note", instruments.instruments[instruments.of_sample[i]].note.note, sample_note_text(instruments, i)),
                  sample_name_field(kit, i, settings)});
    }
    // A fill plays the instrument's first sample's layers as its own note does.
    for (const kit_instrument& instrument : instruments.instruments) {
        // Starts one past the last sample so that any member lowers it: members 7, 3 and 5 give 3.
        // An instrument with fills must therefore have a member, or the index would name no
        // sample.
        std::size_t first = kit.samples.size();
        for (const layer_member& member : instrument.members)
            first = std::min(first, member.sample);
        // The line's note is the fill, and "played" is the instrument's own note that it sounds
        // like.
        for (const std::uint8_t fill : instrument.fills)
            emit(event_id::fill, {note_field("note", fill, note_text({note_source::named, fill})),
                                  sample_name_field(kit, first, settings), number_field("played", instrument.note.note)});
    }
}

// A file that exists or was not written is no reason to stop: the formats after it are still
// tried.
bool stops_the_run(publish_result result)
{
    return result == publish_result::interrupted || result == publish_result::fatal;
}

// The request is not needed for a fixed name; the parameter is there to fit the table's file_name
// pointer.
std::string hydrogen_name(const instrument_request&)
{
    return std::string(hydrogen_file_name);
}

std::string drumgizmo_name(const instrument_request&)
{
    return std::string(drumgizmo_kit_file_name);
}

// The SoundFont's name as the TiMidity configuration also asks for it, so the reference and the
// file agree: folder name "Kit" gives "Kit.sf2".
std::string sf2_name(const instrument_request& request)
{
    return request.folder_name + ".sf2";
}

std::string sfz_name(const instrument_request& request)
{
    return request.folder_name + ".sfz";
}

publish_result publish_hydrogen(instrument_job& job)
{
    const std::string content = hydrogen_drumkit_xml(job.kit, job.instruments);
    return publish_text(job, job.request.folder, hydrogen_name(job.request), content);
}

publish_result publish_drumgizmo(instrument_job& job)
{
    const drumgizmo_files files = drumgizmo_kit(job.kit, job.instruments);
    const std::string instruments = join_path(job.request.folder, std::string(drumgizmo_instrument_directory));
    host_error error;
    if (make_directories(instruments, error) == directory_result::failed) {
        report_failure(event_id::directory_not_made, instruments, error, job.settings);
        return publish_result::fatal;
    }
    const std::string prefix = std::string(drumgizmo_instrument_directory) + "/";
    for (const kit_file& instrument : files.instruments) {
        // Paths in the kit file are relative to the kit's folder, but publish_text wants a name
        // within the instrument directory. With a directory "d", "d/kick.xml" becomes "kick.xml";
        // each path must begin with the prefix, which is cut by length and not checked.
        const std::string name = instrument.path.substr(prefix.size());
        const publish_result outcome = publish_text(job, instruments, name, instrument.content);
        // An instrument file that is already there does not end the loop, so a set left incomplete
        // by an earlier run gets its other files.
        if (stops_the_run(outcome))
            return outcome;
    }
    // The kit file last: once it is there, every file it names is.
    const publish_result midimap = publish_text(job, job.request.folder, std::string(drumgizmo_midimap_file_name),
                                                 files.midimap_xml);
    if (stops_the_run(midimap))
        return midimap;
    // The kit file's result stands for the whole format; the files before it affect the result
    // only when one stops the run.
    return publish_text(job, job.request.folder, drumgizmo_name(job.request), files.kit_xml);
}

// The SoundFont was written as the kit was read; now that every sample is
// known, its head gets its sizes and its tail the presets.
publish_result publish_sf2(instrument_job& job)
{
    font_stream& stream = job.stream;
    const output_settings& settings = job.settings;
    const std::string path = join_path(stream.folder, stream.file_name);
    switch (stream.now) {
    case font_stream::state::writing:
        break;
    case font_stream::state::already_there:
    case font_stream::state::waiting: {
        report_existing(path, settings);
        // The layout is worked out here only to compare the kept file. One that is too large comes
        // back without head or tail, so there is nothing to compare.
        const sf2_layout layout = sf2_instrument(job.kit, job.instruments);
        if (layout.result == sf2_result::fits)
            note_kept(job, path, layout.file_bytes, layout.head, layout.tail);
        return publish_result::exists;
    }
    case font_stream::state::unused:
    case font_stream::state::failed:
        return publish_result::not_written;
    }
    const sf2_layout layout = sf2_instrument(job.kit, job.instruments);
    // Whether the bank fits its size field and 16-bit indices is known only from the full layout,
    // by which time samples are already in the file, so it is dropped. The result lets the other
    // formats go on.
    if (layout.result == sf2_result::too_large) {
        drop_font_stream(stream);
        emit(event_id::font_too_large, {path_field("path", path, settings)});
        return publish_result::not_written;
    }
    // The sample headers count their start points in the order of layout.samples, so the stream
    // must hold the same samples in the same order. If the layout had 0, 1, 2 and the stream 0, 2,
    // the header of sample 1 would point at the data of sample 2. This comes after the size check
    // because a layout that is too large has its list cleared.
    if (layout.samples != stream.samples) {
        drop_font_stream(stream);
        report_failure(event_id::file_not_written, path,
                       host_error{0, "its samples are not the kit's mapped samples"}, settings);
        return publish_result::fatal;
    }
    // Held-back sample data must be in the file before the tail is added, or the tail would come
    // ahead of it. On failure the line is already printed and the file dropped.
    if (flush_font_stream(stream) != outcome::done)
        return publish_result::fatal;
    // Samples change only the fixed-width size fields of the head, not its length, so it can be
    // written over the start without touching the first sample.
    if (!write_output_at(stream.file, 0, layout.head.data(), layout.head.size())) {
        // Copied before the drop, since the report comes once the stream has let go of its file.
        const host_error error = stream.file.error;
        drop_font_stream(stream);
        report_failure(event_id::file_not_written, path, error, settings);
        return publish_result::fatal;
    }
    publish_result result = write_part(stream.file, layout.tail.data(), layout.tail.size(), settings);
    if (result == publish_result::written)
        result = end_file(stream.file, settings);
    stream.now = font_stream::state::failed;  // published or dropped: nothing left to drop
    if (result == publish_result::written) {
        emit(event_id::instrument_written, {path_field("path", path, settings)});
        if (layout.round_robins_left_out)
            emit(event_id::round_robin_left_out, {path_field("path", path, settings)});
    }
    return result;
}

// An SFZ file that would leave out a mapped sample is not written: a
// player would play the kit with a hole in it, and the kit fails instead.
publish_result publish_sfz(instrument_job& job)
{
    const std::string name = sfz_name(job.request);
    const std::string path = join_path(job.request.folder, name);
    const sfz_file sfz = sfz_instrument(job.kit, job.instruments);
    // When the file is already there the samples are not reported: publish_text then finds it,
    // leaves it as it is and compares it.
    if (!sfz.cant_name.empty() && !path_exists(path)) {
        for (const std::size_t index : sfz.cant_name)
            emit(event_id::sfz_cant_name,
                 {sample_name_field(job.kit, index, job.settings), path_field("path", path, job.settings)});
        // The flag, not the result, carries this failure: the loop goes on to the later formats,
        // and the outcome becomes kit_failed at the end.
        job.kit_failed = true;
        return publish_result::not_written;
    }
    return publish_text(job, job.request.folder, name, sfz.content);
}

std::string timidity_name(const instrument_request& request)
{
    return request.folder_name + ".cfg";
}

// The configuration names the SoundFont beside it, which the same -i writes.
publish_result publish_timidity(instrument_job& job)
{
    // The table makes this format imply sf2, which comes earlier in the enum, so the SoundFont's
    // turn is before this file's.
    const std::string content = timidity_config(job.kit, job.instruments, sf2_name(job.request));
    return publish_text(job, job.request.folder, timidity_name(job.request), content);
}

// In the order of the enum, which is the order -i's formats are written in.
constexpr instrument_format_entry formats[] = {
    {instrument_format::hydrogen, "hydrogen", hydrogen_name, publish_hydrogen, std::nullopt},
    {instrument_format::drumgizmo, "drumgizmo", drumgizmo_name, publish_drumgizmo, std::nullopt},
    {instrument_format::sf2, "sf2", sf2_name, publish_sf2, std::nullopt},
    {instrument_format::sfz, "sfz", sfz_name, publish_sfz, std::nullopt},
    {instrument_format::timidity, "timidity", timidity_name, publish_timidity, instrument_format::sf2},
};

constexpr bool in_enum_order()
{
    for (std::size_t i = 0; i < std::size(formats); ++i) {
        // The entry at index 2, for example, must be the one whose enum value is 2.
        if (static_cast<std::size_t>(formats[i].format) != i)
            return false;
    }
    return true;
}
static_assert(in_enum_order(), "an instrument format's entry is found by its enum value");

bool any_file_to_write(const instrument_request& request)
{
    // Looks only at the file that stands for each format, for DrumGizmo the kit file. No formats
    // at all gives false.
    for (const instrument_format format : request.formats) {
        const std::string name = instrument_format_of(format).file_name(request);
        if (!path_exists(join_path(request.folder, name)))
            return true;
    }
    return false;
}

}  // namespace

void print_map_notices(const instrument_kit& kit, const kit_instruments& instruments, const note_map& map,
                       const output_settings& settings)
{
    for (const note_map_notice& notice : instruments.notices) {
        // notice.line is an index into the map, while line.number is the number printed for the
        // user; the two must not be swapped.
        const note_map_line& line = map[notice.line];
        std::string pattern = line.pattern;
        // Only the copy loses its tabs. Note 36 with a tab between "a" and "b" is shown as "36 a
        // b", while the JSON text is built from the untouched pattern.
        std::replace(pattern.begin(), pattern.end(), '\t', ' ');
        // The line as the map has it, tabs and all, for scripts.
        const event_field text{"text", shown(std::to_string(line.note) + " " + pattern, settings),
                               "\"text\":" + json_string(std::to_string(line.note) + " " + line.pattern)};
        // A notice without a sample means the line matched nothing; it must be dealt with before
        // the sample is dereferenced below.
        if (!notice.sample) {
            emit(event_id::note_map_line_unmatched,
                 {number_field("line", static_cast<std::int64_t>(line.number)), text});
            continue;
        }
        const note_assignment& note = instruments.instruments[instruments.of_sample[*notice.sample]].note;
        // A matched sample may have ended up with no note at all, which scripts see as null rather
        // than as a number.
        const event_field got = is_mapped(note) ? event_field{"note", "note " + note_text(note),
                                                              "\"note\":" + std::to_string(note.note) + ",\"note_text\":" +
                                                                  json_string(note_text(note))}
                                                : event_field{"note", "no note", "\"note\":null"};
        emit(event_id::note_map_line_matched, {number_field("line", static_cast<std::int64_t>(line.number)), text,
                                               sample_name_field(kit, *notice.sample, settings), got});
    }
}

std::span<const instrument_format_entry> instrument_formats()
{
    return formats;
}

const instrument_format_entry& instrument_format_of(instrument_format format)
{
    // No range check: the static_assert above ensures that an entry's position is its enum value.
    return formats[static_cast<std::size_t>(format)];
}

outcome publish_instruments(const instrument_request& request, const instrument_kit& kit,
                            const kit_instruments& instruments, font_stream& stream, const output_settings& settings)
{
    // Asked before the loop, as the writing itself makes the files exist. When each format's file
    // is already there, these lines are not repeated.
    if (any_file_to_write(request)) {
        print_unmapped(kit, instruments, settings);
        if (request.user_notes != nullptr)
            print_map_notices(kit, instruments, *request.user_notes, settings);
    }
    bool any_written = false;
    instrument_job job{request, kit, instruments, stream, settings};
    for (const instrument_format format : request.formats) {
        // Checked before each format, so an interruption leaves the formats already published in
        // place and gives up only the stream.
        if (interrupt_requested()) {
            drop_font_stream(stream);
            return outcome::interrupted;
        }
        const publish_result result = instrument_format_of(format).write(job);
        if (stops_the_run(result)) {
            // Harmless after publish_sf2 has finished, because it leaves the stream in a state
            // with nothing left to drop.
            drop_font_stream(stream);
            return result == publish_result::interrupted ? outcome::interrupted : outcome::fatal;
        }
        // One new file is enough: a kept Hydrogen file and a new SFZ file still have the notes
        // printed.
        any_written = any_written || result == publish_result::written;
    }
    // Kept files play what an earlier version made of the kit: the notes
    // and layers said below may not be theirs.
    if (job.other_version)
        emit(event_id::instruments_other_version, {path_field("kit", kit.name, settings)});
    // What the new files play, once: a run that finds them all there says
    // nothing of notes it did not give.
    if (any_written)
        print_notes(kit, instruments, settings);
    // Reached only when no format stopped the run, so kit_failed can be returned even though other
    // formats' files were written.
    return job.kit_failed ? outcome::kit_failed : outcome::done;
}

}  // namespace zeverive
