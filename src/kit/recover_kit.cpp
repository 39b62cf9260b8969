// Recovering (-r): a conversion or a listing of the entries the model's one
// path through the kit gives (explain.h), past damage and past the count.
// A sample whose end meets damage is written but named unchecked; a sample
// whose data can't be read whole is abandoned. On a kit the path reads as a
// conversion does, it prints and writes what a conversion does.
#include "kit/kit_job.h"
#include "names/names.h"
#include "report/events.h"

#include <algorithm>
#include <cstring>

namespace zeverive {

namespace {

struct kit_recovery {
    kit_job& walk;
    bool needed = false;  // damage met, entries past the count, or fewer than counted
    std::int64_t counted_found = 0;
    std::int64_t counted = 0;  // the entries the count announces, when it can be trusted
};

void say_damage(const path_step& step)
{
    emit(event_id::damage_passed, {number_field("offset", step.offset), number_field("bytes", step.next_offset - step.offset),
                                   number_field("next_offset", step.next_offset)});
}

void say_abandoned(kit_job& walk, const kit_entry& entry)
{
    emit(event_id::sample_abandoned, {number_field("offset", entry.head_offset)});
    report_reason(walk.reader.file.error, walk.settings.output);
    walk.reader.file.error = {};
}

enum class data_read { whole, failed, out_of_memory };

// The sample's data at its offset; a sample the end of the file cuts is
// padded with silence, as a conversion pads it.
data_read read_data(kit_job& walk, const path_step& step, sample_buffer& buffer)
{
    if (!allocate_sample_buffer(buffer, step.data_bytes)) {
        emit(event_id::out_of_memory);
        return data_read::out_of_memory;
    }
    const std::int64_t there = std::clamp<std::int64_t>(walk.reader.file.size_bytes - step.data_offset, 0,
                                                        step.data_bytes);
    const auto held = static_cast<std::size_t>(there);
    if (held > 0 && read_kit_bytes(walk.reader, step.data_offset, buffer.data(), held) != read_result::ok)
        return data_read::failed;
    std::memset(buffer.data() + held, 0, step.data_bytes - held);
    return data_read::whole;
}

// Where an entry's sample goes, named before its data is read so that a
// file already there spares the reading.
struct recovered_file {
    std::string name;
    std::string path;
    bool there = false;
};

recovered_file name_sample(kit_job& walk, const kit_entry& entry)
{
    recovered_file file;
    file.name = file_name_for(walk, entry.name);
    file.path = join_path(walk.settings.output.directory, file.name);
    file.there = walk.settings.action == kit_action::convert && path_exists(file.path);
    return file;
}

// An entry abandoned gives its name back: it names no file.
void give_back_name(kit_job& walk, const recovered_file& file)
{
    if (walk.settings.output.whole_names)
        walk.names_taken.erase(fold_case(file.name));
}

// The lines after a sample's own: the end of the file inside it, or damage
// right after it, so that its data may have gained or lost bytes.
void say_not_whole(kit_recovery& recovery, const path_step& step, const recovered_file& file)
{
    if (step.kind == path_kind::cut_sample)
        emit(event_id::sample_padded, {number_field("offset", step.offset)});
    if (step.unchecked_at < 0)
        return;
    emit(event_id::sample_unchecked, {path_field("file", file.name, recovery.walk.settings.output),
                                      number_field("offset", step.unchecked_at)});
    ++recovery.walk.outcome.unchecked_samples;
}

outcome write_recovered(kit_recovery& recovery, const path_step& step, const recovered_file& file,
                        sample_buffer& buffer)
{
    kit_job& walk = recovery.walk;
    const kit_entry entry = entry_of(step);
    ++walk.outcome.recovered_samples;
    if (walk.settings.action == kit_action::list) {
        list_line(walk, entry, file.path);
        count_listed(walk, entry);
        say_not_whole(recovery, step, file);
        return outcome::done;
    }
    sample_line(walk, entry, file.path);
    if (!ready_folder(walk))
        return outcome::fatal;
    const std::size_t sample = walk.samples_seen++;
    if (file.there) {
        report_existing(file.path, walk.settings.output);
        ++walk.outcome.skipped_samples;
        if (!sink_wants(walk, sample)) {
            note_sample(walk, entry, file.name);
            say_not_whole(recovery, step, file);
            return outcome::done;
        }
    } else {
        const outcome written = write_sample_file(walk, file.name, buffer);
        if (written != outcome::done)
            return written;
    }
    say_not_whole(recovery, step, file);
    return hand_on(walk, entry, file.name, sample, buffer.data());
}

outcome recover_sample(kit_recovery& recovery, const path_step& step)
{
    kit_job& walk = recovery.walk;
    const kit_entry entry = entry_of(step);
    const recovered_file file = name_sample(walk, entry);
    const bool wanted = walk.settings.action == kit_action::convert &&
                        (!file.there || sink_wants(walk, walk.samples_seen));
    sample_buffer buffer;
    if (wanted) {
        switch (read_data(walk, step, buffer)) {
        case data_read::whole:
            break;
        case data_read::out_of_memory:
            return outcome::fatal;
        case data_read::failed:
            say_abandoned(walk, entry);
            give_back_name(walk, file);
            recovery.needed = true;
            return outcome::done;
        }
    }
    if (!step.counted || step.kind == path_kind::cut_sample || step.unchecked_at >= 0)
        recovery.needed = true;
    return write_recovered(recovery, step, file, buffer);
}

outcome recover_steps(kit_recovery& recovery, explaining& path)
{
    for (;;) {
        if (interrupt_requested())
            return outcome::interrupted;
        const path_step step = next_path_step(path);
        if (step.counted)
            ++recovery.counted_found;
        switch (step.kind) {
        case path_kind::sample:
        case path_kind::cut_sample: {
            const outcome recovered = recover_sample(recovery, step);
            if (recovered != outcome::done)
                return recovered;
            break;
        }
        case path_kind::empty:
            // Past the count an entry without data yields nothing: bytes
            // that trail the kit read so as often as not.
            if (step.counted)
                emit(event_id::empty_entry, {number_field("offset", step.offset)});
            break;
        case path_kind::damage:
            say_damage(step);
            recovery.needed = true;
            break;
        case path_kind::joined_kit:
            emit(event_id::joined_kit, {number_field("offset", step.offset)});
            recovery.needed = true;
            break;
        case path_kind::trailing:
            // Bytes that trail the count's entries hold nothing a
            // conversion reads; where counted entries should stand, they
            // are damage no entry survived.
            if (recovery.counted_found < recovery.counted) {
                emit(event_id::damage_without_entry,
                     {number_field("offset", step.offset),
                      number_field("bytes", recovery.walk.reader.file.size_bytes - step.offset)});
                recovery.needed = true;
            }
            break;
        case path_kind::read_failed:
            report_cut_short(recovery.walk.reader.file.error, recovery.walk.settings.output);
            recovery.needed = true;
            return outcome::done;
        case path_kind::stopped:
            return outcome::interrupted;
        case path_kind::end:
            return outcome::done;
        }
    }
}

}  // namespace

outcome recover_entries(kit_job& walk)
{
    kit_recovery recovery{walk};
    const explain_source source = explain_source_of(walk.reader);
    const kit_start start = find_kit_start(source);
    const outcome head = say_kit_start(walk, start);
    if (head != outcome::done)
        return head;
    if (start.kind != kit_start_kind::at_start)
        recovery.needed = true;
    if (start.kind != kit_start_kind::damaged_magic && !start.count_trusted) {
        say_stop(walk, read_result::too_many);
        emit(event_id::count_passed_over);
        recovery.needed = true;
    }
    recovery.counted =
        start.count_trusted ? std::max<std::int64_t>(0, kit_format::counted_entries(start.stored_count)) : 0;
    explaining_ptr path = begin_explaining(source, start);
    const outcome walked = recover_steps(recovery, *path);
    if (walked != outcome::done)
        return walked;
    if (recovery.counted_found < recovery.counted)
        recovery.needed = true;  // fewer entries than counted
    walk.outcome.recovered = recovery.needed;
    if (!recovery.needed) {
        print_kit_end(walk);
        return outcome::done;
    }
    if (walk.settings.action == kit_action::list)
        print_kit_end(walk);
    emit(event_id::kit_recovered, {number_field("samples", walk.outcome.recovered_samples)});
    return outcome::done;
}

}  // namespace zeverive
