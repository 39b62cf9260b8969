// The host's side of the tool: directory search, kit input, file output,
// standard output and interrupts. Everything that differs between hosts
// lives behind this header; each host has its own files, one per job
// (posix_*.cpp; windows_*.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace zeverive {

// Settles whatever the host needs before the first kit; once, at start.
// A host whose interrupts don't end the process by a signal (Windows: Ctrl-C,
// Ctrl-Break, a closed console) ends it with `interrupted_status` instead.
// `largest_buffer_bytes`: the largest block the run allocates at once,
// which a host may tune its allocator for.
void prepare_host(int interrupted_status, std::size_t largest_buffer_bytes);

// Why a call of the host failed: the host's own code (errno, or
// GetLastError on Windows), or, where the host gave none, a text of ours.
struct host_error {
    std::uint32_t code = 0;
    const char* text = nullptr;
};

// The host's own words for the error (strerror, FormatMessage).
std::string describe(const host_error& error);

// Whether the user asked the run to stop (SIGINT, SIGTERM or SIGHUP; on
// Windows Ctrl-C or Ctrl-Break). The run then stops at its next safe point,
// leaving nothing half written; a second such interrupt, or on Windows a
// closed console, ends the process at once, after removing the partial file.
bool interrupt_requested();

// Ends the process as the interrupt would have (by its signal, or with the
// status given to prepare_host), once the run has stopped and standard
// output has been written out.
[[noreturn]] void end_by_interrupt();

// The arguments after the program's name, as the tool carries names: their
// bytes on POSIX hosts; on Windows, UTF-8 of the wide command line as it
// was typed, whatever the code page.
std::vector<std::string> host_arguments(int argument_count, char** arguments);

// Whether standard output is a terminal (a console), where bytes of a
// kit's names could act as control sequences.
bool standard_output_is_terminal();

// What the text given to write_standard_output holds, for hosts whose
// console takes characters rather than bytes (Windows); POSIX hosts write
// bytes either way. Both are UTF-8 there. `host_names`: names as the host
// reads them, written to a file or pipe in the code page, with '?' for
// what it lacks, as a run without kit folders always wrote them.
// `kit_names` (kit folders): written to a file or pipe as UTF-8.
// `json_lines`: UTF-8 with LF alone at each line's end, to a console too.
enum class output_text { host_names, kit_names, json_lines };
void choose_output_text(output_text text);

// Everything the tool prints goes out here: on a Windows console every
// name shows whole, with '?' for the control characters shown() left;
// anywhere else it goes as bytes. A failed write shows at the end of the
// run, where standard output is flushed and checked.
void write_standard_output(std::string_view text);

// ---- directory search -----------------------------------------------------

// The one attribute bit the driver looks at; hosts without Windows attribute
// bits map "is a directory" onto it.
inline constexpr std::uint32_t directory_attribute = 0x10;

struct find_entry {
    std::uint32_t attributes = 0;
    std::string name;  // without any directory part
};

// Matches are all taken when the search starts, so files the run itself
// creates are never handed back to it.
struct directory_search {
    std::vector<find_entry> matches;
    std::size_t next_match = 0;
    host_error error;  // why the directory could not be read, if it couldn't
    bool read_to_end = true;  // false: names after `matches` may be missing
};

enum class search_result {
    found,      // `entry` holds the next match
    none_left,  // every match has been handed out
    failed,     // every match taken has been handed out, but the directory
                // could not be read to its end; `error` says why
};

// Fills `entry` with the first match; none_left when nothing matches, the
// directory doesn't exist or can't be read.
search_result search_start(const std::string& pattern, directory_search& search,
                           find_entry& entry);
search_result search_next(directory_search& search, find_entry& entry);

// Whether the argument is the host's own way of asking for help ("/?" on
// Windows), besides -h and --help.
bool is_host_help_switch(const std::string& argument);

// How many bytes of a pattern its directory part takes, up to and including
// its last separator ("/"; on Windows "\", "/" or a drive's ":"); 0 without
// one.
std::size_t directory_part_bytes(const std::string& pattern);

// Where the file name part of a name stored in a kit begins: after its last
// "\", "/" or ":", whatever host made the kit; on Windows never inside a
// double-byte character of the code page, as the name is read through it.
std::size_t name_part_start(const std::string& stored_name);

// ---- kit input --------------------------------------------------------------

// What a host keeps for an open kit; each host defines its own.
struct host_input;

struct input_file {
    host_input* host = nullptr;
    std::int64_t size_bytes = 0;
    std::int64_t position_bytes = 0;
    host_error error;  // why opening or the last read failed
};

enum class open_result { opened, failed };

// How a kit will be read: all of it, or only the heads of its entries, with
// the samples' data skipped; then no read asks for more than the caller
// wants, so the data is never read.
enum class read_pattern { whole_kit, heads_only };

// Opens a regular file for reading only; anything else (a pipe, a device, a
// directory) fails without blocking.
open_result open_input_file(const std::string& path, read_pattern pattern, input_file& file);

// Returns how many bytes were delivered; fewer than asked at the end of the
// file or on a read error (then `error` says why).
std::size_t read_input(input_file& file, void* buffer, std::size_t bytes);

// Steps back over the last byte that a one-byte read delivered, wherever
// the host's buffering had put it.
void unread_byte(input_file& file);

enum class zero_skip { done, interrupted };

// Moves past zero bytes, a buffer at a time, to the next byte that is not
// zero or to the end of the file. An interrupt asked for meanwhile ends the
// skip at the next buffer (`interrupted`), somewhere inside the zeros:
// gigabytes of them take seconds to read.
zero_skip skip_zero_bytes(input_file& file);

// Moves forward; false, without moving, when fewer bytes remain.
bool skip_input(input_file& file, std::int64_t bytes);

// Moves to `offset` from the start, back or forward, within the file;
// false, without moving, when the host can't (then `error` says why) or the
// offset lies outside the file. A move within what is buffered reads nothing.
bool seek_input(input_file& file, std::int64_t offset);

// The bytes at `offset`, read without moving the file's position or losing
// what is buffered: a look ahead that the reading then goes on from where
// it was. Returns how many were delivered, fewer at the end of the file or
// on a read error (then `error` says why).
std::size_t peek_input(input_file& file, std::int64_t offset, void* buffer, std::size_t bytes);

void close_input(input_file& file);

// ---- file output ------------------------------------------------------------

// A name inside a directory, with the host's separator; the name alone when
// the directory is empty (the current directory).
std::string join_path(const std::string& directory, const std::string& name);

// Whether anything at all stands under the path.
bool path_exists(const std::string& path);

// Whether the path names a directory (following links).
bool is_directory(const std::string& path);

// A directory path as the host will make and use it: on Windows each part
// without the trailing blanks and dots that Windows drops ("new " makes
// "new"), so that no later path names a folder that isn't there; as given
// elsewhere.
std::string host_directory_path(const std::string& path);

// made: the directory was not there and this call made it, so nothing
// stands in it but what is put there after (by this run, or by another
// program meanwhile); ready: it was there already.
enum class directory_result { made, ready, failed };

// Makes the directory and any of its parents that are missing; a directory
// that is already there is used as it stands.
directory_result make_directories(const std::string& path, host_error& error);

// A name stored in a kit as the host reads it for a file name, in the form
// the tool carries names: the same bytes on POSIX hosts; on Windows, the
// code page's characters in UTF-8. Kit folders don't use it: their names
// are made in UTF-8 on every host.
std::string utf8_from_host_name(const std::string& name);

// The number of the code page in which the host reads the bytes of a file
// name (Windows: the ANSI code page, or the OEM one where the program set
// the file calls to it), for the names a run makes by default; 0 on hosts
// that take a name's bytes as they are.
unsigned host_code_page();

// Whether the host takes the name for a device rather than a file (CON,
// NUL, COM1 on Windows, with any extension); never on POSIX hosts.
bool is_device_name(const std::string& name);

// The names of everything in a directory, "." and ".." left out; false when
// it can't be read to its end (what was read is kept).
bool list_directory(const std::string& path, std::vector<std::string>& names);

struct output_file {
    int descriptor = -1;
    std::string name;            // the path it gets when complete
    std::string temporary_name;  // the hidden file it is written to, unless unnamed
    bool unnamed = false;        // an unnamed file, given its name when complete
    host_error error;            // why the last call on it failed
};

enum class create_result { created, exists, failed };

// Starts a new file for `name` in `directory` (empty: the current
// directory). It appears under its name only once finish_output has made it
// complete; an interrupted run leaves nothing that a later run would take
// for a finished file.
create_result create_output_file(const std::string& directory, const std::string& name,
                                 output_file& file);

// All bytes or false (then `error` says why). They go to the system in
// blocks of at most `output_block_bytes`: a signal waits for the block the
// system holds, never for a whole long sample.
inline constexpr std::size_t output_block_bytes = 1024 * 1024;
bool write_output(output_file& file, const void* data, std::size_t bytes);

// Overwrites bytes already written, at `offset` from the file's start,
// for a head whose sizes are known only at the end; later writes still go
// to the file's end. All bytes or false.
bool write_output_at(output_file& file, std::uint64_t offset, const void* data, std::size_t bytes);

enum class finish_result { finished, exists, name_refused, failed };

// Puts the written file under its name and closes it. Never replaces
// anything that stands there, even if it appeared a moment ago: then the
// new file is discarded and the result is `exists`. A host that only gives
// the name now may find it is one the file system won't hold: then the file
// is discarded and the result is `name_refused`.
finish_result finish_output(output_file& file);

// Closes the file and removes whatever was written of it.
void abandon_output(output_file& file);

}  // namespace zeverive
