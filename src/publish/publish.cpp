/*
 * Takes an output file from a name to a finished file in three steps: begin, write, end.
 * begin_file, write_part and end_file are for a caller that drives the steps itself, with
 * drop_file to give up midway; publish_file and publish_to_free_name run them around a callback
 * that supplies the contents. The platform layer holds the bytes under a temporary name until
 * finish_output, so a failed or interrupted run leaves nothing under the real name. A taken name
 * is reported and the standing file kept, while host failures are reported and come back as fatal.
 */
#include "publish/publish.h"

#include "report/events.h"

namespace zeverive {

namespace {

publish_result report_fatal(event_id failure, const std::string& path, const host_error& error,
                            const output_settings& settings)
{
    report_failure(failure, path, error, settings);
    return publish_result::fatal;
}

// Every way of creating and finishing a file refuses a name that is taken,
// so a name the caller has just found free needs no second look.
publish_result begin_free_name(const std::string& directory, const std::string& name,
                               output_file& file, const output_settings& settings)
{
    const std::string path = join_path(directory, name);
    switch (create_output_file(directory, name, file)) {
    case create_result::created:
        // Here written means only that the file is open and ready for its bytes; the name itself
        // is claimed in end_file.
        return publish_result::written;
    case create_result::exists:
        report_existing(path, settings);
        return publish_result::exists;
    case create_result::failed:
        break;
    }
    return report_fatal(event_id::file_not_made, path, file.error, settings);
}

}  // namespace

publish_result begin_file(const std::string& directory, const std::string& name,
                          output_file& file, const output_settings& settings)
{
    const std::string path = join_path(directory, name);
    // This early look saves writing a whole file for a taken name; a name taken later is still
    // caught by finish_output.
    if (path_exists(path)) {
        report_existing(path, settings);
        return publish_result::exists;
    }
    return begin_free_name(directory, name, file, settings);
}

publish_result write_part(output_file& file, const void* data, std::size_t bytes,
                          const output_settings& settings)
{
    if (write_output(file, data, bytes))
        return publish_result::written;
    // Copied before the clean-up, so the report doesn't depend on what abandon_output leaves in
    // the file.
    const host_error error = file.error;
    abandon_output(file);
    return report_fatal(event_id::file_not_written, file.name, error, settings);
}

publish_result end_file(output_file& file, const output_settings& settings)
{
    // The last point at which a stop request counts: one that arrives after this check lets the
    // file be finished.
    if (interrupt_requested()) {
        abandon_output(file);
        return publish_result::interrupted;
    }
    // finish_output closes the file whatever its result, so no case below abandons it.
    switch (finish_output(file)) {
    case finish_result::finished:
        return publish_result::written;
    case finish_result::exists:
        // The name appeared while we wrote; what stands there wins.
        report_existing(file.name, settings);
        return publish_result::exists;
    case finish_result::name_refused:
        return report_fatal(event_id::file_not_made, file.name, file.error, settings);
    case finish_result::failed:
        break;
    }
    return report_fatal(event_id::file_not_written, file.name, file.error, settings);
}

void drop_file(output_file& file)
{
    abandon_output(file);
}

namespace {

publish_result publish_begun(publish_result begun, output_file& file,
                             const std::function<parts_result(output_file&)>& write_parts,
                             const output_settings& settings)
{
    if (begun != publish_result::written)
        return begun;
    switch (write_parts(file)) {
    case parts_result::written:
        break;
    // The callback leaves the file open and its error in place; dropping and reporting happen
    // here.
    case parts_result::write_failed: {
        const host_error error = file.error;
        abandon_output(file);
        return report_fatal(event_id::file_not_written, file.name, error, settings);
    }
    // No event is reported here: the output itself didn't fail, and not_written, unlike fatal,
    // tells the caller so.
    case parts_result::source_failed:
        abandon_output(file);
        return publish_result::not_written;
    }
    return end_file(file, settings);
}

}  // namespace

publish_result publish_file(const std::string& directory, const std::string& name,
                            const std::function<parts_result(output_file&)>& write_parts,
                            const output_settings& settings)
{
    output_file file;
    // The argument is evaluated before the call, so publish_begun gets the file already opened, or
    // the result that stops it.
    return publish_begun(begin_file(directory, name, file, settings), file, write_parts, settings);
}

publish_result publish_to_free_name(const std::string& directory, const std::string& name,
                                    const std::function<parts_result(output_file&)>& write_parts,
                                    const output_settings& settings)
{
    output_file file;
    return publish_begun(begin_free_name(directory, name, file, settings), file, write_parts, settings);
}

}  // namespace zeverive
