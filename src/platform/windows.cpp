// Windows hosts: the search is the system's own FindFirstFileW, wildcard rules
// and all, and hands on each name in UTF-8, whatever the code page; kits are
// Win32 handles wrapped in CRT streams. Output files: windows_output.cpp.
#include "platform.h"
#include "windows_host.h"

#include <cstdint>
#include <cstdio>
#include <cwchar>
#include <new>
#include <string>
#include <string_view>
#include <vector>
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

using windows::path_use;
using windows::wide_path;

// Reserved device names ("CON", "NUL", "COM1") and pipes open like files;
// only a file on a disk counts.
bool is_disk_file(HANDLE handle)
{
    return GetFileType(handle) == FILE_TYPE_DISK;
}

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

HANDLE open_for_reading(const std::string& path)
{
    std::wstring wide;
    if (!wide_path(path, path_use::open, wide)) {
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    // Shared for reading and writing, as the CRT's fopen shares, so a kit
    // open in another program can still be read.
    return CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
}

DWORD attributes_of(const std::string& path)
{
    std::wstring wide;
    if (!wide_path(path, path_use::open, wide))
        return INVALID_FILE_ATTRIBUTES;
    return GetFileAttributesW(wide.c_str());
}

}  // namespace

std::string describe(const host_error& error)
{
    if (error.text != nullptr)
        return error.text;
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error.code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string described = length > 0 && text != nullptr ? windows::to_utf8(text, length)
                                                           : "error " + std::to_string(error.code);
    LocalFree(text);
    // The system's texts end in a line break of their own.
    while (!described.empty() && (described.back() == '\n' || described.back() == '\r' ||
                                  described.back() == ' '))
        described.pop_back();
    return described;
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

search_result search_start(const std::string& pattern, directory_search& search,
                           find_entry& entry)
{
    search = directory_search{};
    std::wstring wide;
    if (wide_path(pattern, path_use::open, wide))
        collect_matches(wide, search);
    return search_next(search, entry);
}

bool is_host_help_switch(const std::string& argument)
{
    return argument == "/?";
}

// Here the CRT's stream buffers the kit.
struct host_input {
    std::FILE* stream = nullptr;
};

open_result open_input_file(const std::string& path, read_pattern, input_file& file)
{
    file = input_file{};
    const HANDLE handle = open_for_reading(path);
    if (handle == INVALID_HANDLE_VALUE) {
        file.error.code = GetLastError();
        return open_result::failed;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!is_disk_file(handle) || GetFileInformationByHandle(handle, &information) == 0 ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        file.error.text = "not a file on a disk";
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
    auto* input = new (std::nothrow) host_input{stream};
    if (input == nullptr) {
        std::fclose(stream);
        return open_result::failed;
    }
    file.host = input;
    file.size_bytes = static_cast<std::int64_t>(size_bytes);
    file.position_bytes = 0;
    return open_result::opened;
}

std::size_t read_input(input_file& file, void* buffer, std::size_t bytes)
{
    const std::size_t delivered = std::fread(buffer, 1, bytes, file.host->stream);
    file.position_bytes += static_cast<std::int64_t>(delivered);
    if (delivered < bytes && std::ferror(file.host->stream) != 0)
        file.error.code = GetLastError();
    return delivered;
}

void unread_byte(input_file& file)
{
    // One byte back within the stream's buffer, without a seek.
    if (_fseeki64(file.host->stream, -1, SEEK_CUR) == 0)
        --file.position_bytes;
}

void skip_zero_bytes(input_file& file)
{
    unsigned char block[64 * 1024];
    for (;;) {
        const std::size_t got = std::fread(block, 1, sizeof block, file.host->stream);
        std::size_t zeros = 0;
        while (zeros < got && block[zeros] == 0)
            ++zeros;
        file.position_bytes += static_cast<std::int64_t>(zeros);
        if (zeros < got) {
            // Back to the byte that is not zero, for the caller to read.
            if (_fseeki64(file.host->stream, static_cast<std::int64_t>(zeros) -
                                                 static_cast<std::int64_t>(got),
                          SEEK_CUR) != 0)
                file.position_bytes += static_cast<std::int64_t>(got - zeros);
            return;
        }
        if (got < sizeof block)
            return;
    }
}

bool skip_input(input_file& file, std::int64_t bytes)
{
    if (bytes < 0 || file.size_bytes - file.position_bytes < bytes)
        return false;
    // fseek takes a 32-bit long here; kits past 2 GiB need the 64-bit seek.
    if (_fseeki64(file.host->stream, bytes, SEEK_CUR) != 0)
        return false;
    file.position_bytes += bytes;
    return true;
}

bool seek_input(input_file& file, std::int64_t offset)
{
    if (offset < 0 || offset > file.size_bytes)
        return false;
    if (_fseeki64(file.host->stream, offset, SEEK_SET) != 0) {
        file.error.code = GetLastError();
        return false;
    }
    file.position_bytes = offset;
    return true;
}

std::size_t peek_input(input_file& file, std::int64_t offset, void* buffer, std::size_t bytes)
{
    // The stream keeps its own buffer; going there and back is what it
    // offers, and a failed return shows at the next read.
    const std::int64_t here = file.position_bytes;
    if (!seek_input(file, offset))
        return 0;
    const std::size_t delivered = read_input(file, buffer, bytes);
    const host_error error = file.error;
    if (!seek_input(file, here))
        return 0;
    file.error = error;
    return delivered;
}

void close_input(input_file& file)
{
    if (file.host != nullptr) {
        std::fclose(file.host->stream);
        delete file.host;
    }
    file = input_file{};
}

std::string host_directory_path(const std::string& path)
{
    std::string trimmed;
    std::size_t part_start = 0;
    const auto end_part = [&](std::size_t end) {
        std::string part = path.substr(part_start, end - part_start);
        // "." and ".." are steps, not names; a drive's "C:" has no ending.
        if (part != "." && part != "..")
            while (!part.empty() && (part.back() == ' ' || part.back() == '.'))
                part.pop_back();
        trimmed += part;
    };
    for (const std::size_t separator :
         windows::separator_offsets(path, "\\/", windows::text_bytes::utf8)) {
        end_part(separator);
        trimmed.push_back(path[separator]);
        part_start = separator + 1;
    }
    end_part(path.size());
    return trimmed;
}

bool path_exists(const std::string& path)
{
    // A device answers to its name in every directory, but no file stands
    // there: creating one is refused instead of skipped as existing.
    if (is_device_name(path.substr(
            windows::after_last_separator(path, "\\/:", windows::text_bytes::utf8))))
        return false;
    return attributes_of(path) != INVALID_FILE_ATTRIBUTES;
}

bool is_directory(const std::string& path)
{
    const DWORD attributes = attributes_of(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

directory_result make_directories(const std::string& path, host_error& error)
{
    // Each prefix that ends before a separator, then the whole path; a
    // drive ("C:") or a share's root can't be made and needn't be.
    std::vector<std::size_t> ends =
        windows::separator_offsets(path, "\\/", windows::text_bytes::utf8);
    ends.push_back(path.size());
    for (const std::size_t end : ends) {
        const std::string part = path.substr(0, end);
        if (part.empty() || part.back() == ':' || is_directory(part))
            continue;
        std::wstring wide;
        if (!wide_path(part, path_use::make_directory, wide)) {
            error.code = ERROR_INVALID_NAME;
            return directory_result::failed;
        }
        if (CreateDirectoryW(wide.c_str(), nullptr) == 0 && GetLastError() != ERROR_ALREADY_EXISTS) {
            error.code = GetLastError();
            return directory_result::failed;
        }
    }
    if (!is_directory(path)) {
        error.code = ERROR_DIRECTORY;
        return directory_result::failed;
    }
    return directory_result::ready;
}

}  // namespace zeverive
