// Windows hosts: the search is the system's own FindFirstFileA, wildcard rules
// and all; files are Win32 handles wrapped in CRT descriptors and streams. A
// WAV file is written under a hidden name of its own and moved under the
// sample's name only when complete.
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
#include <cstring>
#include <new>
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

void prepare_host()
{
    // The CRT's heap needs no tuning for one sample buffer at a time.
}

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

bool is_path_separator(char c)
{
    // A drive colon ends the directory part too: "C:*.drumkit" searches the
    // current directory of drive C, so its kits must be opened there.
    return c == '\\' || c == '/' || c == ':';
}

// Here the CRT's stream buffers the kit.
struct host_input {
    std::FILE* stream = nullptr;
};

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
    return delivered;
}

void unread_byte(input_file& file)
{
    // One byte back within the stream's buffer, without a seek.
    if (_fseeki64(file.host->stream, -1, SEEK_CUR) == 0)
        --file.position_bytes;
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

void close_input(input_file& file)
{
    if (file.host != nullptr) {
        std::fclose(file.host->stream);
        delete file.host;
    }
    file = input_file{};
}

bool path_exists(const std::string& name)
{
    return GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

namespace {

// What a console event (Ctrl-C, Ctrl-Break, a closed window) must remove:
// the temporary file being written, if any. The handler runs on a thread of
// its own, so the name sits in fixed storage behind a lock that the writing
// thread holds while it creates, publishes or removes a file.
SRWLOCK partial_guard = SRWLOCK_INIT;
char partial_path[64];
bool partial_path_set = false;

void remember_partial(const std::string& path)
{
    partial_path_set = path.size() < sizeof partial_path;
    if (partial_path_set)
        std::memcpy(partial_path, path.c_str(), path.size() + 1);
}

void forget_partial()
{
    partial_path_set = false;
}

BOOL WINAPI remove_partial_on_console_event(DWORD)
{
    AcquireSRWLockExclusive(&partial_guard);
    // Opened with FILE_SHARE_DELETE, so the remove works while the writing
    // thread still holds the file; it is gone when the process ends.
    if (partial_path_set)
        DeleteFileA(partial_path);
    // The lock is never given back: until the process has ended, the writing
    // thread must neither publish this file nor start another one.
    return FALSE;  // the default handler ends the process
}

void install_console_cleanup()
{
    // Should it fail, an interrupted run leaves its temporary file behind:
    // hidden, and never under a sample's name. Asked again with the next file.
    static bool installed = false;
    if (!installed)
        installed = SetConsoleCtrlHandler(remove_partial_on_console_event, TRUE) != 0;
}

// A hidden file under a name of our own in the current directory, published
// under the sample's name once complete. Owns the handle, also on failure.
create_result wrap_temporary(HANDLE handle, const std::string& temporary, output_file& file)
{
    // A device never receives a sample's bytes: only a file on a disk will
    // be given the sample's name.
    int descriptor = -1;
    if (is_disk_file(handle))
        descriptor = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_WRONLY);
    if (descriptor == -1) {
        CloseHandle(handle);
        AcquireSRWLockExclusive(&partial_guard);
        remove_file(temporary);
        forget_partial();
        ReleaseSRWLockExclusive(&partial_guard);
        return create_result::failed;
    }
    // Without _O_TEXT the descriptor is binary: the bytes go out unchanged.
    file.descriptor = descriptor;
    file.temporary_name = temporary;
    return create_result::created;
}

// Shown like any file the user made once it is complete; the times stay as
// they are (zero means unchanged).
bool make_visible(int descriptor)
{
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(descriptor));
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = FILE_ATTRIBUTE_ARCHIVE;
    return handle != INVALID_HANDLE_VALUE &&
           SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic) != 0;
}

bool is_exists_error(DWORD error)
{
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

}  // namespace

create_result create_output_file(const std::string& name, output_file& file)
{
    install_console_cleanup();
    file = output_file{};
    file.name = name;
    static unsigned serial = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temporary = ".zeverive-" + std::to_string(GetCurrentProcessId()) +
                                      "-" + std::to_string(serial++) + ".tmp";
        AcquireSRWLockExclusive(&partial_guard);
        // CREATE_NEW never takes over another run's temporary file.
        const HANDLE handle = CreateFileA(
            temporary.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
            nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
        const DWORD error = GetLastError();
        if (handle != INVALID_HANDLE_VALUE)
            remember_partial(temporary);
        ReleaseSRWLockExclusive(&partial_guard);
        if (handle != INVALID_HANDLE_VALUE)
            return wrap_temporary(handle, temporary, file);
        if (!is_exists_error(error))
            return create_result::failed;
    }
    return create_result::failed;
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
    const bool visible = make_visible(file.descriptor);
    const bool closed = _close(file.descriptor) == 0;
    file.descriptor = -1;

    finish_result result = finish_result::finished;
    AcquireSRWLockExclusive(&partial_guard);
    if (!visible || !closed) {
        result = finish_result::failed;
    } else if (MoveFileExA(file.temporary_name.c_str(), file.name.c_str(), 0) == 0) {
        // Without MOVEFILE_REPLACE_EXISTING the move never replaces what
        // stands under the name, even if it appeared a moment ago.
        result = is_exists_error(GetLastError()) ? finish_result::exists
                                                 : finish_result::name_refused;
    }
    if (result != finish_result::finished)
        remove_file(file.temporary_name);
    forget_partial();
    ReleaseSRWLockExclusive(&partial_guard);
    return result;
}

void abandon_output(output_file& file)
{
    if (file.descriptor >= 0)
        _close(file.descriptor);
    file.descriptor = -1;
    AcquireSRWLockExclusive(&partial_guard);
    remove_file(file.temporary_name);
    forget_partial();
    ReleaseSRWLockExclusive(&partial_guard);
}

}  // namespace zeverive
