// Windows hosts: names and paths. The tool keeps every name as bytes of the
// ANSI code page, as the kits and the ANSI calls do; the system calls get
// them as UTF-16, converted the way the ANSI calls would convert them.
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

bool to_wide(const std::string& text, std::wstring& wide)
{
    wide.clear();
    if (text.empty())
        return true;
    if (text.size() > INT_MAX)
        return false;
    const int bytes = static_cast<int>(text.size());
    const int chars = MultiByteToWideChar(file_code_page(), 0, text.data(), bytes, nullptr, 0);
    if (chars <= 0)
        return false;
    wide.resize(static_cast<std::size_t>(chars));
    return MultiByteToWideChar(file_code_page(), 0, text.data(), bytes, wide.data(), chars) == chars;
}

namespace {

// The conversion that loses nothing unnoticed; UTF-8 as the ANSI code page
// holds every character but takes neither the flag nor the report.
int to_ansi(const wchar_t* wide, int chars, char* ansi, int bytes, BOOL* lost)
{
    const UINT code_page = file_code_page();
    const UINT actual = code_page == CP_ACP ? GetACP() : GetOEMCP();
    if (actual == CP_UTF8)
        return WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide, chars, ansi, bytes, nullptr,
                                   nullptr);
    return WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, wide, chars, ansi, bytes, "?", lost);
}

}  // namespace

bool to_ansi_exactly(const wchar_t* wide, std::size_t chars, std::string& ansi)
{
    ansi.clear();
    if (chars == 0)
        return true;
    if (chars > INT_MAX)
        return false;
    BOOL lost = FALSE;
    const int bytes = to_ansi(wide, static_cast<int>(chars), nullptr, 0, &lost);
    if (bytes <= 0 || lost)
        return false;
    ansi.resize(static_cast<std::size_t>(bytes));
    return to_ansi(wide, static_cast<int>(chars), ansi.data(), bytes, &lost) == bytes && !lost;
}

std::string to_ansi_shown(const wchar_t* wide, std::size_t chars)
{
    if (chars == 0 || chars > INT_MAX)
        return {};
    BOOL lost = FALSE;
    const int bytes = to_ansi(wide, static_cast<int>(chars), nullptr, 0, &lost);
    if (bytes <= 0)
        return {};
    std::string shown(static_cast<std::size_t>(bytes), '\0');
    to_ansi(wide, static_cast<int>(chars), shown.data(), bytes, &lost);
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

std::vector<std::size_t> separator_offsets(const std::string& text, const char* separators)
{
    std::vector<std::size_t> offsets;
    const UINT code_page = file_code_page();
    for (std::size_t at = 0; at < text.size(); ++at) {
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte >= 0x80 && IsDBCSLeadByteEx(code_page, byte) && at + 1 < text.size()) {
            ++at;  // the second byte belongs to the character
            continue;
        }
        if (byte != 0 && std::strchr(separators, byte) != nullptr)
            offsets.push_back(at);
    }
    return offsets;
}

std::size_t after_last_separator(const std::string& text, const char* separators)
{
    const std::vector<std::size_t> offsets = separator_offsets(text, separators);
    return offsets.empty() ? 0 : offsets.back() + 1;
}

}  // namespace windows

using windows::file_code_page;

arguments_result check_arguments(int argument_count, char**, std::string& lost)
{
    int wide_count = 0;
    wchar_t** wide = nullptr;
    wchar_t** environment = nullptr;
    zeverive_startup_info info{0};
    if (__wgetmainargs(&wide_count, &wide, &environment, 0, &info) < 0 || wide == nullptr)
        return arguments_result::as_typed;  // nothing to compare with
    // The program's own path may hold any character: it is never used.
    for (int i = 1; i < wide_count && i < argument_count; ++i) {
        std::string exact;
        if (!windows::to_ansi_exactly(wide[i], std::wcslen(wide[i]), exact)) {
            lost = windows::to_ansi_shown(wide[i], std::wcslen(wide[i]));
            return arguments_result::characters_lost;
        }
    }
    return arguments_result::as_typed;
}

std::size_t directory_part_bytes(const std::string& pattern)
{
    // A drive colon ends the directory part too: "C:*.drumkit" searches the
    // current directory of drive C, so its kits must be opened there.
    return windows::after_last_separator(pattern, "\\/:");
}

std::size_t name_part_start(const std::string& stored_name)
{
    return windows::after_last_separator(stored_name, "\\/:");
}

std::string join_path(const std::string& directory, const std::string& name)
{
    if (directory.empty())
        return name;
    // Only a real separator at the end ends the directory: "表" in code
    // page 932 ends in the byte of "\".
    const bool ends_in_separator = windows::after_last_separator(directory, "\\/:") == directory.size();
    return ends_in_separator ? directory + name : directory + "\\" + name;
}

bool is_device_name(const std::string& name)
{
    // The characters, not the bytes, count: "COM¹" is one in every code
    // page that has the superscript.
    return is_windows_device_name(utf8_from_host_name(name));
}

std::string host_name_from_utf8(const std::string& utf8)
{
    const int chars = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()),
                                          nullptr, 0);
    if (chars <= 0)
        return utf8;
    std::wstring wide(static_cast<std::size_t>(chars), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), chars);
    // No best fit: a character the code page lacks becomes '_', never a
    // look-alike that might be a separator or a wildcard.
    const int bytes = WideCharToMultiByte(file_code_page(), WC_NO_BEST_FIT_CHARS, wide.data(), chars,
                                          nullptr, 0, "_", nullptr);
    if (bytes <= 0)
        return utf8;
    std::string host(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(file_code_page(), WC_NO_BEST_FIT_CHARS, wide.data(), chars, host.data(),
                        bytes, "_", nullptr);
    return host;
}

std::string utf8_from_host_name(const std::string& name)
{
    std::wstring wide;
    if (!windows::to_wide(name, wide) || wide.empty())
        return name;
    const int chars = static_cast<int>(wide.size());
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), chars, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return name;
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), chars, utf8.data(), bytes, nullptr, nullptr);
    return utf8;
}

}  // namespace zeverive
