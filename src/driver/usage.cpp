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

void print_help()
{
    print_usage();
    std::printf("\n"
                "  zeverive [OPTION]... PATTERN...\n"
                "\n"
                "Options (before the first pattern):\n"
                "  -d, --directory=DIR  write into DIR, made if missing, instead of the current directory\n"
                "  -k, --kit-folders    give each kit a folder named after it; keep sample names whole\n"
                "  -i, --instrument=FORMAT[,FORMAT]...\n"
                "                       also write each kit folder's instrument files: hydrogen,\n"
                "                       drumgizmo, sf2, sfz (implies -k)\n"
                "  -l, --list           list each kit's samples (name, file, bytes, seconds); write nothing\n"
                "  -v, --verbose        after each failure, the system's reason\n"
                "  -h, --help           show this text\n"
                "  -V, --version        show the version\n"
                "  --                   end of options: every argument after it is a pattern\n");
}

void print_version()
{
    std::printf("ZEVERIVE %s\n%s\n", ZEVERIVE_VERSION, ZEVERIVE_HOMEPAGE);
}

}  // namespace zeverive
