// POSIX hosts: paths and names. Names are bytes, as the file system keeps
// them; only '/' and NUL can't be in one.
#include "platform.h"

#include <cerrno>
#include <sys/stat.h>

namespace zeverive {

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
    bool made = false;
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string part = path.substr(0, end);
        made = !part.empty() && ::mkdir(part.c_str(), 0777) == 0;
        if (!part.empty() && !made && errno != EEXIST) {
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
    return made ? directory_result::made : directory_result::ready;
}

std::string host_directory_path(const std::string& path)
{
    return path;
}

bool is_device_name(const std::string&)
{
    return false;
}

std::string utf8_from_host_name(const std::string& name)
{
    return name;
}

unsigned host_code_page()
{
    return 0;
}

}  // namespace zeverive
