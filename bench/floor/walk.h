// The part both floor programs share: walking well-formed kits with the
// fewest system calls the job allows. Per kit: one open, one read of the
// head, one close. Per sample: one pread that fetches the sample's data and
// the next entry's 39-byte head together, straight behind a 44-byte slot, so
// the WAV header and the data leave in one write without a copy.
//
// Measurement only, not the product: no messages, no checks of the kit (a
// well-formed kit is assumed), no existence probe. System calls are still
// checked, so a floor that failed is never timed as a fast one; a failure
// ends the program with status 1 and one line on the error stream.
#pragma once

#include "kit/format.h"
#include "names/names.h"
#include "wav/little_endian.h"
#include "wav/wav.h"

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <string>
#include <sys/types.h>
#include <unistd.h>

namespace floor_walk {

// The kit's layout, the WAV header and the file names are the tool's own.
namespace format = zeverive::kit_format;
inline constexpr std::size_t wav_header_bytes = zeverive::wav_header_bytes;
inline constexpr std::size_t entry_head_bytes = format::entry_head_bytes;
inline constexpr std::size_t name_bytes = format::name_bytes;
inline constexpr off_t first_entry_search_offset = format::entries_search_offset;

[[noreturn]] inline void fail(const char* what, const std::string& name)
{
    std::fprintf(stderr, "floor: %s '%s': %s\n", what, name.c_str(), std::strerror(errno));
    std::exit(1);
}

inline void put_wav_header(unsigned char* at, std::uint32_t data_bytes)
{
    const auto header = zeverive::wav_header(data_bytes);
    std::memcpy(at, header.data(), header.size());
}

// The same file names as the tool gives, so every contender's output can be
// compared file by file.
inline std::string output_name(const unsigned char* head)
{
    std::size_t length = 0;
    while (length < name_bytes && head[length] != 0)
        ++length;
    return zeverive::output_name(std::string(reinterpret_cast<const char*>(head), length));
}

// Fewer bytes than asked only at the end of the kit.
inline std::size_t read_up_to(int kit, unsigned char* into, std::size_t bytes, off_t at,
                              const std::string& path)
{
    std::size_t delivered = 0;
    while (delivered < bytes) {
        const ssize_t got = ::pread(kit, into + delivered, bytes - delivered,
                                    at + static_cast<off_t>(delivered));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            fail("can't read", path);
        if (got == 0)
            break;
        delivered += static_cast<std::size_t>(got);
    }
    return delivered;
}

inline void read_at(int kit, unsigned char* into, std::size_t bytes, off_t at,
                    const std::string& path)
{
    if (read_up_to(kit, into, bytes, at, path) != bytes) {
        errno = EIO;
        fail("kit ends early", path);
    }
}

// Grows, never shrinks: the buffer ends up the size of the largest sample.
struct buffer {
    std::unique_ptr<unsigned char[]> bytes;
    std::size_t capacity = 0;

    unsigned char* room_for(std::size_t wanted)
    {
        if (wanted > capacity) {
            bytes.reset(new (std::nothrow) unsigned char[wanted]);
            if (!bytes) {
                errno = ENOMEM;
                fail("can't allocate", std::to_string(wanted) + " bytes");
            }
            capacity = wanted;
        }
        return bytes.get();
    }
};

// `publish(name, file_bytes, size)` makes one complete WAV file.
template <typename Publish>
void convert_kit(const std::string& path, buffer& work, Publish publish)
{
    const int kit = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (kit < 0)
        fail("can't open", path);

    // Offset 160 is where the first entry begins when the kit has no run of
    // zeros there, as our generated kits don't: then one read brings the
    // count and the first entry's head.
    unsigned char start[first_entry_search_offset + entry_head_bytes] = {};
    // One call even for a kit shorter than this: it then simply has no entry.
    const ssize_t got = ::pread(kit, start, sizeof start, 0);
    if (got < 0)
        fail("can't read", path);
    const auto started = static_cast<std::size_t>(got);
    const std::int32_t count = zeverive::little_endian::i32_at(start + format::magic_bytes);
    const std::int64_t entries = started >= 8 ? static_cast<std::int64_t>(count) - 1 : 0;
    off_t entry_at = first_entry_search_offset;
    unsigned char head[entry_head_bytes];
    if (entries > 0 && started == sizeof start && start[first_entry_search_offset] != 0) {
        std::memcpy(head, start + first_entry_search_offset, entry_head_bytes);
    } else if (entries > 0) {
        unsigned char byte = 0;
        read_at(kit, &byte, 1, entry_at, path);
        while (byte == 0)
            read_at(kit, &byte, 1, ++entry_at, path);
        read_at(kit, head, entry_head_bytes, entry_at, path);
    }

    for (std::int64_t entry = 0; entry < entries; ++entry) {
        const std::int32_t length = zeverive::little_endian::i32_at(head + name_bytes + format::gap_bytes);
        const std::size_t data_bytes = length > 0 ? format::bytes_per_value * static_cast<std::size_t>(length) : 0;
        const bool last = entry + 1 == entries;
        const std::size_t wanted = data_bytes + (last ? 0 : entry_head_bytes);
        unsigned char* file = work.room_for(wav_header_bytes + wanted);
        const std::string name = output_name(head);
        read_at(kit, file + wav_header_bytes, wanted, entry_at + static_cast<off_t>(entry_head_bytes),
                path);
        if (data_bytes > 0) {
            put_wav_header(file, static_cast<std::uint32_t>(data_bytes));
            publish(name, file, wav_header_bytes + data_bytes);
        }
        if (!last)
            std::memcpy(head, file + wav_header_bytes + data_bytes, entry_head_bytes);
        entry_at += static_cast<off_t>(entry_head_bytes + data_bytes);
    }
    if (::close(kit) != 0)
        fail("can't close", path);
}

// Every argument is one kit; the shell expands patterns.
template <typename Publish>
int convert_all(int argc, char** argv, Publish publish)
{
    buffer work;
    for (int i = 1; i < argc; ++i)
        convert_kit(argv[i], work, publish);
    return 0;
}

inline void write_all(int file, const unsigned char* bytes, std::size_t size,
                      const std::string& name)
{
    const ssize_t written = ::write(file, bytes, size);
    if (written < 0 || static_cast<std::size_t>(written) != size)
        fail("can't write", name);
}

// One complete file in `folder`: written unnamed in one write, then linked
// in under its name.
inline void publish_unnamed(const std::string& folder, const std::string& name,
                            const unsigned char* bytes, std::size_t size)
{
    const int file = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (file < 0)
        fail("can't create an unnamed file for", name);
    write_all(file, bytes, size, name);
    char descriptor_path[32];
    std::snprintf(descriptor_path, sizeof descriptor_path, "/proc/self/fd/%d", file);
    const std::string path = folder + "/" + name;
    if (::linkat(AT_FDCWD, descriptor_path, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) != 0)
        fail("can't link", path);
    if (::close(file) != 0)
        fail("can't close", path);
}

}  // namespace floor_walk
