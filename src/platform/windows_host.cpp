// Windows hosts: what the run settles at start, and the host's words for
// an error.
#include "platform.h"
#include "windows_host.h"

#include <string>

namespace zeverive {

void prepare_host(int interrupted_status, std::size_t)
{
    // An empty drive or a missing disk in a pattern fails its call, which
    // the run reports, instead of raising a dialog box nobody may see.
    SetErrorMode(GetErrorMode() | SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    windows::install_console_handler(interrupted_status);
}

std::string describe(const host_error& error)
{
    if (error.text != nullptr)
        return error.text;
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error.code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string described = length > 0 && text != nullptr ? windows::to_utf8(text, length)
                                                           : "error " + std::to_string(error.code);
    LocalFree(text);
    // The system's texts end in a line break of their own.
    while (!described.empty() && (described.back() == '\n' || described.back() == '\r' ||
                                  described.back() == ' '))
        described.pop_back();
    return described;
}

}  // namespace zeverive
