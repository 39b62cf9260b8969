// Windows hosts: Ctrl-C and Ctrl-Break stop the run where nothing is half
// written; a second one, or a closed console, ends it at once, removing the
// files being written.
#include "platform.h"
#include "windows_host.h"

namespace zeverive {

namespace {

// What a console event (Ctrl-C, Ctrl-Break, a closed window) works with:
// whether the run was asked to stop, the status the process then ends
// with, and the temporary files being written, behind their lock.
SRWLOCK partial_guard = SRWLOCK_INIT;
HANDLE partial_handles[4] = {INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE, INVALID_HANDLE_VALUE,
                             INVALID_HANDLE_VALUE};
volatile LONG stop_requested = 0;
UINT interrupted_exit_status = 1;

BOOL WINAPI on_console_event(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        // The first asks the run to stop where nothing is half written; the
        // run ends by itself. A second one ends it now.
        if (InterlockedExchange(&stop_requested, 1) == 0)
            return TRUE;
        break;
    default:
        // A closed window, a log-off, a shut-down: the system ends the
        // process within seconds whatever the handler does.
        InterlockedExchange(&stop_requested, 1);
        break;
    }
    AcquireSRWLockExclusive(&partial_guard);
    for (const HANDLE partial : partial_handles) {
        if (partial != INVALID_HANDLE_VALUE)
            windows::discard_temporary(partial);
    }
    // The lock is never given back: nothing is published or started from
    // here on. The file goes with the process's handles.
    TerminateProcess(GetCurrentProcess(), interrupted_exit_status);
    return TRUE;
}

}  // namespace

SRWLOCK& windows::partial_files_lock()
{
    return partial_guard;
}

void windows::remember_partial(HANDLE handle)
{
    for (HANDLE& slot : partial_handles) {
        if (slot == INVALID_HANDLE_VALUE) {
            slot = handle;
            return;
        }
    }
}

void windows::forget_partial(HANDLE handle)
{
    for (HANDLE& slot : partial_handles) {
        if (slot == handle)
            slot = INVALID_HANDLE_VALUE;
    }
}

void windows::install_console_handler(int interrupted_status)
{
    interrupted_exit_status = static_cast<UINT>(interrupted_status);
    // Should it fail, Ctrl-C ends the process the system's way: its
    // temporary files may stay, hidden, and never under a finished file's
    // name.
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

bool interrupt_requested()
{
    return InterlockedCompareExchange(&stop_requested, 0, 0) != 0;
}

void end_by_interrupt()
{
    ExitProcess(interrupted_exit_status);
}

}  // namespace zeverive
