// Windows hosts: the tool's printed output. A console takes characters, so
// every name reaches it whole through WriteConsoleW, whatever the code page;
// a file or a pipe takes bytes, as every program that reads a log expects.
#include "platform.h"
#include "windows_host.h"

#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <io.h>

namespace zeverive {

namespace {

output_text chosen_text = output_text::host_names;

// Standard output's console, or nothing when it is a file, a pipe or none.
// Asked once: what standard output is doesn't change during a run, and
// under wine each question is a round trip to its server.
HANDLE console_output()
{
    static const HANDLE console = [] {
        const HANDLE handle = GetStdHandle(STD_OUTPUT_HANDLE);
        DWORD mode = 0;
        if (handle == nullptr || handle == INVALID_HANDLE_VALUE || GetConsoleMode(handle, &mode) == 0)
            return HANDLE{nullptr};
        return handle;
    }();
    return console;
}

// The console gets CR LF, as a file does from the CRT's text mode, and '?'
// for the C1 controls a name's characters may hold: shown() has taken the
// C0 ones out of every name already.
std::wstring console_text(std::string_view text)
{
    // Every name in the text is UTF-8 by now; anything else would show as
    // the replacement character.
    std::wstring wide;
    if (!windows::to_wide(std::string(text), wide))
        wide = L"?";
    std::wstring shown;
    shown.reserve(wide.size() + 8);
    for (const wchar_t c : wide) {
        if (c == L'\n')
            shown += L"\r\n";
        else if (c >= 0x80 && c <= 0x9F)
            shown += L'?';
        else
            shown += c;
    }
    return shown;
}

bool write_console(HANDLE console, const std::wstring& text)
{
    const wchar_t* next = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        // A console write takes a DWORD count; a few kilobytes a call keeps
        // old consoles from refusing a large one.
        const DWORD chunk = static_cast<DWORD>(left < 8192 ? left : 8192);
        DWORD written = 0;
        if (WriteConsoleW(console, next, chunk, &written, nullptr) == 0 || written == 0)
            return false;
        next += written;
        left -= written;
    }
    return true;
}

}  // namespace

bool standard_output_is_terminal()
{
    return console_output() != nullptr;
}

void choose_output_text(output_text text)
{
    chosen_text = text;
    // The CRT's text mode would end each line with CR LF.
    if (text == output_text::json_lines) {
        std::fflush(stdout);
        _setmode(_fileno(stdout), _O_BINARY);
    }
}

void write_standard_output(std::string_view text)
{
    const HANDLE console = console_output();
    if (console != nullptr && chosen_text == output_text::json_lines) {
        std::wstring wide;
        if (windows::to_wide(std::string(text), wide) && write_console(console, wide))
            return;
    } else if (console != nullptr) {
        // Whatever went through the CRT's stream goes first.
        std::fflush(stdout);
        if (write_console(console, console_text(text)))
            return;
        // Then the bytes, which at least set the stream's error if they fail too.
    }
    if (chosen_text != output_text::host_names) {
        std::fwrite(text.data(), 1, text.size(), stdout);
        return;
    }
    std::wstring wide;
    const std::string bytes = windows::to_wide(std::string(text), wide)
                                  ? windows::to_code_page_shown(wide)
                                  : std::string(text);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
}

}  // namespace zeverive
