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
#include "stored_names.h"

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

// The progress lines of a kit opened and of a sample being written, with
// "\n" (apply lines() for the host's line end).
std::string opened(const std::string& path);
std::string sample_line(const std::string& name, const std::string& file, std::size_t data_bytes);
std::string closing_report(int skipped_files, int skipped_samples);

struct run_options {
    bool unprivileged = false;           // drop root, so permissions count
    long file_size_limit_bytes = -1;     // RLIMIT_FSIZE, with SIGXFSZ ignored
    long address_space_limit_bytes = -1; // RLIMIT_AS
    // Standard output is a pseudo-terminal in raw mode instead of a file.
    bool terminal = false;
    // Standard output goes to this path instead of a file of the harness
    // (for example /dev/full); the output is then not captured.
    std::string standard_output;
    // Variables for the fault shim; when any are given, the shim (built with
    // the tests, or named by ZEVERIVE_E2E_FAULT_SHIM) is preloaded into the tool.
    std::vector<std::pair<std::string, std::string>> faults;
    // More variables for the tool's environment (a locale, say).
    std::vector<std::pair<std::string, std::string>> environment;
    // A program that starts the tool itself: its path and arguments, put
    // before the tool's path in the command (under the runner, if any).
    std::vector<std::string> wrapper;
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

// What -k makes of kit_builder::code_page_kit(code_page) read in its code
// page: each sample's file in the kit's folder ("names-1251/...wav") and
// its bytes.
std::map<std::string, bytes> code_page_kit_tree(const std::string& code_page);

// The notes a listing with -i gives (its fifth fields) and the notes a
// conversion says it wrote ("o note ..." lines), each "NOTE[ NAME]", in
// kit order.
std::vector<std::string> listed_notes(const std::string& output);
std::vector<std::string> written_notes(const std::string& output);

// Every regular file in the directory (not below it) and its content.
std::map<std::string, bytes> files_in(const std::string& directory);

// Every regular file below the directory, by its path relative to it
// ("rock/kick.wav"), and its content.
std::map<std::string, bytes> files_under(const std::string& directory);

// Checks that the directory holds exactly these files, byte for byte.
void expect_files(const std::string& directory, const std::map<std::string, bytes>& expected);

// The same for the whole tree below the directory, by relative paths.
void expect_tree(const std::string& directory, const std::map<std::string, bytes>& expected);

// Checks that a WAV reader we did not write reads every .wav the tool wrote
// there or below as mono 16-bit 44,100 Hz with the right number of frames.
// Every scratch directory runs it when its test ends.
void expect_readable_wavs(const std::string& directory);

bool running_as_root();

// Whether this build can preload the fault shim into the tool.
bool fault_shim_available();

// A test name made of a case's description.
std::string case_name(const std::string& what);

}  // namespace e2e
