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

// Follows symbolic links: a link to a directory is reported as one.
std::uint32_t attributes_of(const std::string& path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
        return directory_attribute;
    return 0;
}

// The listing's own word where it has one: in a directory that may be
// listed but not entered, stat fails for every entry, and a subdirectory
// would be taken for a kit that can't be opened.
std::uint32_t attributes_of(const std::string& directory, const dirent& item)
{
#ifdef _DIRENT_HAVE_D_TYPE
    if (item.d_type == DT_DIR)
        return directory_attribute;
    if (item.d_type != DT_UNKNOWN && item.d_type != DT_LNK)
        return 0;
#endif
    return attributes_of(directory + "/" + item.d_name);
}

void collect_matches(const split_pattern& split, directory_search& search)
{
    std::vector<find_entry>& matches = search.matches;
    DIR* directory = ::opendir(split.directory.c_str());
    if (directory == nullptr) {
        search.error.code = static_cast<std::uint32_t>(errno);
        return;
    }
    while (const dirent* item = ::readdir(directory)) {
        const std::string_view name(item->d_name);
        if (!wildcard_match(split.name_pattern, name))
            continue;
        find_entry entry;
        entry.name = std::string(name);
        entry.attributes = attributes_of(split.directory, *item);
        matches.push_back(std::move(entry));
    }
    ::closedir(directory);
}

bool holds_wildcard(const std::string& name_pattern)
{
    return name_pattern.find_first_of("*?") != std::string::npos;
}

// A name without wildcards is looked up, not searched for: a directory may
// let us open a file we name without letting us list it.
void look_up_name(const split_pattern& split, directory_search& search)
{
    if (split.name_pattern.empty())
        return;
    const std::string path = split.directory + "/" + split.name_pattern;
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) {
        search.error.code = static_cast<std::uint32_t>(errno);
        return;
    }
    find_entry entry;
    entry.name = split.name_pattern;
    entry.attributes = attributes_of(path);
    search.matches.push_back(std::move(entry));
}

}  // namespace

search_result search_start(const std::string& pattern, directory_search& search,
                           find_entry& entry)
{
    search = directory_search{};
    const split_pattern split = split_at_last_slash(pattern);
    if (holds_wildcard(split.name_pattern))
        collect_matches(split, search);
    else
        look_up_name(split, search);
    return search_next(search, entry);
}

std::size_t directory_part_bytes(const std::string& pattern)
{
    const std::size_t slash = pattern.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

std::size_t name_part_start(const std::string& stored_name)
{
    const std::size_t last_separator = stored_name.find_last_of("\\/:");
    return last_separator == std::string::npos ? 0 : last_separator + 1;
}

arguments_result check_arguments(int, char**, std::string&)
{
    // The bytes of argv are the bytes typed.
    return arguments_result::as_typed;
}

bool is_host_help_switch(const std::string&)
{
    return false;
}

// The kit is read through a buffer of our own rather than stdio's: a
// sample's data and the entry after it then arrive in one readv.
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

// Where the descriptor stands: the caller's position plus what is buffered.
off_t descriptor_offset(const input_file& file)
{
    return static_cast<off_t>(file.position_bytes) +
           static_cast<off_t>(file.host->end - file.host->begin);
}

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

void skip_zero_bytes(input_file& file)
{
    host_input& input = *file.host;
    for (;;) {
        const unsigned char* begin = input.buffer.get() + input.begin;
        const unsigned char* end = input.buffer.get() + input.end;
        const unsigned char* found = first_non_zero(begin, end);
        file.position_bytes += found - begin;
        input.begin = static_cast<std::size_t>(found - input.buffer.get());
        if (found != end || file.position_bytes >= file.size_bytes)
            return;
#ifdef SEEK_DATA
        // The holes of a sparse file read as zeros without being stored:
        // jump over them instead of reading them.
        const off_t data = ::lseek(input.descriptor, descriptor_offset(file), SEEK_DATA);
        if (data < 0 && errno == ENXIO) {
            if (::lseek(input.descriptor, 0, SEEK_END) >= 0)
                file.position_bytes = file.size_bytes;
            return;
        }
        if (data > 0)
            file.position_bytes = data;
#endif
        if (!refill_for_zero_scan(file))
            return;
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

std::string describe(const host_error& error)
{
    if (error.text != nullptr)
        return error.text;
    return std::strerror(static_cast<int>(error.code));
}

std::string join_path(const std::string& directory, const std::string& name)
{
    if (directory.empty())
        return name;
    return directory.back() == '/' ? directory + name : directory + "/" + name;
}

bool path_exists(const std::string& path)
{
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

bool is_directory(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

directory_result make_directories(const std::string& path, host_error& error)
{
    // Each prefix that ends before a slash, then the whole path.
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string part = path.substr(0, end);
        if (!part.empty() && ::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
            error.code = static_cast<std::uint32_t>(errno);
            return directory_result::failed;
        }
        if (end == std::string::npos)
            break;
    }
    if (!is_directory(path)) {
        error.code = ENOTDIR;
        return directory_result::failed;
    }
    return directory_result::ready;
}

std::string collision_key(const std::string& name)
{
    return name;
}

bool host_allows_in_name(unsigned char byte)
{
    return byte != '/' && byte != 0;
}

bool is_device_name(const std::string&)
{
    return false;
}

std::string host_name_from_utf8(const std::string& utf8)
{
    return utf8;
}

std::string utf8_from_host_name(const std::string& name)
{
    return name;
}

namespace {

// What a signal must remove: the hidden temporary file being written, if
// any. Fixed storage, because the handler may touch nothing else.
char interrupted_path[4096];
volatile std::sig_atomic_t interrupted_path_set = 0;
// The first of SIGINT, SIGTERM and SIGHUP that arrived; 0 while none has.
volatile std::sig_atomic_t pending_interrupt = 0;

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

// The first signal only asks the run to stop where nothing is half done, so
// that it can still say so and write out its log. A second one means now.
extern "C" void on_interrupt(int signal_number)
{
    if (pending_interrupt == 0) {
        pending_interrupt = signal_number;
        return;
    }
    if (interrupted_path_set != 0)
        ::unlink(interrupted_path);
    std::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

void install_interrupt_handlers()
{
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction action {};
        action.sa_handler = on_interrupt;
        sigemptyset(&action.sa_mask);
        // A write to a pipe or a terminal that a signal cuts short would be
        // taken for a failed write of the log.
        action.sa_flags = SA_RESTART;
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

void record_error(output_file& file, int error)
{
    file.error = host_error{static_cast<std::uint32_t>(error), nullptr};
}

create_result open_exclusive(const std::string& path, int& descriptor, output_file& file)
{
    // O_EXCL refuses any existing name, a dangling symbolic link included.
    descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor >= 0)
        return create_result::created;
    record_error(file, errno);
    return errno == EEXIST ? create_result::exists : create_result::failed;
}

// ---- the ways of publishing a finished file --------------------------------
//
// Each way puts a complete file under the sample's name and never replaces
// what stands there. They are tried in this order; the first that a
// directory supports is kept for the rest of the run.
enum class publish_method {
    unnamed_file,   // O_TMPFILE, then linkat: nothing to clean up, ever
    hidden_link,    // a hidden temporary file, then link and unlink
    hidden_rename,  // a hidden temporary file, then renameat2 with RENAME_NOREPLACE
    hidden_claim,   // a hidden temporary file, an exclusive claim of the name,
                    // then rename over our own claim
};

publish_method current_method = publish_method::unnamed_file;

enum class publish_outcome { finished, exists, name_refused, failed, unsupported };

// What a refused link or rename under the final name means.
publish_outcome publish_error(int error)
{
    if (error == EEXIST)
        return publish_outcome::exists;
    if (error == EINVAL || error == ENAMETOOLONG || error == EILSEQ)
        return publish_outcome::name_refused;
    return publish_outcome::failed;
}

#ifdef O_TMPFILE
publish_outcome publish_unnamed(output_file& file)
{
    // AT_EMPTY_PATH needs a privilege; the /proc path does the same for
    // anyone. Once refused, don't ask again for every sample.
    static bool empty_path_refused = false;
    if (!empty_path_refused) {
        if (::linkat(file.descriptor, "", AT_FDCWD, file.name.c_str(), AT_EMPTY_PATH) == 0)
            return publish_outcome::finished;
        if (errno == EEXIST)
            return publish_outcome::exists;
        empty_path_refused = true;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(file.descriptor);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, file.name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return publish_outcome::finished;
    record_error(file, errno);
    return publish_error(errno);
}
#endif

publish_outcome publish_by_link(output_file& file)
{
    if (::link(file.temporary_name.c_str(), file.name.c_str()) == 0) {
        ::unlink(file.temporary_name.c_str());
        return publish_outcome::finished;
    }
    record_error(file, errno);
    return unsupported(errno) ? publish_outcome::unsupported : publish_error(errno);
}

publish_outcome publish_by_rename(output_file& file)
{
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, file.temporary_name.c_str(), AT_FDCWD, file.name.c_str(),
                    RENAME_NOREPLACE) == 0)
        return publish_outcome::finished;
    record_error(file, errno);
    return unsupported(errno) ? publish_outcome::unsupported : publish_error(errno);
#else
    (void)file;
    return publish_outcome::unsupported;
#endif
}

// The last way, for directories with neither hard links nor a no-replace
// rename (or a name the file system refuses: FAT says EINVAL to both). The
// exclusive create tells the two apart. A hard kill between the claim and
// the rename can leave the claim, an empty file, under the name.
publish_outcome publish_by_claim(output_file& file)
{
    int claim = -1;
    switch (open_exclusive(file.name, claim, file)) {
    case create_result::created:
        break;
    case create_result::exists:
        return publish_outcome::exists;
    case create_result::failed:
        return publish_outcome::name_refused;
    }
    ::close(claim);
    if (::rename(file.temporary_name.c_str(), file.name.c_str()) == 0)
        return publish_outcome::finished;
    record_error(file, errno);
    ::unlink(file.name.c_str());
    return publish_outcome::failed;
}

publish_outcome publish_hidden_by(publish_method method, output_file& file)
{
    switch (method) {
    case publish_method::unnamed_file:
    case publish_method::hidden_link:
        return publish_by_link(file);
    case publish_method::hidden_rename:
        return publish_by_rename(file);
    case publish_method::hidden_claim:
        return publish_by_claim(file);
    }
    return publish_outcome::failed;
}

publish_method next_method(publish_method method)
{
    switch (method) {
    case publish_method::unnamed_file:
    case publish_method::hidden_link:
        return publish_method::hidden_rename;
    case publish_method::hidden_rename:
    case publish_method::hidden_claim:
        return publish_method::hidden_claim;
    }
    return publish_method::hidden_claim;
}

// Tries the current way and the ones after it; the way that worked is kept,
// but a name refused by every way changes nothing for the next file.
publish_outcome publish_hidden(output_file& file)
{
    publish_method method = current_method;
    publish_outcome outcome = publish_hidden_by(method, file);
    while (outcome == publish_outcome::unsupported) {
        method = next_method(method);
        outcome = publish_hidden_by(method, file);
    }
    if (outcome == publish_outcome::finished)
        current_method = method;
    else
        ::unlink(file.temporary_name.c_str());
    return outcome;
}

finish_result finish_result_of(publish_outcome outcome)
{
    switch (outcome) {
    case publish_outcome::finished:
        return finish_result::finished;
    case publish_outcome::exists:
        return finish_result::exists;
    case publish_outcome::name_refused:
        return finish_result::name_refused;
    case publish_outcome::failed:
    case publish_outcome::unsupported:
        return finish_result::failed;
    }
    return finish_result::failed;
}

create_result create_hidden(const std::string& directory, output_file& file)
{
    static unsigned serial = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temporary = join_path(
            directory, ".zeverive-" + std::to_string(::getpid()) + "-" + std::to_string(serial++) + ".tmp");
        remember_partial(temporary);
        int descriptor = -1;
        const create_result created = open_exclusive(temporary, descriptor, file);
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
enum class unnamed_result { created, unsupported, failed };

unnamed_result create_unnamed(const std::string& directory, output_file& file)
{
    const std::string where = directory.empty() ? std::string(".") : directory;
    const int descriptor = ::open(where.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (descriptor >= 0) {
        file.descriptor = descriptor;
        file.unnamed = true;
        return unnamed_result::created;
    }
    record_error(file, errno);
    return unsupported(errno) ? unnamed_result::unsupported : unnamed_result::failed;
}
#endif

}  // namespace

void prepare_host(int)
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
    install_interrupt_handlers();
#ifdef O_TMPFILE
    // Without /proc an unnamed file could not be given its name later.
    if (::access("/proc/self/fd", X_OK) != 0)
        current_method = publish_method::hidden_link;
#else
    current_method = publish_method::hidden_link;
#endif
}

bool interrupt_requested()
{
    return pending_interrupt != 0;
}

void end_by_interrupt()
{
    const int signal_number = pending_interrupt != 0 ? pending_interrupt : SIGINT;
    std::signal(signal_number, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal_number);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal_number);
    ::_exit(128 + signal_number);
}

bool standard_output_is_terminal()
{
    return ::isatty(STDOUT_FILENO) == 1;
}

create_result create_output_file(const std::string& directory, const std::string& name,
                                 output_file& file)
{
    file = output_file{};
    file.name = join_path(directory, name);
#ifdef O_TMPFILE
    if (current_method == publish_method::unnamed_file) {
        switch (create_unnamed(directory, file)) {
        case unnamed_result::created:
            return create_result::created;
        case unnamed_result::failed:
            return create_result::failed;
        case unnamed_result::unsupported:
            current_method = publish_method::hidden_link;
            break;
        }
    }
#endif
    return create_hidden(directory, file);
}

bool write_output(output_file& file, const void* data, std::size_t bytes)
{
    const char* next = static_cast<const char*>(data);
    while (bytes > 0) {
        const ssize_t written = ::write(file.descriptor, next, bytes);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            record_error(file, written < 0 ? errno : ENOSPC);
            return false;
        }
        next += written;
        bytes -= static_cast<std::size_t>(written);
    }
    return true;
}

finish_result finish_output(output_file& file)
{
    publish_outcome outcome = publish_outcome::finished;
#ifdef O_TMPFILE
    if (file.unnamed)
        outcome = publish_unnamed(file);
#endif
    if (::close(file.descriptor) != 0 && outcome == publish_outcome::finished) {
        record_error(file, errno);
        // The data may never have reached the file: whatever stands under
        // our names is ours and incomplete.
        if (file.unnamed)
            ::unlink(file.name.c_str());
        else
            ::unlink(file.temporary_name.c_str());
        outcome = publish_outcome::failed;
    } else if (!file.unnamed && outcome == publish_outcome::finished) {
        outcome = publish_hidden(file);
    }
    forget_partial();
    file.descriptor = -1;
    return finish_result_of(outcome);
}

void abandon_output(output_file& file)
{
    if (file.descriptor >= 0)
        ::close(file.descriptor);
    file.descriptor = -1;
    if (!file.temporary_name.empty())
        ::unlink(file.temporary_name.c_str());
    forget_partial();
}

}  // namespace zeverive
