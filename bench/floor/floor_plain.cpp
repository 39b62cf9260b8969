// The floor for a writer that creates each file under its final name: one
// exclusive create, one write of header and data together, one close.
#include "walk.h"

int main(int argc, char** argv)
{
    return floor_walk::convert_all(argc, argv, [](const std::string& name,
                                                  const unsigned char* bytes, std::size_t size) {
        const int file = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (file < 0)
            floor_walk::fail("can't create", name);
        floor_walk::write_all(file, bytes, size, name);
        if (::close(file) != 0)
            floor_walk::fail("can't close", name);
    });
}
