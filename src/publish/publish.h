// One file made complete or absent, for WAV files and instrument files
// alike: it appears under its name only once it is whole, and never over
// anything that stands there. Each failure prints its one line here.
#pragma once

#include "report/report.h"

#include <cstddef>
#include <functional>
#include <string>

namespace zeverive {

enum class publish_result {
    written,      // complete, under its name
    exists,       // something stands under the name: reported, nothing written
    not_written,  // what its parts come from failed; the caller says why
    interrupted,  // the user stopped the run; nothing of the file is left
    fatal,        // it could not be made or written: reported, the run must end
};

enum class parts_result { written, write_failed, source_failed };

// Starts the file `name` in `directory`; written: `file` is open for its
// parts. exists and fatal have printed their line.
publish_result begin_file(const std::string& directory, const std::string& name,
                          output_file& file, const output_settings& settings);

// One part of an open file; written, or fatal with the file dropped.
publish_result write_part(output_file& file, const void* data, std::size_t bytes,
                          const output_settings& settings);

// Puts the whole file under its name. Interrupted, it is dropped instead.
publish_result end_file(output_file& file, const output_settings& settings);

// Drops an open file: nothing of it is left.
void drop_file(output_file& file);

// begin_file, then `write_parts`, then end_file.
publish_result publish_file(const std::string& directory, const std::string& name,
                            const std::function<parts_result(output_file&)>& write_parts,
                            const output_settings& settings);

// publish_file for a name the caller has just found free: no look of its
// own, the file system refuses the name if something came there since
// (reported as exists).
publish_result publish_to_free_name(const std::string& directory, const std::string& name,
                                    const std::function<parts_result(output_file&)>& write_parts,
                                    const output_settings& settings);

}  // namespace zeverive
