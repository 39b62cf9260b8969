#include "driver.h"

#include "platform/platform.h"

#include <cstdio>

int main(int argc, char** argv)
{
    const zeverive::exit_status status = zeverive::run(argc, argv);
    // Output that never reached its file is a failure too, even when every
    // sample was written.
    const bool output_lost = std::fflush(stdout) != 0 || std::ferror(stdout) != 0;
    // The caller of an interrupted run must see the signal, as if we had
    // died of it at once; the log is written out by now.
    if (zeverive::interrupt_requested())
        zeverive::end_by_interrupt();
    if (output_lost)
        return static_cast<int>(zeverive::exit_status::fatal);
    return static_cast<int>(status);
}
