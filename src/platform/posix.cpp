// POSIX hosts: the search reads the directory itself and matches names with
// wildcard_match; files are plain descriptors under buffered streams.
#include "platform.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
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

search_result search_next(directory_search& search, find_entry& entry)
{
    if (search.next_match >= search.matches.size())
        return search_result::none_left;
    entry = search.matches[search.next_match++];
    return search_result::found;
}

bool is_path_separator(char c)
{
    return c == '/';
}

open_result open_input_file(const std::string& path, input_file& file)
{
    // O_NONBLOCK so that a pipe among the matches fails here instead of
    // waiting for a writer that never comes.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return open_result::failed;
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(descriptor);
        return open_result::failed;
    }
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags < 0 || ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        ::close(descriptor);
        return open_result::failed;
    }
    std::FILE* stream = ::fdopen(descriptor, "rb");
    if (stream == nullptr) {
        ::close(descriptor);
        return open_result::failed;
    }
    file.stream = stream;
    file.size_bytes = status.st_size;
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
    if (::fseeko(file.stream, static_cast<off_t>(bytes), SEEK_CUR) != 0)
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
    struct stat status {};
    return ::lstat(name.c_str(), &status) == 0;
}

create_result create_output_file(const std::string& name, output_file& file)
{
    // O_EXCL refuses any existing name, a dangling symbolic link included.
    const int descriptor =
        ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0)
        return errno == EEXIST ? create_result::exists : create_result::failed;
    file.descriptor = descriptor;
    file.name = name;
    return create_result::created;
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
    const int closed = ::close(file.descriptor);
    file.descriptor = -1;
    if (closed != 0) {
        ::unlink(file.name.c_str());
        return finish_result::failed;
    }
    return finish_result::finished;
}

void abandon_output(output_file& file)
{
    if (file.descriptor >= 0)
        ::close(file.descriptor);
    file.descriptor = -1;
    ::unlink(file.name.c_str());
}

}  // namespace zeverive
