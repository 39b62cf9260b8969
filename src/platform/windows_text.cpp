// Windows hosts: text for the host's other files (windows_host.h). The tool
// carries every name as UTF-8 of what the wide calls give and take, so a
// name is right whatever the system's code page; only a kit's stored names
// are bytes of that code page, read through it where a run without kit
// folders names files by them.
#include "platform.h"
#include "windows_host.h"

#include <climits>
#include <cstring>
#include <cwchar>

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

}  // namespace zeverive
