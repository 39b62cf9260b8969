// Windows hosts: a kit is a Win32 handle wrapped in a CRT stream, whose
// buffer reads it; only a file on a disk is opened.
#include "platform.h"
#include "windows_host.h"

#include <cstdint>
#include <cstdio>
#include <new>
#include <string>
#include <fcntl.h>
#include <io.h>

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

}  // namespace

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

zero_skip skip_zero_bytes(input_file& file)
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
            return zero_skip::done;
        }
        if (got < sizeof block)
            return zero_skip::done;
        if (interrupt_requested())
            return zero_skip::interrupted;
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

}  // namespace zeverive
