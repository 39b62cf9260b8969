// Converting and listing a kit as the plain walk hands it out, printing
// every step; testing and recovering, the kit's other two ways, are in
// test_kit.cpp and recover_kit.cpp.
#include "kit/kit_job.h"

#include "names/names.h"
#include "report/events.h"

#include <cstdio>

namespace zeverive {

namespace {

outcome list_sample(kit_job& job, const kit_entry& entry, const std::string& path)
{
    list_line(job, entry, path);
    // A sample the kit holds only in part is listed but not counted; the
    // walk's next event says the kit is cut.
    if (skip_entry_data(job.reader) == read_result::ok)
        count_listed(job, entry);
    return outcome::done;
}

// A sample whose file is there already: its data is passed over, unless
// the SoundFont takes it.
outcome pass_existing(kit_job& job, const kit_entry& entry, const std::string& name,
                      std::size_t sample)
{
    ++job.outcome.skipped_samples;
    if (!sink_wants(job, sample)) {
        if (skip_entry_data(job.reader) == read_result::ok)
            note_sample(job, entry, name);
        return outcome::done;
    }
    sample_buffer buffer;
    switch (read_sample(job, buffer, entry)) {
    case sample_read::out_of_memory:
        return outcome::fatal;
    case sample_read::cut_short:
    case sample_read::failed:
        return outcome::done;  // the walk has stopped: its next event says why
    case sample_read::whole:
        break;
    }
    return hand_on(job, entry, name, sample, buffer.data());
}

outcome extract(kit_job& job, const kit_entry& entry, const std::string& name)
{
    const output_settings& output = job.settings.output;
    const std::string path = join_path(output.directory, name);
    sample_line(job, entry, path);
    if (!ready_folder(job))
        return outcome::fatal;
    const std::size_t sample = job.samples_seen++;
    // In the kit's own folder, made for it now, a look would find nothing.
    // A file that another program puts there meanwhile is still never
    // written over, and is said to be there once ours is written.
    if (!job.names_free && path_exists(path)) {
        report_existing(path, output);
        return pass_existing(job, entry, name, sample);
    }

    sample_buffer buffer;
    // A read error leaves no file: one made of what arrived would be
    // skipped by every later run as done.
    const sample_read read = read_sample(job, buffer, entry);
    switch (read) {
    case sample_read::whole:
    case sample_read::cut_short:
        break;
    case sample_read::out_of_memory:
        return outcome::fatal;
    case sample_read::failed:
        return outcome::done;  // the walk has stopped: its next event says why
    }
    const outcome written = write_sample_file(job, name, buffer);
    // A kit cut short still yields a file of the announced size, its
    // missing tail silence; then the walk stops.
    if (written != outcome::done || read == sample_read::cut_short)
        return written;
    return hand_on(job, entry, name, sample, buffer.data());
}

outcome convert_or_list(kit_job& job, const kit_entry& entry)
{
    const std::string name = file_name_for(job, entry.name);
    switch (job.settings.action) {
    case kit_action::convert:
        return extract(job, entry, name);
    case kit_action::list:
    case kit_action::test:
        break;
    }
    return list_sample(job, entry, join_path(job.settings.output.directory, name));
}

// The plain walk through the kit, each sample converted or listed.
outcome convert_or_list_entries(kit_job& job)
{
    for (;;) {
        const walk_event event = next_event(job.reader);
        if ((event == walk_event::entry || event == walk_event::empty) && interrupt_requested())
            return outcome::interrupted;
        switch (event) {
        case walk_event::kit_head:
            say_sample_count(job.reader);
            break;
        case walk_event::entry: {
            const outcome sample = convert_or_list(job, job.reader.entry);
            if (sample != outcome::done)
                return sample;
            break;
        }
        case walk_event::empty:
            emit(event_id::empty_entry, {number_field("offset", job.reader.entry.head_offset)});
            break;
        case walk_event::end:
            print_kit_end(job);
            return outcome::done;
        case walk_event::stopped:
            if (job.reader.stop == read_result::interrupted)
                return outcome::interrupted;
            return fail_kit(job, job.reader.stop);
        }
    }
}

// A kit a test can't read through gets a verdict too, where a script
// reads: the line that says why is its verdict for a user.
void give_verdict_unread(const kit_job& job)
{
    if (!job.verdict_given)
        emit_to_scripts(event_id::verdict_unread, verdict_fields(job.verdict));
}

// Under JSON a conversion reads the kit again as a test reads it, and says
// what the test says after the kit's own events: one run tells a script
// what was written and whether the kit is whole.
outcome give_verdict(const std::string& path, const kit_settings& settings)
{
    kit_settings testing = settings;
    testing.action = kit_action::test;
    testing.sink = nullptr;
    testing.note_fields.clear();
    kit_reader reader;
    if (open_kit(path, read_pattern::whole_kit, reader) != open_result::opened)
        return outcome::done;  // the conversion has said what it could
    emit_to_scripts(event_id::test_begins);
    kit_job job{reader, testing, {}, {}, 0, false};
    const outcome tested = test_entries(job);
    close_kit(reader);
    if (tested == outcome::interrupted)
        return tested;
    give_verdict_unread(job);
    return outcome::done;
}

}  // namespace

std::string seconds_text(std::int64_t data_bytes)
{
    // Rounded to the nearest millisecond in integers: no locale can make the
    // decimal point a comma.
    constexpr std::int64_t bytes_per_second = pcm::bytes_per_frame * pcm::rate_hz;
    const std::int64_t milliseconds = (data_bytes * 1000 + bytes_per_second / 2) / bytes_per_second;
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%03lld", static_cast<long long>(milliseconds / 1000),
                  static_cast<long long>(milliseconds % 1000));
    return text;
}

std::string kit_folder_file_name(const std::string& stored_name, code_page page, std::set<std::string>& taken)
{
    return unique_name(whole_output_name(stored_name, page), taken);
}

kit_outcome convert_kit(const std::string& path, const kit_settings& settings)
{
    const read_pattern pattern = settings.action == kit_action::list ? read_pattern::heads_only
                                                                     : read_pattern::whole_kit;
    kit_reader reader;
    if (open_kit(path, pattern, reader) != open_result::opened) {
        emit(event_id::not_opened, {path_field("path", path, settings.output)});
        report_reason(reader.file.error, settings.output);
        return {};
    }
    emit(event_id::kit_opened, {path_field("path", path, settings.output), number_field("bytes", reader.file.size_bytes)});
    if (!settings.folder.foreign.empty())
        emit(event_id::folder_taken, {path_field("taken", settings.folder.foreign, settings.output),
                                      path_field("path", settings.folder.name, settings.output)});
    kit_job job{reader, settings, {}, {}, 0, false};
    if (settings.action == kit_action::test) {
        job.outcome.result = test_entries(job);
        if (job.outcome.result != outcome::interrupted)
            give_verdict_unread(job);
    }
    else if (settings.recover)
        job.outcome.result = recover_entries(job);
    else
        job.outcome.result = convert_or_list_entries(job);
    close_kit(reader);
    const bool converting = settings.action == kit_action::convert;
    if (converting && chosen_report_form() == report_form::json_lines && !stops_the_run(job.outcome.result) &&
        give_verdict(path, settings) == outcome::interrupted)
        job.outcome.result = outcome::interrupted;
    return job.outcome;
}

}  // namespace zeverive
