#include "driver.h"

#include <cstdio>

int main(int argc, char** argv)
{
    const zeverive::exit_status status = zeverive::run(argc, argv);
    // Output that never reached its file is a failure too, even when every
    // sample was written.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0)
        return static_cast<int>(zeverive::exit_status::fatal);
    return static_cast<int>(status);
}
