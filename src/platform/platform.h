// The host's side of the tool: directory search, kit input and WAV output.
// Everything that differs between hosts lives behind this header; each host
// has one implementation file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace zeverive {

// Settles whatever the host needs before the first kit; once, at start.
void prepare_host();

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
};

enum class search_result { found, none_left };

// Fills `entry` with the first match; none_left when nothing matches, the
// directory doesn't exist or can't be read.
search_result search_start(const std::string& pattern, directory_search& search,
                           find_entry& entry);
search_result search_next(directory_search& search, find_entry& entry);

// Whether a pattern's directory part may end at this character.
bool is_path_separator(char c);

// The wildcard rule of hosts that have none of their own: "*" is any run of
// bytes, "?" one byte, every other byte stands for itself, case matters.
bool wildcard_match(std::string_view pattern, std::string_view name);

// ---- kit input --------------------------------------------------------------

// What a host keeps for an open kit; each host defines its own.
struct host_input;

struct input_file {
    host_input* host = nullptr;
    std::int64_t size_bytes = 0;
    std::int64_t position_bytes = 0;
};

enum class open_result { opened, failed };

// Opens a regular file for reading only; anything else (a pipe, a device, a
// directory) fails without blocking.
open_result open_input_file(const std::string& path, input_file& file);

// Returns how many bytes were delivered; fewer than asked at the end of the
// file or on a read error.
std::size_t read_input(input_file& file, void* buffer, std::size_t bytes);

// Steps back over the last byte that a one-byte read delivered.
void unread_byte(input_file& file);

// Moves forward; false, without moving, when fewer bytes remain.
bool skip_input(input_file& file, std::int64_t bytes);

void close_input(input_file& file);

// ---- WAV output -------------------------------------------------------------

// Whether anything at all stands under the name in the current directory.
bool path_exists(const std::string& name);

struct output_file {
    int descriptor = -1;
    std::string name;            // the name it gets when complete
    std::string temporary_name;  // a named temporary file it is written to, if any
    bool unnamed = false;        // an unnamed file, given its name when complete
};

enum class create_result { created, exists, failed };

// Starts a new file for the name in the current directory. It appears under
// its name only once finish_output has made it complete; an interrupted run
// leaves nothing that a later run would take for a finished file.
create_result create_output_file(const std::string& name, output_file& file);

// All bytes or false.
bool write_output(output_file& file, const void* data, std::size_t bytes);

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
