// Windows hosts: names and paths. The tool carries every name as UTF-8 of
// what the wide calls give and take, so a name is right whatever the
// system's code page; only a kit's stored names are bytes of that code page,
// read through it where a run without kit folders names files by them.
#include "platform.h"
#include "windows_host.h"

#include <climits>
#include <cstring>
#include <cwchar>

// The CRT's own parse of the wide command line, the twin of argv; the
// mingw-w64 headers don't declare it.
extern "C" {
struct zeverive_startup_info {
    int new_mode;
};
int __wgetmainargs(int* count, wchar_t*** arguments, wchar_t*** environment,
                   int expand_wildcards, zeverive_startup_info* info);
}

namespace zeverive {

namespace windows {

UINT file_code_page()
{
    return AreFileApisANSI() ? CP_ACP : CP_OEMCP;
}

bool to_wide(const std::string& utf8, std::wstring& wide)
{
    wide.clear();
    if (utf8.empty())
        return true;
    if (utf8.size() > INT_MAX)
        return false;
    const int bytes = static_cast<int>(utf8.size());
    const int chars = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), bytes, nullptr, 0);
    if (chars <= 0)
        return false;
    wide.resize(static_cast<std::size_t>(chars));
    return MultiByteToWideChar(CP_UTF8, 0, utf8.data(), bytes, wide.data(), chars) == chars;
}

std::string to_utf8(const wchar_t* wide, std::size_t chars)
{
    if (chars == 0 || chars > INT_MAX)
        return {};
    const int count = static_cast<int>(chars);
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, count, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return {};
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    if (WideCharToMultiByte(CP_UTF8, 0, wide, count, utf8.data(), bytes, nullptr, nullptr) != bytes)
        return {};
    return utf8;
}

std::wstring wide_from_code_page(const std::string& bytes)
{
    if (bytes.empty() || bytes.size() > INT_MAX)
        return {};
    const int count = static_cast<int>(bytes.size());
    // Without MB_ERR_INVALID_CHARS, as the ANSI calls convert: a byte that
    // is no character of the code page still names the file they would.
    const int chars = MultiByteToWideChar(file_code_page(), 0, bytes.data(), count, nullptr, 0);
    if (chars <= 0)
        return {};
    std::wstring wide(static_cast<std::size_t>(chars), L'\0');
    if (MultiByteToWideChar(file_code_page(), 0, bytes.data(), count, wide.data(), chars) != chars)
        return {};
    return wide;
}

std::string to_code_page_shown(const std::wstring& wide)
{
    if (wide.empty() || wide.size() > INT_MAX)
        return {};
    const int chars = static_cast<int>(wide.size());
    const UINT code_page = file_code_page();
    const UINT actual = code_page == CP_ACP ? GetACP() : GetOEMCP();
    // A UTF-8 code page holds every character but takes neither the flag
    // nor a default character.
    const DWORD flags = actual == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const char* lost = actual == CP_UTF8 ? nullptr : "?";
    const int bytes =
        WideCharToMultiByte(code_page, flags, wide.data(), chars, nullptr, 0, lost, nullptr);
    if (bytes <= 0)
        return {};
    std::string shown(static_cast<std::size_t>(bytes), '\0');
    if (WideCharToMultiByte(code_page, flags, wide.data(), chars, shown.data(), bytes, lost,
                            nullptr) != bytes)
        return {};
    return shown;
}

bool wide_path(const std::string& path, path_use use, std::wstring& wide)
{
    if (!to_wide(path, wide))
        return false;
    if (wide.empty())
        return true;  // the call gives its own answer
    // CreateDirectory leaves room for an 8.3 name below the directory.
    const std::size_t limit_chars = use == path_use::make_directory ? MAX_PATH - 12 : MAX_PATH;
    // The size asked for counts the terminating NUL; a failure is left to
    // the call itself to report in its own way.
    const DWORD full_chars = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (full_chars == 0 || (wide.size() < limit_chars && full_chars <= limit_chars))
        return true;
    std::wstring full(full_chars, L'\0');
    const DWORD written = GetFullPathNameW(wide.c_str(), full_chars, full.data(), nullptr);
    if (written == 0 || written >= full_chars)
        return false;
    full.resize(written);

    if (full.starts_with(L"\\\\?\\") || full.starts_with(L"\\\\.\\"))
        wide = full;
    else if (full.starts_with(L"\\\\"))
        wide = L"\\\\?\\UNC\\" + full.substr(2);
    else
        wide = L"\\\\?\\" + full;
    return true;
}

std::vector<std::size_t> separator_offsets(const std::string& text, const char* separators,
                                           text_bytes bytes)
{
    // In UTF-8 every byte of a character past ASCII is 0x80 or above: none
    // reads as a separator.
    std::vector<std::size_t> offsets;
    const UINT code_page = file_code_page();
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (bytes == text_bytes::code_page && byte >= 0x80 && IsDBCSLeadByteEx(code_page, byte) &&
            at + 1 < text.size()) {
            ++at;  // the second byte belongs to the character
            continue;
        }
        if (byte != 0 && std::strchr(separators, byte) != nullptr)
            offsets.push_back(at);
    }
    return offsets;
}

std::size_t after_last_separator(const std::string& text, const char* separators,
                                 text_bytes bytes)
{
    const std::vector<std::size_t> offsets = separator_offsets(text, separators, bytes);
    return offsets.empty() ? 0 : offsets.back() + 1;
}

}  // namespace windows

std::vector<std::string> host_arguments(int argument_count, char** arguments)
{
    int wide_count = 0;
    wchar_t** wide = nullptr;
    wchar_t** environment = nullptr;
    zeverive_startup_info info{0};
    std::vector<std::string> typed;
    if (__wgetmainargs(&wide_count, &wide, &environment, 0, &info) < 0 || wide == nullptr) {
        // Only the code page's reading is left: what it lacks is lost.
        for (int i = 1; i < argument_count; ++i)
            typed.push_back(utf8_from_host_name(arguments[i]));
        return typed;
    }
    for (int i = 1; i < wide_count; ++i)
        typed.push_back(windows::to_utf8(wide[i], std::wcslen(wide[i])));
    return typed;
}

std::size_t directory_part_bytes(const std::string& pattern)
{
    // A drive colon ends the directory part too: "C:*.drumkit" searches the
    // current directory of drive C, so its kits must be opened there.
    return windows::after_last_separator(pattern, "\\/:", windows::text_bytes::utf8);
}

std::size_t name_part_start(const std::string& stored_name)
{
    return windows::after_last_separator(stored_name, "\\/:", windows::text_bytes::code_page);
}

std::string join_path(const std::string& directory, const std::string& name)
{
    if (directory.empty())
        return name;
    const bool ends_in_separator =
        windows::after_last_separator(directory, "\\/:", windows::text_bytes::utf8) ==
        directory.size();
    return ends_in_separator ? directory + name : directory + "\\" + name;
}

bool is_device_name(const std::string& name)
{
    return is_windows_device_name(name);
}

std::string utf8_from_host_name(const std::string& name)
{
    const std::wstring wide = windows::wide_from_code_page(name);
    return wide.empty() ? name : windows::to_utf8(wide.data(), wide.size());
}

}  // namespace zeverive
