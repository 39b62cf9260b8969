#include "driver.h"

#include <cstdio>

namespace zeverive {

void print_usage()
{
    std::printf("ZEVERIVE %s - drumkit to WAV converter\n", ZEVERIVE_VERSION);
    std::printf("                           %s\n", ZEVERIVE_HOMEPAGE);
    std::printf("\n");
    std::printf("Converts Varikon 2.0 Drumkits to single WAV-files\n");
    std::printf("\n");
    std::printf("\nUsage:\n");
    std::printf("  ZEVERIVE <files.drumkit>\n");
    std::printf("\n wildcards allowed!\n");
}

}  // namespace zeverive
