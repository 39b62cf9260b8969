// Windows hosts: output files. Each is written under a hidden name of its
// own and moved under its name only when complete. Its handle, held until then, has delete access and shares only
// reading and deleting, so no other program can open the file in a way that
// blocks its move or its removal; antivirus, backup and sync clients that
// still get in the way for a moment are waited for, about a second.
#include "platform.h"
#include "windows_host.h"

#include <cstdint>
#include <fcntl.h>
#include <io.h>

namespace zeverive {

namespace {

using windows::discard_temporary;
using windows::forget_partial;
using windows::partial_files_lock;
using windows::path_use;
using windows::remember_partial;
using windows::wide_path;

constexpr DWORD settable_attributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                      FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

bool read_attributes(HANDLE handle, DWORD& attributes, host_error& error)
{
    FILE_BASIC_INFO basic{};
    if (GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) == 0) {
        error.code = GetLastError();
        return false;
    }
    attributes = basic.FileAttributes;
    return true;
}

// The times stay as they are (zero means unchanged), and so does every
// attribute that can't be set this way.
bool write_attributes(HANDLE handle, DWORD attributes, host_error& error)
{
    FILE_BASIC_INFO basic{};
    basic.FileAttributes = attributes & settable_attributes;
    if (basic.FileAttributes == 0)
        basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    if (SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic) == 0) {
        error.code = GetLastError();
        return false;
    }
    return true;
}

// Clears the hidden bit and no other. A file system that refuses the change
// but never kept the bit (some shares) leaves nothing to clear: true too.
bool show_file(HANDLE handle, host_error& error)
{
    DWORD attributes = 0;
    if (!read_attributes(handle, attributes, error))
        return false;
    if ((attributes & FILE_ATTRIBUTE_HIDDEN) == 0 ||
        write_attributes(handle, attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN), error))
        return true;
    host_error ignored;
    return read_attributes(handle, attributes, ignored) && (attributes & FILE_ATTRIBUTE_HIDDEN) == 0;
}

// Should the file have to stay, it stays as it was written: hidden. Nothing
// more can be done if that fails too.
void hide_file(HANDLE handle)
{
    host_error ignored;
    DWORD attributes = 0;
    if (read_attributes(handle, attributes, ignored) && (attributes & FILE_ATTRIBUTE_HIDDEN) == 0)
        write_attributes(handle, attributes | FILE_ATTRIBUTE_HIDDEN, ignored);
}

// The errors of a file that another program holds for a moment.
bool held_by_another_program(DWORD error)
{
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
           error == ERROR_LOCK_VIOLATION;
}

// Calls `attempt` (0 or the error it met) until it succeeds or fails for
// another reason than a held file, waiting twice as long each time: seven
// tries within about a second. With a lock, each try holds it; the waits
// never do, so a console event is handled at once.
template <typename attempt_call>
DWORD retry_while_held(attempt_call attempt, SRWLOCK* lock)
{
    constexpr int tries = 7;
    DWORD wait_ms = 16;
    DWORD error = 0;
    for (int tried = 1;; ++tried) {
        if (lock != nullptr)
            AcquireSRWLockExclusive(lock);
        error = attempt();
        if (lock != nullptr)
            ReleaseSRWLockExclusive(lock);
        if (error == 0 || !held_by_another_program(error) || tried == tries)
            return error;
        Sleep(wait_ms);
        wait_ms *= 2;
    }
}

// Through the handle, so no name can lead elsewhere; the file goes when its
// last handle is closed.
DWORD delete_on_close(HANDLE handle)
{
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    if (SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != 0)
        return 0;
    return GetLastError();
}

HANDLE handle_of(const output_file& file)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(file.descriptor));
}

// Closes the file for good; from here the console handler leaves it alone.
void close_temporary(output_file& file)
{
    AcquireSRWLockExclusive(&partial_files_lock());
    if (file.descriptor >= 0) {
        forget_partial(handle_of(file));
        _close(file.descriptor);
    }
    ReleaseSRWLockExclusive(&partial_files_lock());
    file.descriptor = -1;
}

// A hidden file under a name of our own in the output directory, published
// under the file's name once complete. Owns the handle, also on failure.
create_result wrap_temporary(HANDLE handle, const std::string& temporary, output_file& file)
{
    // A device never receives the bytes: only a file on a disk will be
    // given the file's name.
    int descriptor = -1;
    if (GetFileType(handle) == FILE_TYPE_DISK)
        descriptor = _open_osfhandle(reinterpret_cast<std::intptr_t>(handle), _O_WRONLY);
    else
        file.error.text = "not a file on a disk";
    if (descriptor == -1) {
        discard_temporary(handle);
        AcquireSRWLockExclusive(&partial_files_lock());
        forget_partial(handle);
        CloseHandle(handle);
        ReleaseSRWLockExclusive(&partial_files_lock());
        return create_result::failed;
    }
    // Without _O_TEXT the descriptor is binary: the bytes go out unchanged.
    file.descriptor = descriptor;
    file.temporary_name = temporary;
    return create_result::created;
}

bool is_exists_error(DWORD error)
{
    return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

// What a failed move means for the file: its name taken, a name the file
// system won't hold, or a failure of the disk or the share.
finish_result move_failure(DWORD error)
{
    switch (error) {
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return finish_result::exists;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DIRECTORY:
        return finish_result::name_refused;
    default:
        return finish_result::failed;
    }
}

// Under the lock: once the file has its name, the handle names a finished
// file, which the console handler must not remove.
DWORD move_into_place(HANDLE handle, const std::wstring& from, const std::wstring& to)
{
    // Without MOVEFILE_REPLACE_EXISTING the move never replaces what stands
    // under the name, even if it appeared a moment ago.
    if (MoveFileExW(from.c_str(), to.c_str(), 0) == 0)
        return GetLastError();
    forget_partial(handle);
    return 0;
}

constexpr const char* device_name_reason =
    "the name of a device on Windows (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9), "
    "whatever follows its first dot";

}  // namespace

void windows::discard_temporary(HANDLE handle)
{
    hide_file(handle);
    retry_while_held([handle] { return delete_on_close(handle); }, nullptr);
}

create_result create_output_file(const std::string& directory, const std::string& name,
                                 output_file& file)
{
    file = output_file{};
    file.name = join_path(directory, name);
    // Before anything is made: a long path's "\\?\" form would make a file
    // of that name that no program can open by it, any other form reaches
    // the device, and Windows versions differ in which names they take so.
    if (is_device_name(name)) {
        file.error.text = device_name_reason;
        return create_result::failed;
    }
    static unsigned serial = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temporary = join_path(
            directory, ".zeverive-" + std::to_string(GetCurrentProcessId()) + "-" +
                           std::to_string(serial++) + ".tmp");
        std::wstring wide;
        if (!wide_path(temporary, path_use::open, wide)) {
            file.error.code = ERROR_FILENAME_EXCED_RANGE;
            return create_result::failed;
        }
        AcquireSRWLockExclusive(&partial_files_lock());
        // CREATE_NEW never takes over another run's temporary file.
        const HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE | DELETE | FILE_READ_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_HIDDEN, nullptr);
        const DWORD error = GetLastError();
        if (handle != INVALID_HANDLE_VALUE)
            remember_partial(handle);
        ReleaseSRWLockExclusive(&partial_files_lock());
        if (handle != INVALID_HANDLE_VALUE)
            return wrap_temporary(handle, temporary, file);
        file.error.code = error;
        if (!is_exists_error(error))
            return create_result::failed;
    }
    return create_result::failed;
}

bool write_output(output_file& file, const void* data, std::size_t bytes)
{
    const char* next = static_cast<const char*>(data);
    while (bytes > 0) {
        const std::size_t chunk_bytes = bytes < output_block_bytes ? bytes : output_block_bytes;
        const int written =
            _write(file.descriptor, next, static_cast<unsigned int>(chunk_bytes));
        if (written <= 0) {
            file.error.code = GetLastError();
            return false;
        }
        next += written;
        bytes -= static_cast<std::size_t>(written);
    }
    return true;
}

bool write_output_at(output_file& file, std::uint64_t offset, const void* data, std::size_t bytes)
{
    if (_lseeki64(file.descriptor, static_cast<__int64>(offset), SEEK_SET) < 0) {
        file.error.code = GetLastError();
        return false;
    }
    const bool written = write_output(file, data, bytes);
    if (_lseeki64(file.descriptor, 0, SEEK_END) < 0 && written) {
        file.error.code = GetLastError();
        return false;
    }
    return written;
}

finish_result finish_output(output_file& file)
{
    const HANDLE handle = handle_of(file);
    finish_result result = finish_result::finished;
    std::wstring from;
    std::wstring to;
    if (!show_file(handle, file.error)) {
        result = finish_result::failed;
    } else if (!wide_path(file.temporary_name, path_use::open, from) ||
               !wide_path(file.name, path_use::open, to)) {
        file.error.code = ERROR_FILENAME_EXCED_RANGE;
        result = finish_result::name_refused;
    } else {
        const DWORD error =
            retry_while_held([handle, &from, &to] { return move_into_place(handle, from, to); },
                             &partial_files_lock());
        if (error != 0) {
            file.error.code = error;
            result = move_failure(error);
        }
    }
    if (result != finish_result::finished)
        discard_temporary(handle);
    close_temporary(file);
    return result;
}

void abandon_output(output_file& file)
{
    if (file.descriptor >= 0)
        discard_temporary(handle_of(file));
    close_temporary(file);
}

}  // namespace zeverive
