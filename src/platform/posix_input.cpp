// POSIX hosts: kits are read on descriptors through a buffer of our own
// rather than stdio's, so a sample's data and the entry after it arrive in
// one readv, and a listing reads nothing but the entries' heads.
#include "platform.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace zeverive {

struct host_input {
    int descriptor = -1;
    read_pattern pattern = read_pattern::whole_kit;
    std::unique_ptr<unsigned char[]> buffer;
    std::size_t begin = 0;  // next buffered byte
    std::size_t end = 0;    // one past the last buffered byte
    std::size_t zero_scan_bytes = 0;  // the next refill while passing zeros
};

namespace {

// Test builds shrink the buffer to a few bytes, so that every kit of the
// suite has its fields cut by the buffer's edges in every possible way.
#ifdef ZEVERIVE_INPUT_BUFFER_BYTES
constexpr std::size_t input_buffer_bytes = ZEVERIVE_INPUT_BUFFER_BYTES;
#else
constexpr std::size_t input_buffer_bytes = 64 * 1024;
#endif
static_assert(input_buffer_bytes > 0);

void record_error(input_file& file, int error)
{
    file.error = host_error{static_cast<std::uint32_t>(error), nullptr};
}

// Fills `wanted` bytes at `out` from the descriptor, letting whatever else
// the same call brings land in the buffer (unless only heads are read).
// Returns the bytes put at `out`.
std::size_t read_through(input_file& file, unsigned char* out, std::size_t wanted)
{
    host_input& input = *file.host;
    const std::size_t ahead_bytes =
        input.pattern == read_pattern::whole_kit ? input_buffer_bytes : 0;
    std::size_t delivered = 0;
    while (delivered < wanted) {
        iovec parts[2] = {{out + delivered, wanted - delivered},
                          {input.buffer.get(), ahead_bytes}};
        const ssize_t got = ::readv(input.descriptor, parts, ahead_bytes > 0 ? 2 : 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            record_error(file, errno);
        if (got <= 0)
            break;
        const auto got_bytes = static_cast<std::size_t>(got);
        if (got_bytes > wanted - delivered) {
            input.begin = 0;
            input.end = got_bytes - (wanted - delivered);
            delivered = wanted;
        } else {
            delivered += got_bytes;
        }
    }
    return delivered;
}

// Refills the empty buffer while passing zeros; false at the end of the
// file or on an error. Reading only heads, the refills start at one byte
// and double, so that no run of zeros pulls in more than its own length of
// what follows it, and the usual kit, without zeros, none at all.
bool refill_for_zero_scan(input_file& file)
{
    host_input& input = *file.host;
    std::size_t wanted = input_buffer_bytes;
    if (input.pattern == read_pattern::heads_only) {
        input.zero_scan_bytes = std::min(input_buffer_bytes, std::max<std::size_t>(
                                                                 1, 2 * input.zero_scan_bytes));
        wanted = input.zero_scan_bytes;
    }
    for (;;) {
        const ssize_t got = ::read(input.descriptor, input.buffer.get(), wanted);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            record_error(file, errno);
        input.begin = 0;
        input.end = got > 0 ? static_cast<std::size_t>(got) : 0;
        return got > 0;
    }
}

#ifdef SEEK_DATA
// Where the descriptor stands: the caller's position plus what is buffered.
off_t descriptor_offset(const input_file& file)
{
    return static_cast<off_t>(file.position_bytes) +
           static_cast<off_t>(file.host->end - file.host->begin);
}
#endif

const unsigned char* first_non_zero(const unsigned char* begin, const unsigned char* end)
{
    // Eight bytes at a time: a kit may hold gigabytes of zeros before its
    // first entry.
    while (end - begin >= 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, begin, sizeof word);
        if (word != 0)
            break;
        begin += 8;
    }
    while (begin != end && *begin == 0)
        ++begin;
    return begin;
}

}  // namespace

open_result open_input_file(const std::string& path, read_pattern pattern, input_file& file)
{
    file = input_file{};
    // O_NONBLOCK so that a pipe among the matches fails here instead of
    // waiting for a writer that never comes.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) {
        record_error(file, errno);
        return open_result::failed;
    }
    struct stat status {};
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (::fstat(descriptor, &status) != 0 || flags < 0 ||
        ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        record_error(file, errno);
        ::close(descriptor);
        return open_result::failed;
    }
    if (!S_ISREG(status.st_mode)) {
        file.error.text = "not a regular file";
        ::close(descriptor);
        return open_result::failed;
    }
    auto* input = new (std::nothrow) host_input;
    if (input != nullptr)
        input->buffer.reset(new (std::nothrow) unsigned char[input_buffer_bytes]);
    if (input == nullptr || !input->buffer) {
        delete input;
        ::close(descriptor);
        record_error(file, ENOMEM);
        return open_result::failed;
    }
    input->descriptor = descriptor;
    input->pattern = pattern;
    file.host = input;
    file.size_bytes = status.st_size;
    file.position_bytes = 0;
    return open_result::opened;
}

std::size_t read_input(input_file& file, void* buffer, std::size_t bytes)
{
    host_input& input = *file.host;
    auto* out = static_cast<unsigned char*>(buffer);
    const std::size_t buffered = std::min(bytes, input.end - input.begin);
    std::memcpy(out, input.buffer.get() + input.begin, buffered);
    input.begin += buffered;
    std::size_t delivered = buffered;
    if (delivered < bytes) {
        // The buffer is empty now; whatever read_through leaves in it is new.
        input.begin = input.end = 0;
        delivered += read_through(file, out + delivered, bytes - delivered);
    }
    file.position_bytes += static_cast<std::int64_t>(delivered);
    return delivered;
}

void unread_byte(input_file& file)
{
    host_input& input = *file.host;
    if (file.position_bytes == 0)
        return;
    // A byte that arrived with the buffer's contents is still there; one
    // that read_through put straight into the caller's memory is not, and
    // the descriptor must go back for it.
    if (input.begin > 0) {
        --input.begin;
    } else {
        if (::lseek(input.descriptor, static_cast<off_t>(file.position_bytes - 1), SEEK_SET) < 0)
            return;
        input.begin = input.end = 0;
    }
    --file.position_bytes;
}

zero_skip skip_zero_bytes(input_file& file)
{
    host_input& input = *file.host;
    for (;;) {
        const unsigned char* begin = input.buffer.get() + input.begin;
        const unsigned char* end = input.buffer.get() + input.end;
        const unsigned char* found = first_non_zero(begin, end);
        file.position_bytes += found - begin;
        input.begin = static_cast<std::size_t>(found - input.buffer.get());
        if (found != end || file.position_bytes >= file.size_bytes)
            return zero_skip::done;
        if (interrupt_requested())
            return zero_skip::interrupted;
#ifdef SEEK_DATA
        // The holes of a sparse file read as zeros without being stored:
        // jump over them instead of reading them.
        const off_t data = ::lseek(input.descriptor, descriptor_offset(file), SEEK_DATA);
        if (data < 0 && errno == ENXIO) {
            if (::lseek(input.descriptor, 0, SEEK_END) >= 0)
                file.position_bytes = file.size_bytes;
            return zero_skip::done;
        }
        if (data > 0)
            file.position_bytes = data;
#endif
        if (!refill_for_zero_scan(file))
            return zero_skip::done;
    }
}

bool skip_input(input_file& file, std::int64_t bytes)
{
    if (bytes < 0 || file.size_bytes - file.position_bytes < bytes)
        return false;
    host_input& input = *file.host;
    const auto buffered = static_cast<std::int64_t>(input.end - input.begin);
    if (bytes <= buffered) {
        input.begin += static_cast<std::size_t>(bytes);
    } else {
        if (::lseek(input.descriptor, static_cast<off_t>(bytes - buffered), SEEK_CUR) < 0)
            return false;
        input.begin = input.end = 0;
    }
    file.position_bytes += bytes;
    return true;
}

bool seek_input(input_file& file, std::int64_t offset)
{
    if (offset < 0 || offset > file.size_bytes)
        return false;
    host_input& input = *file.host;
    // The buffer holds the file's bytes from `position - begin` on, whether
    // handed out already or not.
    const std::int64_t buffer_start = file.position_bytes - static_cast<std::int64_t>(input.begin);
    const std::int64_t buffer_end = buffer_start + static_cast<std::int64_t>(input.end);
    if (offset >= buffer_start && offset <= buffer_end) {
        input.begin = static_cast<std::size_t>(offset - buffer_start);
        file.position_bytes = offset;
        return true;
    }
    if (::lseek(input.descriptor, static_cast<off_t>(offset), SEEK_SET) < 0) {
        record_error(file, errno);
        return false;
    }
    input.begin = input.end = 0;
    file.position_bytes = offset;
    return true;
}

std::size_t peek_input(input_file& file, std::int64_t offset, void* buffer, std::size_t bytes)
{
    host_input& input = *file.host;
    const std::int64_t buffer_start = file.position_bytes - static_cast<std::int64_t>(input.begin);
    const std::int64_t buffer_end = buffer_start + static_cast<std::int64_t>(input.end);
    if (offset >= buffer_start && offset + static_cast<std::int64_t>(bytes) <= buffer_end) {
        std::memcpy(buffer, input.buffer.get() + (offset - buffer_start), bytes);
        return bytes;
    }
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t delivered = 0;
    while (delivered < bytes) {
        const ssize_t got = ::pread(input.descriptor, out + delivered, bytes - delivered,
                                    static_cast<off_t>(offset + static_cast<std::int64_t>(delivered)));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            record_error(file, errno);
        if (got <= 0)
            break;
        delivered += static_cast<std::size_t>(got);
    }
    return delivered;
}

void close_input(input_file& file)
{
    if (file.host != nullptr) {
        ::close(file.host->descriptor);
        delete file.host;
    }
    file = input_file{};
}

}  // namespace zeverive
