// The floor for complete-or-absent output: an unnamed file in the current
// directory, one write of header and data together, then linked in under its
// name (linkat never replaces an existing name) and closed.
#include "walk.h"

int main(int argc, char** argv)
{
    return floor_walk::convert_all(argc, argv, [](const std::string& name,
                                                  const unsigned char* bytes, std::size_t size) {
        const int file = ::open(".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (file < 0)
            floor_walk::fail("can't create an unnamed file for", name);
        floor_walk::write_all(file, bytes, size, name);
        char descriptor_path[32];
        std::snprintf(descriptor_path, sizeof descriptor_path, "/proc/self/fd/%d", file);
        if (::linkat(AT_FDCWD, descriptor_path, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0)
            floor_walk::fail("can't link", name);
        if (::close(file) != 0)
            floor_walk::fail("can't close", name);
    });
}
