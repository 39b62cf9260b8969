// Runs the built tool in a scratch directory and checks what it printed and
// wrote. The same suite runs against any build of the tool: the binary, the
// program that runs it (for example wine) and the host's conventions come
// from the environment:
//   ZEVERIVE_E2E_BINARY  path of the tool
//   ZEVERIVE_E2E_RUNNER  program to run it with (optional, e.g. "wine")
//   ZEVERIVE_E2E_HOST    "posix" (default) or "windows": line ends, separators
//   ZEVERIVE_E2E_SANITIZED  "1" when the tool is built with AddressSanitizer,
//                        whose shadow memory rules out address space limits
#pragma once

#include "kit_builder.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace e2e {

using bytes = kit_builder::bytes;

bool windows_host();
bool sanitized_binary();

// The host's line end applied to text written with "\n".
std::string lines(const std::string& text);

// Joins path pieces with the host's preferred separator, for arguments.
std::string host_path(const std::string& directory, const std::string& name);

std::string usage_text();
std::string closing_report(int skipped_files, int skipped_samples);

struct run_options {
    bool unprivileged = false;           // drop root, so permissions count
    long file_size_limit_bytes = -1;     // RLIMIT_FSIZE, with SIGXFSZ ignored
    long address_space_limit_bytes = -1; // RLIMIT_AS
    // Variables for the fault shim; when any are given, the shim (built with
    // the tests, or named by ZEVERIVE_E2E_FAULT_SHIM) is preloaded into the tool.
    std::vector<std::pair<std::string, std::string>> faults;
};

struct run_result {
    int exit_status = -1;  // -1 when the process did not exit normally
    int signal = 0;        // the signal that ended it, if one did
    std::string output;    // standard output, byte for byte
};

// A fresh directory for one test: `work` is the tool's current directory.
class scratch {
public:
    scratch();
    ~scratch();
    scratch(const scratch&) = delete;
    scratch& operator=(const scratch&) = delete;

    const std::string& work() const { return work_; }
    std::string path(const std::string& relative) const { return work_ + "/" + relative; }

    void write(const std::string& relative, const bytes& content) const;
    void write_kit(const std::string& relative, const kit_builder::kit& kit) const;
    void make_directory(const std::string& relative) const;
    // Hands the work tree to the unprivileged user, so a dropped-root run
    // can write where the test wants it to.
    void give_to_unprivileged_user() const;

    run_result run(const std::vector<std::string>& arguments,
                   const run_options& options = {}) const;

private:
    std::string root_;
    std::string work_;
};

bytes read_file(const std::string& path);
bytes wav_file(const bytes& data);  // the header the tool must write, then data

// Every regular file in the directory (not below it) and its content.
std::map<std::string, bytes> files_in(const std::string& directory);

// Checks that the directory holds exactly these files, byte for byte.
void expect_files(const std::string& directory, const std::map<std::string, bytes>& expected);

// Checks that a WAV reader we did not write reads every .wav the tool wrote
// there as mono 16-bit 44,100 Hz with the right number of frames. Every
// scratch directory runs it when its test ends.
void expect_readable_wavs(const std::string& directory);

bool running_as_root();

// Whether this build can preload the fault shim into the tool.
bool fault_shim_available();

// A test name made of a case's description.
std::string case_name(const std::string& what);

}  // namespace e2e
