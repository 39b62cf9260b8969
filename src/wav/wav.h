// Turning one sample of an open kit into a WAV file of its own.
#pragma once

#include "platform/platform.h"

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

namespace zeverive {

// How the run writes and reports its files; made once from the command
// line and handed down.
struct output_settings {
    std::string directory;      // where the files go; empty for the current directory
    bool whole_names = false;   // names made safe and kept whole, not cut at separators
    bool show_reasons = false;  // the host's reason after each failure line
    bool on_terminal = false;   // standard output is a terminal
};

// A name or path as it may be printed: on a terminal every control byte
// shows as '?', so a kit can't send escape sequences or split lines there;
// anywhere else, byte for byte.
std::string shown(const std::string& text, const output_settings& settings);

// Prints the host's reason for a failure on a line of its own, when the
// run asked for reasons.
void report_reason(const host_error& error, const output_settings& settings);

inline constexpr std::size_t wav_header_bytes = 44;

// The canonical 44-byte header of a mono 16-bit PCM file, little-endian
// whatever the host.
std::array<unsigned char, wav_header_bytes> wav_header(std::uint32_t data_bytes,
                                                      std::uint32_t rate_hz);

// Whether the name ends in ".wav", ASCII letters in any case; every other
// byte must match exactly.
bool ends_in_wav(std::string_view name);

// Prints the line for a file that stands under the name already.
void report_existing(const std::string& path, const output_settings& settings);

// Prints a failure line (its format takes the path) and, when the run asked
// for reasons, the host's reason after it.
void report_failure(const char* format, const std::string& path, const host_error& error,
                    const output_settings& settings);

// The file name for a sample: its name without any directory or drive part,
// with ".wav" appended unless it already ends so.
std::string output_name(const std::string& sample_name);

// Valid UTF-8 that every program can show: byte sequences that are not
// UTF-8 are read as Windows-1252, the code page of the kits' time, and
// control characters, bytes Windows-1252 leaves undefined and
// noncharacters become '_'.
std::string display_name(std::string_view bytes);

// A name as the host can hold it and a user can see it, nothing of it cut:
// its display name, with '_' for what the host refuses in a name and for
// blanks and dots at either end; an empty name becomes "unnamed"; a device
// name on Windows gets a '_' in front.
std::string safe_name(const std::string& name);

// The file name for a sample in a kit's own folder: its whole name made
// safe, with ".wav" appended unless it already ends so.
std::string whole_output_name(const std::string& sample_name);

// The first of name, "name (2)", "name (3)", ... (numbered before a ".wav"
// ending) whose collision key is not in `taken`; the key of the name it
// returns is added there.
std::string unique_name(const std::string& name, std::set<std::string>& taken);

enum class extract_result {
    written,        // a new, complete file
    skipped,        // something already stood under the name; data passed over
    kit_cut_short,  // the kit ended inside the data (a new file is still whole)
    skipped_kit_cut_short,  // skipped, and the kit ended inside the data
    read_failed,    // the kit could not be read to its end; no file was made
    interrupted,    // the user stopped the run; the file was abandoned
    fatal,          // the run must end: the message has been printed
};

// Expects the kit just before the sample's data and leaves it just behind.
// The file goes into settings.directory.
extract_result extract_sample(const std::string& name, input_file& kit,
                              std::uint32_t data_bytes, std::uint32_t rate_hz,
                              const output_settings& settings);

}  // namespace zeverive
