#include "wav.h"

#include <cstdio>

namespace zeverive {

std::string shown(const std::string& text, const output_settings& settings)
{
    if (!settings.on_terminal)
        return text;
    std::string safe = text;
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
        std::printf("o reason: %s\n", describe(error).c_str());
}

void report_existing(const std::string& path, const output_settings& settings)
{
    std::printf("- file '%s' already exists! skipping file.\n", shown(path, settings).c_str());
}

void report_failure(const char* format, const std::string& path, const host_error& error,
                    const output_settings& settings)
{
    std::printf(format, shown(path, settings).c_str());
    report_reason(error, settings);
}

}  // namespace zeverive
