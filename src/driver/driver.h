// The command line, the batch loop over every kit the patterns name, and the
// closing report.
#pragma once

#include <string>

namespace zeverive {

enum class exit_status : int {
    success = 0,         // every kit converted (existing samples may be skipped)
    fatal = 1,           // an output file could not be made; the run stopped
    usage = 2,           // nothing to do: the usage text was printed
    some_kits_failed = 3,
};

void print_usage();

// The pattern up to and including its last separator; empty without one.
std::string directory_prefix(const std::string& pattern);

exit_status run(int argument_count, char** arguments);

}  // namespace zeverive
