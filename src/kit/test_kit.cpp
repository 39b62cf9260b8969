// Testing (-t): every byte of the kit read, nothing written, and the kit
// called intact or damaged by the rules a recovery goes by, so that what
// -t calls intact, -r converts as a conversion does.
#include "kit/kit_job.h"
#include "kit/recovery.h"

#include <vector>

namespace zeverive {

namespace {

constexpr std::size_t test_block_bytes = 64 * 1024;

struct kit_test {
    kit_job& walk;
    recovery_walk chain;
    std::vector<unsigned char> block = std::vector<unsigned char>(test_block_bytes);
    std::int64_t counted_end = 0;   // where the last counted entry ends
    bool past_count_noted = false;
    std::int32_t more_entries = 0;  // whole entries after the counted ones
};

// The entry's data, every byte of it, read a block at a time.
read_result read_through_data(kit_test& test, std::uint32_t data_bytes)
{
    std::uint32_t left_bytes = data_bytes;
    while (left_bytes > 0) {
        const auto bytes = static_cast<std::uint32_t>(std::min<std::size_t>(left_bytes, test.block.size()));
        const read_result read = read_entry_data(test.walk.reader, test.block.data(), bytes);
        if (read != read_result::ok)
            return read;
        left_bytes -= bytes;
    }
    return read_result::ok;
}

void note_past_count(kit_test& test)
{
    if (test.past_count_noted)
        return;
    test.past_count_noted = true;
    say("o %lld bytes after the last counted entry\n",
        static_cast<long long>(test.walk.reader.file.size_bytes - test.counted_end));
}

// Damage among the counted entries: the line a conversion prints there,
// or, where a conversion would go on with the wrong bytes, where it lies.
outcome counted_damage(kit_test& test, const walk_step& step)
{
    switch (step.reason) {
    case read_result::too_long:
        return fail_kit(test.walk, read_result::too_long);
    case read_result::cut_short:
        // A length too large for the file is a cut to a conversion, even
        // when an entry stands inside the data.
        return fail_kit(test.walk, read_result::cut_short);
    case read_result::ok:
    case read_result::not_a_kit:
    case read_result::too_many:
    case read_result::read_failed:
        break;
    }
    say("- damage at byte %lld: no whole entry stands there!\n", static_cast<long long>(step.damage_offset));
    if (step.found_offset >= 0)
        say("o next entry at byte %lld; -r recovers from there\n", static_cast<long long>(step.found_offset));
    return outcome::kit_failed;
}

// An entry with data: read through, then whether it leads on.
outcome test_sample(kit_test& test, const walk_step& step)
{
    const read_result read = read_through_data(test, step.entry.data_bytes);
    if (read == read_result::read_failed || (read == read_result::cut_short && step.counted))
        return fail_kit(test.walk, read);
    if (step.kind == step_kind::entry && !entry_chains(test.chain, step.entry, step.counted))
        return outcome::done;  // the damage is the next step
    ++test.walk.outcome.tested_samples;
    test.walk.outcome.tested_bytes += step.entry.data_bytes;
    if (!step.counted)
        ++test.more_entries;
    return outcome::done;
}

// Walks the entries; done when nothing a conversion would meet is wrong.
outcome test_steps(kit_test& test)
{
    for (;;) {
        if (interrupt_requested())
            return outcome::interrupted;
        const walk_step step = next_step(test.chain);
        if (!step.counted && step.kind != step_kind::end)
            note_past_count(test);
        switch (step.kind) {
        case step_kind::entry:
        case step_kind::cut_entry: {
            const outcome tested = test_sample(test, step);
            if (tested != outcome::done)
                return tested;
            break;
        }
        case step_kind::empty:
            if (!step.counted)
                ++test.more_entries;
            break;
        case step_kind::damage:
            if (step.counted)
                return counted_damage(test, step);
            break;
        case step_kind::joined_kit:
            if (step.counted)
                return counted_damage(test, step);
            break;
        case step_kind::trailing:
            break;
        case step_kind::read_failed:
            return fail_kit(test.walk, read_result::read_failed);
        case step_kind::end:
            // Fewer entries than counted: a conversion runs out of kit.
            if (test.chain.counted_left > 0)
                return fail_kit(test.walk, read_result::cut_short);
            return outcome::done;
        }
        if (step.counted)
            test.counted_end = test.chain.next_head;
    }
}

outcome test_head(kit_job& walk)
{
    const read_result head = read_kit_head(walk.reader);
    if (head != read_result::ok)
        return fail_kit(walk, head);
    say_sample_count(walk.reader);
    if (walk.reader.sample_count > kit_format::max_sample_count)
        return fail_kit(walk, read_result::too_many);
    return outcome::done;
}

}  // namespace

outcome test_entries(kit_job& walk)
{
    const outcome head = test_head(walk);
    if (head != outcome::done)
        return head;
    kit_test test{walk, recovery_walk{walk.reader}};
    if (start_recovery(test.chain, read_result::ok) != recovery_start::entries)
        return fail_kit(walk, read_result::read_failed);
    test.counted_end = test.chain.next_head;
    const outcome tested = test_steps(test);
    if (tested != outcome::done)
        return tested;
    if (test.more_entries > 0) {
        say("o %i more entries after the counted ones; -r recovers them\n", static_cast<int>(test.more_entries));
        say("- kit is damaged!\n");
        return outcome::kit_failed;
    }
    print_kit_end(walk);
    return outcome::done;
}

}  // namespace zeverive
