// POSIX hosts: the search reads the directory itself and matches names with
// wildcard_match; kits are read on descriptors through a buffer of our own,
// and each WAV file goes out in one write before it gets its name.
#include "platform.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <new>
#include <dirent.h>
#include <fcntl.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace zeverive {

namespace {

struct split_pattern {
    std::string directory;
    std::string name_pattern;
};

split_pattern split_at_last_slash(const std::string& pattern)
{
    const std::size_t slash = pattern.rfind('/');
    if (slash == std::string::npos)
        return {".", pattern};
    // "/x*" searches the root, not the empty path.
    std::string directory = slash == 0 ? std::string("/") : pattern.substr(0, slash);
    return {directory, pattern.substr(slash + 1)};
}

std::uint32_t attributes_of(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        return directory_attribute;
    return 0;
}

void collect_matches(const split_pattern& split, std::vector<find_entry>& matches)
{
    DIR* directory = ::opendir(split.directory.c_str());
    if (directory == nullptr)
        return;
    while (const dirent* item = ::readdir(directory)) {
        const std::string_view name(item->d_name);
        if (!wildcard_match(split.name_pattern, name))
            continue;
        find_entry entry;
        entry.name = std::string(name);
        entry.attributes = attributes_of(split.directory + "/" + entry.name);
        matches.push_back(std::move(entry));
    }
    ::closedir(directory);
}

}  // namespace

search_result search_start(const std::string& pattern, directory_search& search,
                           find_entry& entry)
{
    search = directory_search{};
    collect_matches(split_at_last_slash(pattern), search.matches);
    return search_next(search, entry);
}

bool is_path_separator(char c)
{
    return c == '/';
}

// The kit is read through a buffer of our own rather than stdio's: a
// sample's data and the entry after it then arrive in one readv.
struct host_input {
    int descriptor = -1;
    std::unique_ptr<unsigned char[]> buffer;
    std::size_t begin = 0;  // next buffered byte
    std::size_t end = 0;    // one past the last buffered byte
};

namespace {

constexpr std::size_t input_buffer_bytes = 64 * 1024;

// Fills `wanted` bytes at `out` from the descriptor, letting whatever else
// the same call brings land in the buffer. Returns the bytes put at `out`.
std::size_t read_through(host_input& input, unsigned char* out, std::size_t wanted)
{
    std::size_t delivered = 0;
    while (delivered < wanted) {
        iovec parts[2] = {{out + delivered, wanted - delivered},
                          {input.buffer.get(), input_buffer_bytes}};
        const ssize_t got = ::readv(input.descriptor, parts, 2);
        if (got < 0 && errno == EINTR)
            continue;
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

}  // namespace

open_result open_input_file(const std::string& path, input_file& file)
{
    // O_NONBLOCK so that a pipe among the matches fails here instead of
    // waiting for a writer that never comes.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return open_result::failed;
    struct stat status {};
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || flags < 0 ||
        ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(descriptor);
        return open_result::failed;
    }
    auto* input = new (std::nothrow) host_input;
    if (input != nullptr)
        input->buffer.reset(new (std::nothrow) unsigned char[input_buffer_bytes]);
    if (input == nullptr || !input->buffer) {
        delete input;
        ::close(descriptor);
        return open_result::failed;
    }
    input->descriptor = descriptor;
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
        delivered += read_through(input, out + delivered, bytes - delivered);
    }
    file.position_bytes += static_cast<std::int64_t>(delivered);
    return delivered;
}

void unread_byte(input_file& file)
{
    if (file.host->begin > 0) {
        --file.host->begin;
        --file.position_bytes;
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

void close_input(input_file& file)
{
    if (file.host != nullptr) {
        ::close(file.host->descriptor);
        delete file.host;
    }
    file = input_file{};
}

bool path_exists(const std::string& name)
{
    struct stat status {};
    return ::lstat(name.c_str(), &status) == 0;
}

namespace {

// How this directory lets us publish a finished file without replacing
// anything. Found out on the first file and kept for the run.
enum class publish_method { unnamed_file, hidden_file, direct };

publish_method current_method = publish_method::unnamed_file;

// What a signal must remove: the file being written under a name, if any.
// Fixed storage, because the handler may touch nothing else.
char interrupted_path[4096];
volatile std::sig_atomic_t interrupted_path_set = 0;

void remember_partial(const std::string& path)
{
    interrupted_path_set = 0;
    if (path.size() >= sizeof interrupted_path)
        return;
    std::memcpy(interrupted_path, path.c_str(), path.size() + 1);
    interrupted_path_set = 1;
}

void forget_partial()
{
    interrupted_path_set = 0;
}

extern "C" void remove_partial_and_die(int signal_number)
{
    if (interrupted_path_set != 0)
        ::unlink(interrupted_path);
    std::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

void install_interrupt_cleanup()
{
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction action {};
        action.sa_handler = remove_partial_and_die;
        sigemptyset(&action.sa_mask);
        struct sigaction previous {};
        // A signal the caller chose to ignore stays ignored.
        if (::sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN)
            ::sigaction(signal_number, &action, nullptr);
    }
}

bool unsupported(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOSYS ||
           error == EPERM;
}

// What a refused link or rename under the final name means.
finish_result publish_error(int error)
{
    if (error == EEXIST)
        return finish_result::exists;
    if (error == EINVAL || error == ENAMETOOLONG || error == EILSEQ)
        return finish_result::name_refused;
    return finish_result::failed;
}

create_result open_exclusive(const std::string& path, int& descriptor)
{
    // O_EXCL refuses any existing name, a dangling symbolic link included.
    descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor >= 0)
        return create_result::created;
    return errno == EEXIST ? create_result::exists : create_result::failed;
}

create_result create_hidden(output_file& file)
{
    static unsigned serial = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temporary = ".zeverive-" + std::to_string(::getpid()) + "-" +
                                      std::to_string(serial++) + ".tmp";
        remember_partial(temporary);
        int descriptor = -1;
        const create_result created = open_exclusive(temporary, descriptor);
        if (created == create_result::created) {
            file.descriptor = descriptor;
            file.temporary_name = temporary;
            return created;
        }
        forget_partial();
        if (created == create_result::failed)
            return created;
    }
    return create_result::failed;
}

#ifdef O_TMPFILE
bool link_unnamed(int descriptor, const std::string& name, int& error)
{
    // AT_EMPTY_PATH needs a privilege; the /proc path does the same for
    // anyone. Once refused, don't ask again for every sample.
    static bool empty_path_refused = false;
    if (!empty_path_refused) {
        if (::linkat(descriptor, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0)
            return true;
        if (errno == EEXIST) {
            error = errno;
            return false;
        }
        empty_path_refused = true;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(descriptor);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    error = errno;
    return false;
}
#endif

// Publishes a finished hidden file without replacing anything; switches the
// run to direct writing when the directory offers no way to do so.
finish_result publish_hidden(output_file& file)
{
    if (::link(file.temporary_name.c_str(), file.name.c_str()) == 0) {
        ::unlink(file.temporary_name.c_str());
        return finish_result::finished;
    }
    int error = errno;
#ifdef RENAME_NOREPLACE
    if (unsupported(error)) {
        if (::renameat2(AT_FDCWD, file.temporary_name.c_str(), AT_FDCWD, file.name.c_str(),
                        RENAME_NOREPLACE) == 0)
            return finish_result::finished;
        error = errno;
    }
#endif
    if (unsupported(error)) {
        // Neither a hard link nor a no-replace rename, or a name this file
        // system refuses (FAT says EINVAL to both): claim the name with an
        // exclusive create, which tells the two apart, then put the
        // finished file over our own claim.
        int claim = -1;
        const create_result claimed = open_exclusive(file.name, claim);
        if (claimed == create_result::created) {
            current_method = publish_method::direct;
            ::close(claim);
            if (::rename(file.temporary_name.c_str(), file.name.c_str()) == 0)
                return finish_result::finished;
            ::unlink(file.name.c_str());
        }
        ::unlink(file.temporary_name.c_str());
        if (claimed == create_result::exists)
            return finish_result::exists;
        return claimed == create_result::failed ? finish_result::name_refused
                                                : finish_result::failed;
    }
    ::unlink(file.temporary_name.c_str());
    return publish_error(error);
}

}  // namespace

void prepare_host()
{
#ifdef __GLIBC__
    // Each sample gets one buffer of its own size, up to 20 MB. Left to its
    // defaults, glibc maps the first one fresh, then moves later ones to a
    // heap that must grow and be faulted in again; above the largest sample
    // these limits keep one heap region that is reused for every sample.
    constexpr int largest_buffer_bytes = 20000000 + 44;
    ::mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    ::mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    static_assert(largest_buffer_bytes < 32 * 1024 * 1024);
#endif
    install_interrupt_cleanup();
#ifdef O_TMPFILE
    // Without /proc an unnamed file could not be given its name later.
    if (::access("/proc/self/fd", X_OK) != 0)
        current_method = publish_method::hidden_file;
#endif
}

create_result create_output_file(const std::string& name, output_file& file)
{
    file = output_file{};
    file.name = name;
#ifdef O_TMPFILE
    if (current_method == publish_method::unnamed_file) {
        const int descriptor = ::open(".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (descriptor >= 0) {
            file.descriptor = descriptor;
            file.unnamed = true;
            return create_result::created;
        }
        if (!unsupported(errno))
            return create_result::failed;
        current_method = publish_method::hidden_file;
    }
#else
    if (current_method == publish_method::unnamed_file)
        current_method = publish_method::hidden_file;
#endif
    if (current_method == publish_method::hidden_file)
        return create_hidden(file);

    remember_partial(name);
    const create_result created = open_exclusive(name, file.descriptor);
    if (created != create_result::created)
        forget_partial();
    return created;
}

bool write_output(output_file& file, const void* data, std::size_t bytes)
{
    const char* next = static_cast<const char*>(data);
    while (bytes > 0) {
        const ssize_t written = ::write(file.descriptor, next, bytes);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        next += written;
        bytes -= static_cast<std::size_t>(written);
    }
    return true;
}

finish_result finish_output(output_file& file)
{
    finish_result result = finish_result::finished;
    const bool closed_after_publishing = file.unnamed;
    if (file.unnamed) {
#ifdef O_TMPFILE
        int error = 0;
        if (!link_unnamed(file.descriptor, file.name, error))
            result = publish_error(error);
#endif
    }
    if (::close(file.descriptor) != 0 && result == finish_result::finished) {
        // Whatever stands under our names is ours and incomplete.
        if (closed_after_publishing || file.temporary_name.empty())
            ::unlink(file.name.c_str());
        if (!file.temporary_name.empty())
            ::unlink(file.temporary_name.c_str());
        result = finish_result::failed;
    } else if (!file.temporary_name.empty() && result == finish_result::finished) {
        result = publish_hidden(file);
    }
    forget_partial();
    file.descriptor = -1;
    return result;
}

void abandon_output(output_file& file)
{
    if (file.descriptor >= 0)
        ::close(file.descriptor);
    file.descriptor = -1;
    if (!file.temporary_name.empty())
        ::unlink(file.temporary_name.c_str());
    else if (!file.unnamed)
        ::unlink(file.name.c_str());  // written directly under its name
    forget_partial();
}

}  // namespace zeverive
