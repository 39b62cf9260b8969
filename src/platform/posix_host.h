// What the POSIX host's files share; not part of the platform's interface.
#pragma once

#include "platform.h"

#include <string>

namespace zeverive::posix {

// A hidden temporary file being written, which a second signal must remove
// before the process ends; forgotten once it is published or gone. Up to
// four at once: a run writes two (a WAV file and the kit's SoundFont).
void remember_partial(const std::string& path);
void forget_partial(const std::string& path);

void install_interrupt_handlers();

// Settles once, at start, whether files may be written unnamed and linked
// in when complete (O_TMPFILE and /proc).
void settle_publishing();

}  // namespace zeverive::posix
