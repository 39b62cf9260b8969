// Testing (-t): every byte of the kit read, nothing written, and the kit
// called intact or damaged by the one path through it that recovering
// takes too (explain.h): intact exactly when the path is the conversion's
// own reading and a conversion loses nothing; else every damage the path
// found, in order.
#include "kit/kit_job.h"

#include <algorithm>
#include <vector>

namespace zeverive {

namespace {

constexpr std::size_t test_block_bytes = 64 * 1024;

struct kit_test {
    kit_job& walk;
    std::vector<unsigned char> block = std::vector<unsigned char>(test_block_bytes);
    bool damaged = false;
    std::int64_t damages = 0;  // damage lines said
    std::int64_t counted_found = 0;
    std::int64_t counted = 0;  // the entries the count announces, when it can be trusted
    std::int32_t more_entries = 0;  // entries after the counted ones
    std::int64_t counted_end = 0;   // where the last counted entry ends
    bool past_count_noted = false;
};

// Bytes after the count's entries: said once, where the first of them is met.
void note_past_count(kit_test& test)
{
    if (test.past_count_noted)
        return;
    test.past_count_noted = true;
    emit(event_id::bytes_after_count, {number_field("offset", test.counted_end),
                                       number_field("bytes", test.walk.reader.file.size_bytes - test.counted_end)});
}

// The entry's data, every byte the file holds of it, a block at a time.
bool read_through_data(kit_test& test, const path_step& step)
{
    const std::int64_t end = std::min(step.data_offset + std::int64_t{step.data_bytes}, test.walk.reader.file.size_bytes);
    for (std::int64_t at = step.data_offset; at < end;) {
        const auto bytes = static_cast<std::size_t>(std::min<std::int64_t>(end - at, static_cast<std::int64_t>(test.block.size())));
        if (read_kit_bytes(test.walk.reader, at, test.block.data(), bytes) != read_result::ok)
            return false;
        at += static_cast<std::int64_t>(bytes);
    }
    return true;
}

void say_damage(kit_test& test, const path_step& step)
{
    emit(event_id::damage, {number_field("offset", step.offset), number_field("bytes", step.next_offset - step.offset),
                            number_field("next_offset", step.next_offset)});
    ++test.damages;
    test.damaged = true;
}

// Walks the path; false: a read error or an interruption ended it (said).
outcome test_steps(kit_test& test, explaining& path)
{
    for (;;) {
        if (interrupt_requested())
            return outcome::interrupted;
        const path_step step = next_path_step(path);
        if (step.counted)
            ++test.counted_found;
        // Past the count an entry without data yields nothing: bytes that
        // trail the kit read so as often as not.
        const bool entry = step.kind == path_kind::sample || step.kind == path_kind::cut_sample;
        if (entry && !step.counted)
            ++test.more_entries;
        if (step.counted)
            test.counted_end = step.kind == path_kind::empty ? step.data_offset : step.data_offset + step.data_bytes;
        const bool past_count = (entry && !step.counted) || step.kind == path_kind::joined_kit ||
                                step.kind == path_kind::trailing;
        if (past_count && test.counted_found >= test.counted)
            note_past_count(test);
        switch (step.kind) {
        case path_kind::sample:
        case path_kind::cut_sample:
            if (!read_through_data(test, step))
                return fail_kit(test.walk, read_result::read_failed);
            ++test.walk.outcome.tested_samples;
            test.walk.outcome.tested_bytes += step.data_bytes;
            if (step.kind == path_kind::cut_sample) {
                emit(event_id::sample_cut, {number_field("offset", step.offset)});
                ++test.damages;
                test.damaged = true;
            }
            break;
        case path_kind::empty:
            break;
        case path_kind::damage:
            say_damage(test, step);
            break;
        case path_kind::joined_kit:
            emit(event_id::joined_kit, {number_field("offset", step.offset)});
            test.damaged = true;
            break;
        case path_kind::trailing:
            // Where counted entries should stand, damage no entry after
            // it survived; after them, bytes only noted.
            if (test.counted_found < test.counted) {
                emit(event_id::damage_to_end, {number_field("offset", step.offset),
                                               number_field("bytes", test.walk.reader.file.size_bytes - step.offset)});
                ++test.damages;
                test.damaged = true;
            }
            break;
        case path_kind::read_failed:
            return fail_kit(test.walk, read_result::read_failed);
        case path_kind::stopped:
            return outcome::interrupted;
        case path_kind::end:
            return outcome::done;
        }
    }
}

}  // namespace

outcome test_entries(kit_job& walk)
{
    const explain_source source = explain_source_of(walk.reader);
    const kit_start start = find_kit_start(source);
    const outcome head = say_kit_start(walk, start);
    if (head != outcome::done)
        return head;
    if (start.kind != kit_start_kind::damaged_magic && !start.count_trusted)
        return fail_kit(walk, read_result::too_many);
    kit_test test{walk};
    test.damaged = start.kind != kit_start_kind::at_start;
    if (start.kind == kit_start_kind::found_inside) {
        emit(event_id::bytes_before_head, {number_field("offset", 0), number_field("bytes", start.head_offset),
                                           number_field("next_offset", start.head_offset)});
        ++test.damages;
    }
    test.counted = start.count_trusted ? std::max<std::int64_t>(0, kit_format::counted_entries(start.stored_count)) : 0;
    test.counted_end = start.first_entry;
    explaining_ptr path = begin_explaining(source, start);
    const outcome tested = test_steps(test, *path);
    if (tested != outcome::done)
        return tested;
    if (test.more_entries > 0) {
        emit(event_id::more_entries, {number_field("count", test.more_entries)});
        test.damaged = true;
    }
    kit_verdict verdict;
    if (start.count_trusted) {
        if (test.counted_found < test.counted) {
            verdict.missing = test.counted - test.counted_found;
            emit(event_id::entries_missing,
                 {number_field("missing", verdict.missing), number_field("count", test.counted)});
            test.damaged = true;
        }
    } else {
        verdict.missing_known = false;
        emit(event_id::entries_missing_unknown, {json_only("missing", "null")});
    }
    if (test.damaged) {
        verdict.intact = false;
        verdict.damages = test.damages;
        walk.verdict = verdict;
        walk.verdict_given = true;
        walk.outcome.damaged = true;
        emit(event_id::verdict_damaged, verdict_fields(verdict));
        return outcome::kit_failed;
    }
    walk.verdict = verdict;
    walk.verdict_given = true;
    print_kit_end(walk);
    return outcome::done;
}

}  // namespace zeverive
