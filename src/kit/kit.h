// Reading one kit file from its magic to its last sample entry.
#pragma once

#include <string>

namespace zeverive {

enum class kit_result {
    converted,  // every entry handled
    failed,     // the reason has been printed; the run goes on
    fatal,      // the run must end: the message has been printed
};

kit_result convert_kit(const std::string& path);

}  // namespace zeverive
