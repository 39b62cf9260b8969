/* Preloaded into the tool by the fault tests: makes the host refuse what a
 * file system may not offer, and stops the process at a chosen moment of a
 * write, so the outcome of each fault is the same on every run.
 *
 *   FAULT_NO_TMPFILE=1         open(O_TMPFILE) fails with EOPNOTSUPP
 *   FAULT_NO_LINK=1            link and linkat fail with EPERM
 *   FAULT_NO_RENAME2=1         renameat2 fails with EINVAL
 *   FAULT_SIGNAL=N             raise signal N in the first write to a file
 *                              that is larger than FAULT_SIGNAL_MIN_BYTES,
 *                              after half of it went out
 *   FAULT_CREATE=NAME          create NAME (holding "theirs") during that
 *                              write, as another program might
 *   FAULT_HOLD_SECONDS=N       after the signal, hold that write for up to N
 *                              seconds: wine turns SIGINT into a console
 *                              event handled on a thread of its own, which
 *                              must find the write unfinished
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int flag(const char* name)
{
    const char* value = getenv(name);
    return value != NULL && *value != '\0' && strcmp(value, "0") != 0;
}

static int refused(const char* path)
{
    const char* text = getenv("FAULT_REFUSE");
    if (text == NULL || *text == '\0' || path == NULL || strstr(path, text) == NULL)
        return 0;
    errno = EINVAL;
    return 1;
}

static int open_with(const char* symbol, const char* path, int flags, mode_t mode)
{
    int (*real)(const char*, int, ...) = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, symbol);
#ifdef O_TMPFILE
    if ((flags & O_TMPFILE) == O_TMPFILE && flag("FAULT_NO_TMPFILE")) {
        errno = EOPNOTSUPP;
        return -1;
    }
#endif
    if ((flags & O_CREAT) != 0 && refused(path))
        return -1;
    return real(path, flags, mode);
}

int open(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = (mode_t)va_arg(arguments, int);
    va_end(arguments);
    return open_with("open", path, flags, mode);
}

int open64(const char* path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = (mode_t)va_arg(arguments, int);
    va_end(arguments);
    return open_with("open64", path, flags, mode);
}

int link(const char* from, const char* to)
{
    if (refused(to))
        return -1;
    if (flag("FAULT_NO_LINK")) {
        errno = EPERM;
        return -1;
    }
    int (*real)(const char*, const char*) = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "link");
    return real(from, to);
}

int linkat(int from_directory, const char* from, int to_directory, const char* to, int flags)
{
    if (refused(to))
        return -1;
    if (flag("FAULT_NO_LINK")) {
        errno = EPERM;
        return -1;
    }
    int (*real)(int, const char*, int, const char*, int) =
        (int (*)(int, const char*, int, const char*, int))dlsym(RTLD_NEXT, "linkat");
    return real(from_directory, from, to_directory, to, flags);
}

int renameat2(int from_directory, const char* from, int to_directory, const char* to, unsigned flags)
{
    if (refused(to))
        return -1;
    if (flag("FAULT_NO_RENAME2")) {
        errno = EINVAL;
        return -1;
    }
    int (*real)(int, const char*, int, const char*, unsigned) =
        (int (*)(int, const char*, int, const char*, unsigned))dlsym(RTLD_NEXT, "renameat2");
    return real(from_directory, from, to_directory, to, flags);
}

int rename(const char* from, const char* to)
{
    if (refused(to))
        return -1;
    int (*real)(const char*, const char*) = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
    return real(from, to);
}

ssize_t write(int descriptor, const void* data, size_t bytes)
{
    static int fired = 0;
    ssize_t (*real)(int, const void*, size_t) =
        (ssize_t (*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
    const char* min_text = getenv("FAULT_SIGNAL_MIN_BYTES");
    const size_t min_bytes = min_text != NULL ? strtoul(min_text, NULL, 10) : 0;
    const int wants_fault = flag("FAULT_SIGNAL") || flag("FAULT_CREATE");
    if (fired || !wants_fault || descriptor <= 2 || bytes <= min_bytes)
        return real(descriptor, data, bytes);

    fired = 1;
    const ssize_t half = real(descriptor, data, bytes / 2);
    if (flag("FAULT_CREATE")) {
        const int theirs = open_with("open", getenv("FAULT_CREATE"), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (theirs >= 0) {
            real(theirs, "theirs", 6);
            close(theirs);
        }
    }
    if (flag("FAULT_SIGNAL")) {
        raise(atoi(getenv("FAULT_SIGNAL")));
        const char* hold = getenv("FAULT_HOLD_SECONDS");
        for (int left = hold != NULL ? atoi(hold) : 0; left > 0; --left)
            sleep(1);
    }
    if (half < 0)
        return half;
    return half + real(descriptor, (const char*)data + half, bytes - (size_t)half);
}
