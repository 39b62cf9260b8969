// POSIX hosts: what the run settles at start, standard output, and the
// host's words for an error.
#include "posix_host.h"

#include <cstdio>
#include <cstring>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <unistd.h>

namespace zeverive {

void prepare_host(int, std::size_t largest_buffer_bytes)
{
#ifdef __GLIBC__
    // Left to its defaults, glibc maps the first large buffer fresh, then
    // moves later ones to a heap that must grow and be faulted in again;
    // above the largest buffer these limits keep one heap region that is
    // reused for every one. 32 MiB is the most glibc takes on 64-bit hosts.
    constexpr int mmap_threshold_bytes = 32 * 1024 * 1024;
    if (largest_buffer_bytes < std::size_t{mmap_threshold_bytes}) {
        ::mallopt(M_MMAP_THRESHOLD, mmap_threshold_bytes);
        ::mallopt(M_TRIM_THRESHOLD, 2 * mmap_threshold_bytes);
    }
#else
    (void)largest_buffer_bytes;
#endif
    posix::install_interrupt_handlers();
    posix::settle_publishing();
}

bool standard_output_is_terminal()
{
    return ::isatty(STDOUT_FILENO) == 1;
}

void choose_output_text(output_text)
{
    // A terminal here takes bytes, as a file does.
}

void write_standard_output(std::string_view text)
{
    // A failed write shows in the stream's error flag, which the end of the
    // run checks: the run goes on and writes every file all the same.
    std::fwrite(text.data(), 1, text.size(), stdout);
}

std::string describe(const host_error& error)
{
    if (error.text != nullptr)
        return error.text;
    return std::strerror(static_cast<int>(error.code));
}

}  // namespace zeverive
