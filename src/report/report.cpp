/*
 * Carries the small rules of reporting: which outcomes end a run, how a name is made printable,
 * and which events a failure consists of. The report functions build fields and pass them to emit,
 * so they follow the run's form; say formats a line itself and writes it directly.
 */
#include "report/report.h"

#include "names/names.h"
#include "report/events.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace zeverive {

bool stops_the_run(outcome result)
{
    switch (result) {
    case outcome::done:
    case outcome::kit_failed:
        return false;
    case outcome::interrupted:
    case outcome::fatal:
        return true;
    }
    // Reached only by a value outside the enum, which counts as a reason to stop.
    return true;
}

void say(const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    char small[512];
    std::va_list again;
    // The first vsnprintf uses `arguments` up; a second pass for a long line needs its own copy.
    va_copy(again, arguments);
    const int length = std::vsnprintf(small, sizeof small, format, arguments);
    va_end(arguments);
    if (length < 0) {
        va_end(again);
        return;
    }
    // `length` leaves out the terminating zero: 511 characters still fit, 512 need the large
    // buffer.
    if (static_cast<std::size_t>(length) < sizeof small) {
        write_standard_output(std::string_view(small, static_cast<std::size_t>(length)));
    } else {
        std::vector<char> large(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(large.data(), large.size(), format, again);
        write_standard_output(std::string_view(large.data(), static_cast<std::size_t>(length)));
    }
    va_end(again);
}

std::string shown(const std::string& text, const output_settings& settings)
{
    std::string safe = settings.whole_names ? utf8_text(text) : text;
    if (!settings.on_terminal)
        return safe;
    // Runs after the conversion and one byte at a time: bytes of a multi-byte character are 0x80
    // or more and stay whole.
    for (char& c : safe) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            c = '?';
    }
    return safe;
}

void report_reason(const host_error& error, const output_settings& settings)
{
    if (settings.show_reasons)
        emit(event_id::reason, {text_field("reason", describe(error))});
}

void report_existing(const std::string& path, const output_settings& settings)
{
    emit(event_id::file_exists, {path_field("path", path, settings)});
}

void report_failure(event_id failure, const std::string& path, const host_error& error,
                    const output_settings& settings)
{
    emit(failure, {path_field("path", path, settings)});
    report_reason(error, settings);
}

void report_cut_short(const host_error& error, const output_settings& settings)
{
    emit(event_id::cut_short);
    // Either a code or a text counts as a reason from the host.
    if (error.code != 0 || error.text != nullptr)
        report_reason(error, settings);
}

}  // namespace zeverive
