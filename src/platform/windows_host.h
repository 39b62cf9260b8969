// What the Windows host's files share: the code page of the ANSI calls,
// paths for the wide calls, and the scan for separators. Windows builds only.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

namespace zeverive::windows {

// The code page the ANSI calls convert with; names in the tool are bytes of it.
UINT file_code_page();

// Bytes of that code page as the wide calls see them; false only for a
// text too long for the conversion.
bool to_wide(const std::string& text, std::wstring& wide);

// The text in that code page only if every character has a byte form of its
// own there: neither '?' nor a look-alike ("best fit") in place of one.
bool to_ansi_exactly(const wchar_t* wide, std::size_t chars, std::string& ansi);

// The same, with '?' for each character the code page lacks: for showing.
std::string to_ansi_shown(const wchar_t* wide, std::size_t chars);

enum class path_use { open, make_directory };

// The path as the wide calls get it. Below the old limit of the ANSI calls
// (MAX_PATH, as given and once made absolute; 12 less for a directory to be
// made) it is only converted, and the host's rules for relative paths,
// drives and device names hold as they would for the ANSI call. At or past
// it, it becomes an absolute "\\?\" path, which has no such limit and
// reaches no device: device names must be refused before. False when the
// path can't be converted or made absolute.
bool wide_path(const std::string& path, path_use use, std::wstring& wide);

// Where each separator of the set stands in a text, in order; a byte that
// is the second one of a double-byte character of the code page is part of
// that character, even where it reads as "\".
std::vector<std::size_t> separator_offsets(const std::string& text, const char* separators);

// One past the last of those separators; 0 when there is none.
std::size_t after_last_separator(const std::string& text, const char* separators);

}  // namespace zeverive::windows
