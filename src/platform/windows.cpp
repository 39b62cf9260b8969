// Windows hosts: the search is the system's own FindFirstFileA, wildcard rules
// and all; files are Win32 handles wrapped in CRT descriptors and streams.
#include "platform.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <climits>
#include <cstdint>
#include <fcntl.h>
#include <io.h>

// The CRT's start-up must hand the pattern over as typed: the search, not the
// start-up code, interprets "*" and "?". mingw-w64 already defaults to off,
// but that is a choice made when the toolchain is configured, so it is pinned
// here; linking CRT_glob.o as well now fails loudly instead of globbing.
extern "C" {
int _dowildcard = 0;
}

namespace zeverive {

namespace {

// Reserved device names ("CON", "NUL", "COM1") and pipes open like files;
// only a file on a disk counts.
bool is_disk_file(HANDLE handle)
{
    return GetFileType(handle) == FILE_TYPE_DISK;
}

void remove_file(const std::string& name)
{
    // Nothing more can be done if the remove fails: the name stays taken and
    // the caller has already reported the failure that led here.
    DeleteFileA(name.c_str());
}

// The code page the ANSI calls convert with, so the wide calls see the same
// characters they would.
UINT file_code_page()
{
    return AreFileApisANSI() ? CP_ACP : CP_OEMCP;
}

enum class path_form { ansi, extended, invalid };

// The ANSI calls refuse a path of MAX_PATH characters or more, as given or
// once made absolute. Only such a path goes to the wide calls, as a "\\?\"
// path without that limit; every shorter one keeps the ANSI calls and with
// them all of the host's own rules.
path_form extended_path(const std::string& path, std::wstring& extended)
{
    if (path.empty())
        return path_form::ansi;  // the ANSI call gives its own answer
    if (path.size() > INT_MAX)
        return path_form::invalid;
    const int ansi_chars = static_cast<int>(path.size());
    const int wide_chars =
        MultiByteToWideChar(file_code_page(), 0, path.data(), ansi_chars, nullptr, 0);
    if (wide_chars <= 0)
        return path_form::invalid;
    std::wstring wide(static_cast<std::size_t>(wide_chars), L'\0');
    if (MultiByteToWideChar(file_code_page(), 0, path.data(), ansi_chars, wide.data(),
                            wide_chars) != wide_chars)
        return path_form::invalid;

    // The size asked for counts the terminating NUL; a failure is left to
    // the ANSI call to report in its own way.
    const DWORD full_chars = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (full_chars == 0 || (wide.size() < MAX_PATH && full_chars <= MAX_PATH))
        return path_form::ansi;
    std::wstring full(full_chars, L'\0');
    const DWORD written = GetFullPathNameW(wide.c_str(), full_chars, full.data(), nullptr);
    if (written == 0 || written >= full_chars)
        return path_form::invalid;
    full.resize(written);

    if (full.starts_with(L"\\\\?\\") || full.starts_with(L"\\\\.\\"))
        extended = full;
    else if (full.starts_with(L"\\\\"))
        extended = L"\\\\?\\UNC\\" + full.substr(2);
    else
        extended = L"\\\\?\\" + full;
    return path_form::extended;
}

void collect_matches(const std::string& pattern, std::vector<find_entry>& matches)
{
    WIN32_FIND_DATAA found{};
    const HANDLE handle = FindFirstFileA(pattern.c_str(), &found);
    if (handle == INVALID_HANDLE_VALUE)
        return;
    do {
        find_entry match;
        match.attributes = found.dwFileAttributes;
        match.name = found.cFileName;
        matches.push_back(std::move(match));
    } while (FindNextFileA(handle, &found) != 0);
    // Any failure of FindNextFileA, not only ERROR_NO_MORE_FILES, ends the
    // list: the matches taken so far are all the search can offer.
    FindClose(handle);
}

void collect_matches(const std::wstring& pattern, std::vector<find_entry>& matches)
{
    WIN32_FIND_DATAW found{};
    const HANDLE handle = FindFirstFileW(pattern.c_str(), &found);
    if (handle == INVALID_HANDLE_VALUE)
        return;
    do {
        // A name the code page can't hold can't be opened by its ANSI name
        // either; like FindFirstFileA, the conversion puts '?' in its place.
        char name[MAX_PATH * 2];
        if (WideCharToMultiByte(file_code_page(), 0, found.cFileName, -1, name, sizeof name,
                                nullptr, nullptr) == 0)
            continue;
        find_entry match;
        match.attributes = found.dwFileAttributes;
        match.name = name;
        matches.push_back(std::move(match));
    } while (FindNextFileW(handle, &found) != 0);
    FindClose(handle);
}

HANDLE open_for_reading(const std::string& path)
{
    // Shared for reading and writing, as the CRT's fopen shares, so a kit
    // open in another program can still be read.
    constexpr DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE;
    std::wstring extended;
    switch (extended_path(path, extended)) {
    case path_form::ansi:
        return CreateFileA(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    case path_form::extended:
        return CreateFileW(extended.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    case path_form::invalid:
        break;
    }
    return INVALID_HANDLE_VALUE;
}

}  // namespace

search_result search_start(const std::string& pattern, directory_search& search,
                           find_entry& entry)
{
    search = directory_search{};
    std::wstring extended;
    switch (extended_path(pattern, extended)) {
    case path_form::ansi:
        collect_matches(pattern, search.matches);
        break;
    case path_form::extended:
        collect_matches(extended, search.matches);
        break;
    case path_form::invalid:
        break;
    }
    return search_next(search, entry);
}

search_result search_next(directory_search& search, find_entry& entry)
{
    if (search.next_match >= search.matches.size())
        return search_result::none_left;
    entry = search.matches[search.next_match++];
    return search_result::found;
}

bool is_path_separator(char c)
{
    // A drive colon ends the directory part too: "C:*.drumkit" searches the
    // current directory of drive C, so its kits must be opened there.
    return c == '\\' || c == '/' || c == ':';
}

open_result open_input_file(const std::string& path, input_file& file)
{
    const HANDLE handle = open_for_reading(path);
    if (handle == INVALID_HANDLE_VALUE)
        return open_result::failed;
    BY_HANDLE_FILE_INFORMATION information{};
    if (!is_disk_file(handle) || GetFileInformationByHandle(handle, &information) == 0 ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        CloseHandle(handle);
        return open_result::failed;
    }
    const std::uint64_t size_bytes =
        static_cast<std::uint64_t>(information.nFileSizeHigh) << 32 | information.nFileSizeLow;
    if (size_bytes > static_cast<std::uint64_t>(INT64_MAX)) {
        CloseHandle(handle);
        return open_result::failed;
    }

    // From here the descriptor owns the handle: closing it closes both.
    const int descriptor = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_RDONLY);
    if (descriptor == -1) {
        CloseHandle(handle);
        return open_result::failed;
    }
    std::FILE* stream = _fdopen(descriptor, "rb");
    if (stream == nullptr) {
        _close(descriptor);
        return open_result::failed;
    }
    file.stream = stream;
    file.size_bytes = static_cast<std::int64_t>(size_bytes);
    file.position_bytes = 0;
    return open_result::opened;
}

std::size_t read_input(input_file& file, void* buffer, std::size_t bytes)
{
    const std::size_t delivered = std::fread(buffer, 1, bytes, file.stream);
    file.position_bytes += static_cast<std::int64_t>(delivered);
    return delivered;
}

bool skip_input(input_file& file, std::int64_t bytes)
{
    if (bytes < 0 || file.size_bytes - file.position_bytes < bytes)
        return false;
    // fseek takes a 32-bit long here; kits past 2 GiB need the 64-bit seek.
    if (_fseeki64(file.stream, bytes, SEEK_CUR) != 0)
        return false;
    file.position_bytes += bytes;
    return true;
}

void close_input(input_file& file)
{
    if (file.stream != nullptr)
        std::fclose(file.stream);
    file = input_file{};
}

bool path_exists(const std::string& name)
{
    return GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

create_result create_output_file(const std::string& name, output_file& file)
{
    // CREATE_NEW refuses any existing name in the same call that creates,
    // so a file that appeared since the existence check is never replaced.
    const HANDLE handle =
        CreateFileA(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS
                   ? create_result::exists
                   : create_result::failed;
    }
    // A sample called "con" or "nul" would otherwise be written to a device:
    // such a name is one the file system won't hold. Nothing was created, so
    // nothing is removed.
    if (!is_disk_file(handle)) {
        CloseHandle(handle);
        return create_result::failed;
    }

    // Without _O_TEXT the descriptor is binary: the bytes go out unchanged.
    const int descriptor = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_WRONLY);
    if (descriptor == -1) {
        CloseHandle(handle);
        remove_file(name);
        return create_result::failed;
    }
    file.descriptor = descriptor;
    file.name = name;
    return create_result::created;
}

bool write_output(output_file& file, const void* data, std::size_t bytes)
{
    // _write takes an unsigned count and returns an int: no more than
    // INT_MAX bytes per call.
    constexpr std::size_t max_chunk_bytes = INT_MAX;
    const char* next = static_cast<const char*>(data);
    while (bytes > 0) {
        const std::size_t chunk_bytes = bytes < max_chunk_bytes ? bytes : max_chunk_bytes;
        const int written =
            _write(file.descriptor, next, static_cast<unsigned int>(chunk_bytes));
        if (written <= 0)
            return false;
        next += written;
        bytes -= static_cast<std::size_t>(written);
    }
    return true;
}

finish_result finish_output(output_file& file)
{
    const int closed = _close(file.descriptor);
    file.descriptor = -1;
    if (closed != 0) {
        remove_file(file.name);
        return finish_result::failed;
    }
    return finish_result::finished;
}

void abandon_output(output_file& file)
{
    if (file.descriptor >= 0)
        _close(file.descriptor);
    file.descriptor = -1;
    remove_file(file.name);
}

}  // namespace zeverive
