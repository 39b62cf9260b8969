// Recovering (-r): a conversion or a listing that goes on past damage and
// past the count, writing only entries that the chain shows to be whole
// and whose data was read without error. On an intact kit it prints and
// writes what a conversion does.
#include "kit/kit_job.h"
#include "kit/recovery.h"
#include "names/names.h"

namespace zeverive {

namespace {

struct kit_recovery {
    kit_job& walk;
    recovery_walk chain;
    bool needed = false;  // damage met, or entries past the count
};

void say_damage(const walk_step& step)
{
    say("o damage at byte %lld: looking for the next entry\n", static_cast<long long>(step.damage_offset));
    if (step.found_offset >= 0)
        say("+ next entry found at byte %lld (%lld bytes passed over)\n", static_cast<long long>(step.found_offset),
            static_cast<long long>(step.found_offset - step.damage_offset));
    else
        say("- no further entry found\n");
}

void say_cut(const walk_step& step)
{
    if (step.kind == step_kind::cut_entry)
        say("o the file ends inside this sample: the rest is silence\n");
}

void say_abandoned(kit_job& walk, const walk_step& step)
{
    say("- read error inside the sample at byte %lld: sample abandoned\n",
        static_cast<long long>(step.entry.head_offset));
    report_reason(walk.reader.file.error, walk.settings.output);
    walk.reader.file.error = {};
}

// A sample's data read, or passed over when nothing needs it: a listing,
// or a file that is there already and no SoundFont to take the data, as a
// conversion passes it over. false: a read error abandoned the sample
// (reported).
bool take_data(kit_recovery& recovery, const walk_step& step, bool wanted, sample_buffer& buffer,
               outcome& result)
{
    kit_job& walk = recovery.walk;
    if (!wanted)
        return skip_entry_data(walk.reader) == read_result::ok || step.kind == step_kind::cut_entry;
    switch (read_sample(walk, buffer, step.entry)) {
    case sample_read::whole:
        return true;
    case sample_read::cut_short:
        if (step.kind == step_kind::cut_entry)
            return true;
        break;  // the file got shorter under the run: a read error
    case sample_read::out_of_memory:
        result = outcome::fatal;
        return false;
    case sample_read::failed:
        break;
    }
    say_abandoned(walk, step);
    return false;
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

outcome write_recovered(kit_recovery& recovery, const walk_step& step, const recovered_file& file,
                        sample_buffer& buffer)
{
    kit_job& walk = recovery.walk;
    ++walk.outcome.recovered_samples;
    if (walk.settings.action == kit_action::list) {
        list_line(walk, step.entry, file.path);
        count_listed(walk, step.entry);
        say_cut(step);
        return outcome::done;
    }
    sample_line(walk, step.entry, file.path);
    if (!ready_folder(walk))
        return outcome::fatal;
    const std::size_t sample = walk.samples_seen++;
    if (file.there) {
        report_existing(file.path, walk.settings.output);
        ++walk.outcome.skipped_samples;
        if (!sink_wants(walk, sample)) {
            note_sample(walk, step.entry, file.name);
            say_cut(step);
            return outcome::done;
        }
    } else {
        const outcome written = write_sample_file(walk, file.name, buffer);
        if (written != outcome::done)
            return written;
    }
    say_cut(step);
    return hand_on(walk, step.entry, file.name, sample, buffer.data());
}

// An entry with data: written when it is whole and leads on. Whether it
// leads on is asked first: the look ahead then reads what the kit's buffer
// holds anyway, and an entry passed over is not read at all.
outcome recover_sample(kit_recovery& recovery, const walk_step& step)
{
    kit_job& walk = recovery.walk;
    if (step.kind != step_kind::cut_entry) {
        if (!entry_chains(recovery.chain, step.entry, step.counted))
            return outcome::done;  // the damage is the next step
        if (!return_to_data(recovery.chain, step.entry)) {
            say_abandoned(walk, step);
            recovery.needed = true;
            return outcome::done;
        }
    }
    const recovered_file file = name_sample(walk, step.entry);
    const bool wanted = walk.settings.action == kit_action::convert &&
                        (!file.there || sink_wants(walk, walk.samples_seen));
    sample_buffer buffer;
    outcome result = outcome::done;
    const bool read = take_data(recovery, step, wanted, buffer, result);
    if (result != outcome::done)
        return result;
    if (!read) {
        give_back_name(walk, file);
        recovery.needed = true;
        return outcome::done;
    }
    if (!step.counted || step.kind == step_kind::cut_entry)
        recovery.needed = true;
    return write_recovered(recovery, step, file, buffer);
}

outcome recover_steps(kit_recovery& recovery)
{
    for (;;) {
        if (interrupt_requested())
            return outcome::interrupted;
        const walk_step step = next_step(recovery.chain);
        switch (step.kind) {
        case step_kind::entry:
        case step_kind::cut_entry: {
            const outcome recovered = recover_sample(recovery, step);
            if (recovered != outcome::done)
                return recovered;
            break;
        }
        case step_kind::empty:
            say("o empty...\n");
            if (!step.counted)
                recovery.needed = true;
            break;
        case step_kind::damage:
            say_damage(step);
            recovery.needed = true;
            break;
        case step_kind::joined_kit:
            say("o another kit's head at byte %lld: its entries follow\n",
                static_cast<long long>(step.damage_offset));
            recovery.needed = true;
            break;
        case step_kind::trailing:
            // Bytes where counted entries should stand: damage that no
            // entry after it survived.
            if (step.counted && !step.zeros_only) {
                say_damage(step);
                recovery.needed = true;
            }
            break;
        case step_kind::read_failed:
            report_cut_short(recovery.walk.reader.file.error, recovery.walk.settings.output);
            recovery.needed = true;
            return outcome::done;
        case step_kind::end:
            if (recovery.chain.counted_left > 0)
                recovery.needed = true;  // fewer entries than counted
            return outcome::done;
        }
    }
}

}  // namespace

outcome recover_entries(kit_job& walk)
{
    kit_recovery recovery{walk, recovery_walk{walk.reader}};
    const read_result head = read_kit_head(walk.reader);
    switch (head) {
    case read_result::ok:
        say_sample_count(walk.reader);
        if (walk.reader.sample_count > kit_format::max_sample_count) {
            say_stop(walk, read_result::too_many);
            say("o the count is passed over: the entries decide\n");
            recovery.needed = true;
        }
        break;
    case read_result::not_a_kit:
        break;
    case read_result::too_many:
    case read_result::too_long:
    case read_result::cut_short:
    case read_result::read_failed:
        return fail_kit(walk, read_result::cut_short);
    }
    switch (start_recovery(recovery.chain, head)) {
    case recovery_start::entries:
        break;
    case recovery_start::not_a_kit:
        return fail_kit(walk, read_result::not_a_kit);
    case recovery_start::read_failed:
        return fail_kit(walk, read_result::read_failed);
    }
    const outcome walked = recover_steps(recovery);
    if (walked != outcome::done)
        return walked;
    walk.outcome.recovered = recovery.needed;
    if (!recovery.needed) {
        print_kit_end(walk);
        return outcome::done;
    }
    if (walk.settings.action == kit_action::list)
        print_kit_end(walk);
    say("o recovered %i of an unknown number of samples\n", static_cast<int>(walk.outcome.recovered_samples));
    return outcome::done;
}

}  // namespace zeverive
