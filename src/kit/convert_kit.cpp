// Converting and listing: the walk over a kit's entries from the reader,
// printing every step.
#include "kit/kit_walk.h"

#include "names/names.h"

#include <cstdio>

namespace zeverive {

outcome cut_short(const kit_walk& walk)
{
    report_cut_short(walk.reader.file.error, walk.settings.output);
    return outcome::kit_failed;
}

outcome too_long()
{
    say("- sample too long! (> %u bytes). skipping file.\n",
        static_cast<unsigned>(kit_format::max_data_bytes));
    return outcome::kit_failed;
}

std::string file_name_for(kit_walk& walk, const std::string& sample_name)
{
    if (!walk.settings.output.whole_names)
        return utf8_from_host_name(output_name(sample_name));
    // In a kit's own folder nothing of the kit is lost to naming: samples
    // whose names come out the same are numbered.
    return kit_folder_file_name(sample_name, walk.names_taken);
}

// A kit's folder is made only once it gets a file, so a kit that fails
// before its first sample leaves none.
bool ready_folder(kit_walk& walk)
{
    const output_settings& output = walk.settings.output;
    if (walk.folder_ready || output.directory.empty())
        return true;
    host_error error;
    if (make_directories(output.directory, error) != directory_result::ready) {
        report_failure("can't create directory '%s'!\a\n", output.directory, error, output);
        return false;
    }
    walk.folder_ready = true;
    return true;
}

// The stored name as the log carries it. Without kit folders it is read as
// the host reads a file name, so that the log, in the host's code page,
// holds the kit's own bytes; kit folders print it as UTF-8 on every host.
std::string logged_name(const kit_walk& walk, const std::string& stored_name)
{
    return walk.settings.output.whole_names ? stored_name : utf8_from_host_name(stored_name);
}

void list_line(kit_walk& walk, const kit_entry& entry, const std::string& path)
{
    // Tabs part the fields, and no other line has one: `cut -s -f2` gives
    // the file names. Control bytes would break the columns, so they never
    // show as they are here.
    output_settings shown_safely = walk.settings.output;
    shown_safely.on_terminal = true;
    const std::vector<std::string>& notes = walk.settings.note_fields;
    const auto listed = static_cast<std::size_t>(walk.outcome.listed_samples);
    const std::string note_field = notes.empty()            ? ""
                                   : listed < notes.size() ? "\t" + notes[listed]
                                                            : "\t-";
    say("%s\t%s\t%u\t%s%s\n", shown(logged_name(walk, entry.name), shown_safely).c_str(),
        shown(path, shown_safely).c_str(), static_cast<unsigned>(entry.data_bytes),
        seconds_text(entry.data_bytes).c_str(), note_field.c_str());
}

void count_listed(kit_walk& walk, const kit_entry& entry)
{
    ++walk.outcome.listed_samples;
    walk.outcome.listed_bytes += entry.data_bytes;
}

void sample_line(const kit_walk& walk, const kit_entry& entry, const std::string& path)
{
    const output_settings& output = walk.settings.output;
    say("-> sample '%s' ('%s'), len=%i bytes\n", shown(logged_name(walk, entry.name), output).c_str(),
        shown(path, output).c_str(), static_cast<int>(entry.data_bytes));
}

sample_read read_sample(kit_walk& walk, sample_buffer& buffer, const kit_entry& entry)
{
    if (!allocate_sample_buffer(buffer, entry.data_bytes)) {
        say("- out of memory!\a\n");
        return sample_read::out_of_memory;
    }
    switch (read_entry_data(walk.reader, buffer.data(), entry.data_bytes)) {
    case read_result::ok:
        return sample_read::whole;
    case read_result::cut_short:
        return sample_read::cut_short;
    case read_result::not_a_kit:
    case read_result::too_many:
    case read_result::too_long:
    case read_result::read_failed:
        return sample_read::failed;
    }
    return sample_read::failed;
}

outcome write_sample_file(kit_walk& walk, const std::string& name, sample_buffer& buffer)
{
    const output_settings& output = walk.settings.output;
    switch (write_wav(output.directory, name, buffer, kit_format::sample_rate_hz, output)) {
    case publish_result::written:
        return outcome::done;
    case publish_result::exists:
        ++walk.outcome.skipped_samples;
        return outcome::done;
    case publish_result::not_written:
    case publish_result::fatal:
        return outcome::fatal;
    case publish_result::interrupted:
        return outcome::interrupted;
    }
    return outcome::fatal;
}

bool sink_wants(const kit_walk& walk, std::size_t sample)
{
    return walk.settings.sink != nullptr && walk.settings.sink->wants(sample);
}

void note_sample(kit_walk& walk, const kit_entry& entry, const std::string& name)
{
    if (walk.settings.collect_samples)
        walk.outcome.samples.push_back({entry.name, name, entry.data_bytes});
}

outcome hand_on(kit_walk& walk, const kit_entry& entry, const std::string& name, std::size_t sample,
                const unsigned char* data)
{
    note_sample(walk, entry, name);
    if (sink_wants(walk, sample))
        return walk.settings.sink->take(sample, data, entry.data_bytes);
    return outcome::done;
}

namespace {

outcome list_sample(kit_walk& walk, const kit_entry& entry, const std::string& path)
{
    list_line(walk, entry, path);
    if (skip_entry_data(walk.reader) != read_result::ok)
        return cut_short(walk);
    count_listed(walk, entry);
    return outcome::done;
}

// A sample whose file is there already: its data is passed over, unless
// the SoundFont takes it.
outcome pass_existing(kit_walk& walk, const kit_entry& entry, const std::string& name,
                      std::size_t sample)
{
    ++walk.outcome.skipped_samples;
    if (!sink_wants(walk, sample)) {
        if (skip_entry_data(walk.reader) != read_result::ok)
            return cut_short(walk);
        note_sample(walk, entry, name);
        return outcome::done;
    }
    sample_buffer buffer;
    switch (read_sample(walk, buffer, entry)) {
    case sample_read::whole:
        break;
    case sample_read::out_of_memory:
        return outcome::fatal;
    case sample_read::cut_short:
    case sample_read::failed:
        return cut_short(walk);
    }
    return hand_on(walk, entry, name, sample, buffer.data());
}

outcome extract(kit_walk& walk, const kit_entry& entry, const std::string& name)
{
    const output_settings& output = walk.settings.output;
    const std::string path = join_path(output.directory, name);
    sample_line(walk, entry, path);
    if (!ready_folder(walk))
        return outcome::fatal;
    const std::size_t sample = walk.samples_seen++;
    if (path_exists(path)) {
        report_existing(path, output);
        return pass_existing(walk, entry, name, sample);
    }

    sample_buffer buffer;
    // A read error leaves no file: one made of what arrived would be
    // skipped by every later run as done.
    const sample_read read = read_sample(walk, buffer, entry);
    switch (read) {
    case sample_read::whole:
    case sample_read::cut_short:
        break;
    case sample_read::out_of_memory:
        return outcome::fatal;
    case sample_read::failed:
        return cut_short(walk);
    }
    const outcome written = write_sample_file(walk, name, buffer);
    if (written != outcome::done)
        return written;
    // A kit cut short still yields a file of the announced size, its
    // missing tail silence; then the kit ends.
    if (read == sample_read::cut_short)
        return cut_short(walk);
    return hand_on(walk, entry, name, sample, buffer.data());
}

outcome walk_entry(kit_walk& walk)
{
    kit_entry entry;
    switch (next_entry(walk.reader, entry)) {
    case read_result::ok:
        break;
    case read_result::too_long:
        return too_long();
    case read_result::not_a_kit:
    case read_result::too_many:
    case read_result::cut_short:
    case read_result::read_failed:
        return cut_short(walk);
    }
    if (entry.length <= 0) {
        say("o empty...\n");
        return outcome::done;
    }
    const std::string name = file_name_for(walk, entry.name);
    switch (walk.settings.action) {
    case kit_action::convert:
        return extract(walk, entry, name);
    case kit_action::list:
    case kit_action::test:
        return list_sample(walk, entry, join_path(walk.settings.output.directory, name));
    }
    return outcome::fatal;
}

outcome walk_kit(kit_walk& walk)
{
    const outcome head = walk_kit_head(walk);
    if (head != outcome::done)
        return head;
    switch (start_entries(walk.reader)) {
    case read_result::ok:
        break;
    case read_result::too_many:
        say("- too many samples! file must be corrupt!\n");
        return outcome::kit_failed;
    case read_result::not_a_kit:
    case read_result::too_long:
    case read_result::cut_short:
    case read_result::read_failed:
        return cut_short(walk);
    }
    while (walk.reader.entries_left > 0) {
        if (interrupt_requested())
            return outcome::interrupted;
        const outcome entry = walk_entry(walk);
        if (entry != outcome::done)
            return entry;
    }
    return outcome::done;
}

}  // namespace

outcome walk_kit_head(kit_walk& walk)
{
    switch (read_kit_head(walk.reader)) {
    case read_result::ok:
        break;
    case read_result::not_a_kit:
        say("not a .drumkit file!\a\n");
        return outcome::kit_failed;
    case read_result::too_many:
    case read_result::too_long:
    case read_result::cut_short:
    case read_result::read_failed:
        return cut_short(walk);
    }
    say("+ %i samples\n", static_cast<int>(walk.reader.sample_count));
    return outcome::done;
}

void print_kit_end(const kit_walk& walk)
{
    switch (walk.settings.action) {
    case kit_action::convert:
        say("+ kit completely converted.\n");
        break;
    case kit_action::list:
        say("+ total: %i samples, %lld bytes, %s seconds\n", static_cast<int>(walk.outcome.listed_samples),
            static_cast<long long>(walk.outcome.listed_bytes), seconds_text(walk.outcome.listed_bytes).c_str());
        break;
    case kit_action::test:
        say("+ kit is intact.\n");
        break;
    }
}

std::string seconds_text(std::int64_t data_bytes)
{
    // Rounded to the nearest millisecond in integers: no locale can make the
    // decimal point a comma.
    constexpr std::int64_t bytes_per_second = kit_format::bytes_per_value * kit_format::sample_rate_hz;
    const std::int64_t milliseconds = (data_bytes * 1000 + bytes_per_second / 2) / bytes_per_second;
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%03lld", static_cast<long long>(milliseconds / 1000),
                  static_cast<long long>(milliseconds % 1000));
    return text;
}

std::string kit_folder_file_name(const std::string& stored_name, std::set<std::string>& taken)
{
    return unique_name(whole_output_name(stored_name), taken);
}

kit_outcome convert_kit(const std::string& path, const kit_settings& settings)
{
    const read_pattern pattern = settings.action == kit_action::list ? read_pattern::heads_only
                                                                     : read_pattern::whole_kit;
    kit_reader reader;
    if (open_kit(path, pattern, reader) != open_result::opened) {
        say("- can't open file '%s'!\n", shown(path, settings.output).c_str());
        report_reason(reader.file.error, settings.output);
        return {};
    }
    say("--> kit '%s' opened\n", shown(path, settings.output).c_str());
    kit_walk walk{reader, settings, {}, {}, 0, false};
    if (settings.action == kit_action::test) {
        walk.outcome.result = test_entries(walk);
    } else if (settings.recover) {
        walk.outcome.result = recover_entries(walk);
    } else {
        walk.outcome.result = walk_kit(walk);
        if (walk.outcome.result == outcome::done)
            print_kit_end(walk);
    }
    close_kit(reader);
    return walk.outcome;
}

}  // namespace zeverive
