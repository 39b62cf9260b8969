// What testing and recovering share: the model's view of the kit through
// the tool's reader, and the lines that say where the kit's head stands.
#include "kit/kit_job.h"

namespace zeverive {

explain_source explain_source_of(kit_reader& reader)
{
    explain_source source;
    source.size_bytes = reader.file.size_bytes;
    source.read = [&reader](std::int64_t offset, unsigned char* out, std::size_t bytes) -> std::size_t {
        // The model asks only for bytes the file holds: fewer is an error.
        return read_kit_bytes(reader, offset, out, bytes) == read_result::ok ? bytes : 0;
    };
    source.stop_requested = [] { return interrupt_requested(); };
    return source;
}

kit_entry entry_of(const path_step& step)
{
    kit_entry entry;
    entry.name = step.name;
    entry.length = step.length;
    entry.data_bytes = step.data_bytes;
    entry.head_offset = step.offset;
    entry.data_offset = step.data_offset;
    return entry;
}

outcome say_kit_start(kit_job& job, const kit_start& start)
{
    switch (start.kind) {
    case kit_start_kind::at_start:
    case kit_start_kind::found_inside:
        if (start.kind == kit_start_kind::found_inside)
            emit(event_id::kit_head_found, {number_field("offset", start.head_offset)});
        job.reader.sample_count = start.stored_count;
        say_sample_count(job.reader);
        return outcome::done;
    case kit_start_kind::damaged_magic:
        return outcome::done;
    case kit_start_kind::not_a_kit:
        return fail_kit(job, read_result::not_a_kit);
    case kit_start_kind::cut_short:
        return fail_kit(job, read_result::cut_short);
    case kit_start_kind::read_failed:
        return fail_kit(job, read_result::read_failed);
    case kit_start_kind::stopped:
        return outcome::interrupted;
    }
    return outcome::kit_failed;
}

}  // namespace zeverive
