// Windows hosts: the search is the system's own FindFirstFileW, wildcard rules
// and all, and hands on each name in UTF-8, whatever the code page; so do
// the arguments, taken from the wide command line.
#include "platform.h"
#include "windows_host.h"

#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

// The CRT's start-up must hand the pattern over as typed: the search, not the
// start-up code, interprets "*" and "?". mingw-w64 already defaults to off,
// but that is a choice made when the toolchain is configured, so it is pinned
// here; linking CRT_glob.o as well now fails loudly instead of globbing.
extern "C" {
int _dowildcard = 0;
}

// The CRT's own parse of the wide command line, the twin of argv; the
// mingw-w64 headers don't declare it.
extern "C" {
struct zeverive_startup_info {
    int new_mode;
};
int __wgetmainargs(int* count, wchar_t*** arguments, wchar_t*** environment,
                   int expand_wildcards, zeverive_startup_info* info);
}

namespace zeverive {

namespace {

using windows::path_use;
using windows::wide_path;

void collect_matches(const std::wstring& pattern, directory_search& search)
{
    WIN32_FIND_DATAW found{};
    const HANDLE handle = FindFirstFileW(pattern.c_str(), &found);
    if (handle == INVALID_HANDLE_VALUE) {
        if (GetLastError() != ERROR_FILE_NOT_FOUND)
            search.error.code = GetLastError();
        return;
    }
    do {
        find_entry match;
        match.attributes = found.dwFileAttributes;
        match.name = windows::to_utf8(found.cFileName, std::wcslen(found.cFileName));
        search.matches.push_back(std::move(match));
    } while (FindNextFileW(handle, &found) != 0);
    // Anything but the end of the list (a dropped share, a failing disk)
    // leaves names untold: the run must say so.
    const DWORD error = GetLastError();
    if (error != ERROR_NO_MORE_FILES) {
        search.error.code = error;
        search.read_to_end = false;
    }
    FindClose(handle);
}

}  // namespace

search_result search_start(const std::string& pattern, directory_search& search,
                           find_entry& entry)
{
    search = directory_search{};
    std::wstring wide;
    if (wide_path(pattern, path_use::open, wide))
        collect_matches(wide, search);
    return search_next(search, entry);
}

bool list_directory(const std::string& path, std::vector<std::string>& names)
{
    std::wstring wide;
    if (!wide_path(join_path(path, "*"), path_use::open, wide))
        return false;
    WIN32_FIND_DATAW found{};
    const HANDLE handle = FindFirstFileW(wide.c_str(), &found);
    if (handle == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    do {
        const std::wstring_view name(found.cFileName);
        if (name != L"." && name != L"..")
            names.push_back(windows::to_utf8(found.cFileName, name.size()));
    } while (FindNextFileW(handle, &found) != 0);
    const bool to_end = GetLastError() == ERROR_NO_MORE_FILES;
    FindClose(handle);
    return to_end;
}

bool is_host_help_switch(const std::string& argument)
{
    return argument == "/?";
}

std::size_t directory_part_bytes(const std::string& pattern)
{
    // A drive colon ends the directory part too: "C:*.drumkit" searches the
    // current directory of drive C, so its kits must be opened there.
    return windows::after_last_separator(pattern, "\\/:", windows::text_bytes::utf8);
}

std::size_t name_part_start(const std::string& stored_name)
{
    return windows::after_last_separator(stored_name, "\\/:", windows::text_bytes::code_page);
}

std::vector<std::string> host_arguments(int argument_count, char** arguments)
{
    int wide_count = 0;
    wchar_t** wide = nullptr;
    wchar_t** environment = nullptr;
    zeverive_startup_info info{0};
    std::vector<std::string> typed;
    if (__wgetmainargs(&wide_count, &wide, &environment, 0, &info) < 0 || wide == nullptr) {
        // Only the code page's reading is left: what it lacks is lost.
        for (int i = 1; i < argument_count; ++i)
            typed.push_back(utf8_from_host_name(arguments[i]));
        return typed;
    }
    for (int i = 1; i < wide_count; ++i)
        typed.push_back(windows::to_utf8(wide[i], std::wcslen(wide[i])));
    return typed;
}

}  // namespace zeverive
