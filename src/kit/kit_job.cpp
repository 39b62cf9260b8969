// The steps of a kit's job that converting, listing, testing and
// recovering share: the lines they print, the names they give, and the
// reading and writing of one sample.
#include "kit/kit_job.h"

#include "names/names.h"
#include "report/events.h"

namespace zeverive {

void say_sample_count(const kit_reader& reader)
{
    emit(event_id::sample_count, {number_field("count", reader.sample_count)});
}

void say_stop(const kit_job& job, read_result why)
{
    switch (why) {
    case read_result::ok:
        return;
    case read_result::not_a_kit:
        emit(event_id::not_a_kit);
        return;
    case read_result::too_many:
        emit(event_id::too_many_samples);
        return;
    case read_result::too_long:
        emit(event_id::sample_too_long, {number_field("limit", kit_format::max_data_bytes)});
        return;
    case read_result::cut_short:
    case read_result::read_failed:
        report_cut_short(job.reader.file.error, job.settings.output);
        return;
    case read_result::interrupted:
        // The run's closing line says so.
        return;
    }
}

outcome fail_kit(const kit_job& job, read_result why)
{
    say_stop(job, why);
    return outcome::kit_failed;
}

std::string file_name_for(kit_job& job, const std::string& sample_name)
{
    if (!job.settings.output.whole_names)
        return utf8_from_host_name(output_name(sample_name));
    // In a kit's own folder nothing of the kit is lost to naming: samples
    // whose names come out the same are numbered.
    return kit_folder_file_name(sample_name, job.settings.output.names_code_page, job.names_taken);
}

// A kit's folder is made only once it gets a file, so a kit that fails
// before its first sample leaves none.
bool ready_folder(kit_job& job)
{
    const output_settings& output = job.settings.output;
    if (job.folder_ready || output.directory.empty())
        return true;
    host_error error;
    switch (make_directories(output.directory, error)) {
    case directory_result::made:
        job.names_free = output.whole_names;
        break;
    case directory_result::ready:
        break;
    case directory_result::failed:
        report_failure(event_id::directory_not_made, output.directory, error, output);
        return false;
    }
    job.folder_ready = true;
    return true;
}

namespace {

// The stored name as the log carries it. Without kit folders it is read as
// the host reads a file name, so that the log, in the host's code page,
// holds the kit's own bytes; kit folders print it as UTF-8 on every host.
std::string logged_name(const kit_job& job, const std::string& stored_name)
{
    return job.settings.output.whole_names ? stored_name : utf8_from_host_name(stored_name);
}

// The note the listing names for the sample of this number; "-" past
// the samples it names.
std::string note_of(const kit_job& job, std::size_t sample)
{
    const std::vector<std::string>& notes = job.settings.note_fields;
    return sample < notes.size() ? notes[sample] : "-";
}

}  // namespace

void list_line(kit_job& job, const kit_entry& entry, const std::string& path)
{
    // Tabs part the fields, and no other line has one: `cut -s -f2` gives
    // the file names. Control bytes would break the columns, so they never
    // show as they are here.
    output_settings shown_safely = job.settings.output;
    shown_safely.on_terminal = true;
    const std::vector<std::string>& notes = job.settings.note_fields;
    const auto listed = static_cast<std::size_t>(job.outcome.listed_samples);
    const std::string note = note_of(job, listed);
    const event_field note_field{"note", notes.empty() ? "" : "\t" + note,
                                 notes.empty() ? "" : "\"note\":" + json_string(note)};
    emit(event_id::listed_sample,
         {name_field(entry.name, shown(logged_name(job, entry.name), shown_safely), job.settings.output.names_code_page),
          path_field("path", path, shown_safely), number_field("offset", entry.head_offset),
          number_field("data_offset", entry.data_offset), number_field("bytes", entry.data_bytes),
          text_field("seconds", seconds_text(entry.data_bytes)), note_field});
}

void count_listed(kit_job& job, const kit_entry& entry)
{
    ++job.outcome.listed_samples;
    job.outcome.listed_bytes += entry.data_bytes;
}

void sample_line(const kit_job& job, const kit_entry& entry, const std::string& path)
{
    const output_settings& output = job.settings.output;
    std::vector<event_field> fields{
        name_field(entry.name, shown(logged_name(job, entry.name), output), output.names_code_page),
        path_field("path", path, output), number_field("offset", entry.head_offset),
        number_field("data_offset", entry.data_offset), number_field("bytes", entry.data_bytes),
        // What a listing's line adds, so that a script needs no listing too.
        json_only("seconds", json_string(seconds_text(entry.data_bytes)))};
    if (!job.settings.note_fields.empty())
        fields.push_back(json_only("note", json_string(note_of(job, job.samples_seen))));
    emit(event_id::sample, std::move(fields));
}

sample_read read_sample(kit_job& job, sample_buffer& buffer, const kit_entry& entry)
{
    if (!allocate_sample_buffer(buffer, entry.data_bytes)) {
        emit(event_id::out_of_memory);
        return sample_read::out_of_memory;
    }
    switch (read_entry_data(job.reader, buffer.data(), entry.data_bytes)) {
    case read_result::ok:
        return sample_read::whole;
    case read_result::cut_short:
        return sample_read::cut_short;
    case read_result::not_a_kit:
    case read_result::too_many:
    case read_result::too_long:
    case read_result::read_failed:
    case read_result::interrupted:
        break;
    }
    return sample_read::failed;
}

outcome write_sample_file(kit_job& job, const std::string& name, sample_buffer& buffer)
{
    const output_settings& output = job.settings.output;
    switch (write_wav(output.directory, name, buffer, output)) {
    case publish_result::written:
        return outcome::done;
    case publish_result::exists:
        ++job.outcome.skipped_samples;
        return outcome::done;
    case publish_result::interrupted:
        return outcome::interrupted;
    case publish_result::not_written:
    case publish_result::fatal:
        break;
    }
    return outcome::fatal;
}

bool sink_wants(const kit_job& job, std::size_t sample)
{
    return job.settings.sink != nullptr && job.settings.sink->wants(sample);
}

void note_sample(kit_job& job, const kit_entry& entry, const std::string& name)
{
    if (job.settings.collect_samples)
        job.outcome.samples.push_back({entry.name, name, entry.data_bytes});
}

outcome hand_on(kit_job& job, const kit_entry& entry, const std::string& name, std::size_t sample,
                const unsigned char* data)
{
    note_sample(job, entry, name);
    if (sink_wants(job, sample))
        return job.settings.sink->take(sample, data, entry.data_bytes);
    return outcome::done;
}

std::vector<event_field> verdict_fields(const kit_verdict& verdict)
{
    std::vector<event_field> fields{json_only("intact", verdict.intact ? "true" : "false"),
                                    number_field("damages", verdict.damages)};
    // An unknown number is no number: null, where the count can't be trusted.
    if (verdict.missing_known)
        fields.push_back(number_field("missing", verdict.missing));
    else
        fields.push_back(json_only("missing", "null"));
    fields.push_back(json_only("read", verdict.read ? "true" : "false"));
    return fields;
}

void print_kit_end(const kit_job& job)
{
    switch (job.settings.action) {
    case kit_action::convert:
        emit(event_id::kit_converted);
        break;
    case kit_action::list:
        emit(event_id::kit_listed, {number_field("samples", job.outcome.listed_samples),
                                    number_field("bytes", job.outcome.listed_bytes),
                                    text_field("seconds", seconds_text(job.outcome.listed_bytes))});
        break;
    case kit_action::test:
        emit(event_id::verdict_intact, verdict_fields({}));
        break;
    }
}

}  // namespace zeverive
