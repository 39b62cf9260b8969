// The floor for complete-or-absent output into a folder per kit: one mkdir
// per kit (named after the kit without ".drumkit"), then per sample an
// unnamed file in that folder, one write of header and data, linkat, close.
#include "walk.h"

#include <sys/stat.h>

int main(int argc, char** argv)
{
    floor_walk::buffer work;
    for (int i = 1; i < argc; ++i) {
        std::string folder = argv[i];
        folder = folder.substr(folder.rfind('/') + 1);
        folder = folder.substr(0, folder.size() - (folder.size() >= 8 ? 8 : 0));
        if (::mkdir(folder.c_str(), 0777) != 0)
            floor_walk::fail("can't make the folder", folder);
        floor_walk::convert_kit(argv[i], work, [&folder](const std::string& name,
                                                         const unsigned char* bytes, std::size_t size) {
            floor_walk::publish_unnamed(folder, name, bytes, size);
        });
    }
    return 0;
}
