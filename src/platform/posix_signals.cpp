// POSIX hosts: SIGINT, SIGTERM and SIGHUP stop the run where nothing is half
// written; a second one ends it at once, removing the file being written.
#include "posix_host.h"

#include <csignal>
#include <cstring>
#include <unistd.h>

namespace zeverive {

namespace {

// What a signal must remove: the hidden temporary files being written, if
// any; a sample's WAV file and the kit's SoundFont may be at once. Fixed
// storage, because the handler may touch nothing else.
struct partial_slot {
    char path[4096];
    volatile std::sig_atomic_t set;
};
partial_slot partial_files[4];
// The first of SIGINT, SIGTERM and SIGHUP that arrived; 0 while none has.
volatile std::sig_atomic_t pending_interrupt = 0;

// The first signal only asks the run to stop where nothing is half done, so
// that it can still say so and write out its log. A second one means now.
extern "C" void on_interrupt(int signal_number)
{
    if (pending_interrupt == 0) {
        pending_interrupt = signal_number;
        return;
    }
    for (const partial_slot& slot : partial_files) {
        if (slot.set != 0)
            ::unlink(slot.path);
    }
    std::signal(signal_number, SIG_DFL);
    ::raise(signal_number);
}

}  // namespace

void posix::remember_partial(const std::string& path)
{
    if (path.size() >= sizeof partial_files[0].path)
        return;
    for (partial_slot& slot : partial_files) {
        if (slot.set == 0) {
            std::memcpy(slot.path, path.c_str(), path.size() + 1);
            slot.set = 1;
            return;
        }
    }
}

void posix::forget_partial(const std::string& path)
{
    for (partial_slot& slot : partial_files) {
        if (slot.set != 0 && path == slot.path)
            slot.set = 0;
    }
}

void posix::install_interrupt_handlers()
{
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction action {};
        action.sa_handler = on_interrupt;
        sigemptyset(&action.sa_mask);
        // A write to a pipe or a terminal that a signal cuts short would be
        // taken for a failed write of the log.
        action.sa_flags = SA_RESTART;
        struct sigaction previous {};
        // A signal the caller chose to ignore stays ignored.
        if (::sigaction(signal_number, nullptr, &previous) == 0 && previous.sa_handler != SIG_IGN)
            ::sigaction(signal_number, &action, nullptr);
    }
}

bool interrupt_requested()
{
    return pending_interrupt != 0;
}

void end_by_interrupt()
{
    const int signal_number = pending_interrupt != 0 ? pending_interrupt : SIGINT;
    std::signal(signal_number, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal_number);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal_number);
    ::_exit(128 + signal_number);
}

}  // namespace zeverive
