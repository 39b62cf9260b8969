// Names: what a sample or a kit is called in the files the tool makes, and
// how a name from an old kit is made fit to show. Bytes of any kind come in;
// the kit-folder names that go out are UTF-8 and follow one rule on every
// host, so a kit folder copies to any disk a musician takes it to.
#pragma once

#include "names/code_page.h"
#include "names/text.h"

#include <cstddef>
#include <set>
#include <string>
#include <string_view>

namespace zeverive {

// ---- reading stored bytes -----------------------------------------------------

// Valid UTF-8 that every program can show: the bytes read in the code page
// (under utf8, byte sequences that are not UTF-8 as Windows-1252, the code
// page of the kits' time), and control characters, bytes left undefined
// and noncharacters as '_'.
std::string display_name(std::string_view bytes, code_page page);

// The utf8 reading, but every character kept as it is (control characters
// too, for the terminal rule to deal with): for printing names as UTF-8.
std::string utf8_text(std::string_view bytes);

// Text a user wrote about names (a note map) that is not UTF-8 as a whole,
// as UTF-8: every byte read in the code page alone (under utf8 as
// Windows-1252), what the page leaves undefined as '_'.
std::string written_text(std::string_view bytes, code_page page);

// ---- names without kit folders -----------------------------------------------

// The ending of every sample's file, which the names add where a sample's
// name lacks it.
inline constexpr std::string_view wav_ending = ".wav";

// Whether the name ends in wav_ending, ASCII letters in any case; every
// other byte must match exactly.
bool ends_in_wav(std::string_view name);

// The file name for a sample: its name without any directory or drive part,
// with wav_ending appended unless it already ends so.
std::string output_name(const std::string& sample_name);

// A kit's file name without ".drumkit" in any case.
std::string kit_stem(const std::string& kit_file_name);

// ---- kit-folder names -----------------------------------------------------------

// The longest name the tool makes in a kit folder, everything added to it:
// 255 bytes of UTF-8 fit every file system a kit folder is copied to (and
// Windows' 255 UTF-16 units).
inline constexpr std::size_t max_name_bytes = 255;

// A name as every host can hold it and a user can see it, nothing of it
// cut: its display name in the code page, with '_' for what Windows
// refuses in a name (\ / : * ? " < > | and control characters) and for
// blanks and dots at either end; an empty name becomes "unnamed"; a device
// name of Windows (con, nul, com1, conin$, ...) gets a '_' in front. The
// same on every host.
std::string safe_name(const std::string& name, code_page page);

// The file name for a sample in a kit's own folder: its whole name, read in
// the kits' code page, made safe, with wav_ending appended unless it
// already ends so.
std::string whole_output_name(const std::string& sample_name, code_page page);

// The folder name for a kit: its file name's stem made safe, read by the
// utf8 rule whatever the kits' code page (the name is the disk's, not the
// kit's).
std::string kit_folder_name(const std::string& kit_file_name);

// The longest start of the UTF-8 text that fits `max_bytes`, cut only
// between characters.
std::string shortened(std::string_view utf8, std::size_t max_bytes);

// The first of name, "name (2)", "name (3)", ... (numbered before a ".wav"
// ending) whose folded key is not in `taken`, each shortened at a character
// boundary so that with `reserved_bytes` more (".sf2" after a folder's
// name) it fits max_name_bytes; the key of the name it returns is added to
// `taken`.
std::string unique_name(const std::string& name, std::set<std::string>& taken,
                        std::size_t reserved_bytes = 0);

}  // namespace zeverive
