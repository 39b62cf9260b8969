// Windows hosts: paths and names, joined with "\" and checked and made
// through the wide calls (a long path in its "\\?\" form: windows_text.cpp);
// each part of a directory without the blanks and dots Windows drops.
#include "platform.h"
#include "windows_host.h"

#include "names/text.h"

#include <string>
#include <vector>

namespace zeverive {

namespace {

using windows::path_use;
using windows::wide_path;

DWORD attributes_of(const std::string& path)
{
    std::wstring wide;
    if (!wide_path(path, path_use::open, wide))
        return INVALID_FILE_ATTRIBUTES;
    return GetFileAttributesW(wide.c_str());
}

}  // namespace

std::string join_path(const std::string& directory, const std::string& name)
{
    if (directory.empty())
        return name;
    const bool ends_in_separator =
        windows::after_last_separator(directory, "\\/:", windows::text_bytes::utf8) ==
        directory.size();
    return ends_in_separator ? directory + name : directory + "\\" + name;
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
    bool made = false;
    for (const std::size_t end : ends) {
        const std::string part = path.substr(0, end);
        made = false;
        if (part.empty() || part.back() == ':' || is_directory(part))
            continue;
        std::wstring wide;
        if (!wide_path(part, path_use::make_directory, wide)) {
            error.code = ERROR_INVALID_NAME;
            return directory_result::failed;
        }
        made = CreateDirectoryW(wide.c_str(), nullptr) != 0;
        if (!made && GetLastError() != ERROR_ALREADY_EXISTS) {
            error.code = GetLastError();
            return directory_result::failed;
        }
    }
    if (!is_directory(path)) {
        error.code = ERROR_DIRECTORY;
        return directory_result::failed;
    }
    return made ? directory_result::made : directory_result::ready;
}

bool is_device_name(const std::string& name)
{
    return is_windows_device_name(name);
}

unsigned host_code_page()
{
    return windows::file_code_page() == CP_ACP ? GetACP() : GetOEMCP();
}

std::string utf8_from_host_name(const std::string& name)
{
    const std::wstring wide = windows::wide_from_code_page(name);
    return wide.empty() ? name : windows::to_utf8(wide.data(), wide.size());
}

}  // namespace zeverive
