// POSIX hosts: the search reads the directory itself and matches names by
// the tool's own wildcard rule, case kept as a shell keeps it, taking every
// match before the first kit is read.
#include "platform.h"

#include "names/text.h"

#include <cerrno>
#include <dirent.h>
#include <sys/stat.h>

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
    for (;;) {
        // NULL is the end of the listing, or an error when errno says so:
        // a run that took it for the end would leave kits out unsaid.
        errno = 0;
        const dirent* item = ::readdir(directory);
        if (item == nullptr) {
            if (errno != 0) {
                search.error.code = static_cast<std::uint32_t>(errno);
                search.read_to_end = false;
            }
            break;
        }
        const std::string_view name(item->d_name);
        if (!wildcard_match(split.name_pattern, name, letter_case::kept))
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

std::vector<std::string> host_arguments(int argument_count, char** arguments)
{
    // The bytes of argv are the bytes typed.
    return std::vector<std::string>(arguments + 1, arguments + argument_count);
}

bool is_host_help_switch(const std::string&)
{
    return false;
}

bool list_directory(const std::string& path, std::vector<std::string>& names)
{
    names.clear();
    DIR* directory = ::opendir(path.c_str());
    if (directory == nullptr)
        return false;
    bool complete = true;
    for (;;) {
        errno = 0;
        const dirent* item = ::readdir(directory);
        if (item == nullptr) {
            complete = errno == 0;
            break;
        }
        const std::string name = item->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(directory);
    return complete;
}

}  // namespace zeverive
