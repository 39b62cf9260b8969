// What the Windows host's files share: names between UTF-8 and the wide
// calls, the code page of the kits' stored names, paths for the wide calls,
// the scan for separators (windows_text.cpp), and the files being written
// that a console event must remove (windows_signals.cpp,
// windows_output.cpp). Windows builds only.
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

// The code page the ANSI calls convert with: the one a kit's stored names
// are read through in a run without kit folders.
UINT file_code_page();

// Every name and path inside the tool is UTF-8, taken from the wide calls;
// these convert at the call. False only for a text too long to convert.
bool to_wide(const std::string& utf8, std::wstring& wide);
std::string to_utf8(const wchar_t* wide, std::size_t chars);

// Bytes of the code page as the wide calls see them.
std::wstring wide_from_code_page(const std::string& bytes);

// The text in the code page, with '?' for each character it lacks and
// never a look-alike ("best fit") in its place: for a log in a file.
std::string to_code_page_shown(const std::wstring& wide);

enum class path_use { open, make_directory };

// The path as the wide calls get it. Below the old limit of the ANSI calls
// (MAX_PATH, as given and once made absolute; 12 less for a directory to be
// made) it is only converted, and the host's rules for relative paths,
// drives and device names hold as they would for the ANSI call. At or past
// it, it becomes an absolute "\\?\" path, which has no such limit and
// reaches no device: device names must be refused before. False when the
// path can't be converted or made absolute.
bool wide_path(const std::string& path, path_use use, std::wstring& wide);

// Which bytes a text holds: UTF-8, or the code page's (a kit's stored name).
enum class text_bytes { utf8, code_page };

// Where each separator of the set stands in a text, in order; in the code
// page's bytes, a byte that is the second one of a double-byte character
// is part of that character, even where it reads as "\".
std::vector<std::size_t> separator_offsets(const std::string& text, const char* separators,
                                           text_bytes bytes);

// One past the last of those separators; 0 when there is none.
std::size_t after_last_separator(const std::string& text, const char* separators,
                                 text_bytes bytes);

// ---- the files being written ------------------------------------------------

// A console event (Ctrl-C, Ctrl-Break, a closed window) is handled on a
// thread of its own, which removes the temporary files being written: the
// writing thread holds this lock while it creates, moves or closes one, and
// never while it waits.
SRWLOCK& partial_files_lock();

// A temporary file being written, which a console event must remove;
// forgotten once it is published or gone. Both under the lock. Up to four
// at once: a run writes two (a WAV file and the kit's SoundFont).
void remember_partial(HANDLE handle);
void forget_partial(HANDLE handle);

// From now on a console event stops the run, and a second one, or a closed
// console, ends the process with `interrupted_status`.
void install_console_handler(int interrupted_status);

// Removes a temporary file that won't be published: hidden, and deleted
// once its last handle is closed. One that another program holds past the
// waits stays behind, hidden, under its own name.
void discard_temporary(HANDLE handle);

}  // namespace zeverive::windows
