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
 *   FAULT_SIGNAL_IN_READ=1     raise it in the first read of a .drumkit file
 *                              instead, for the runs that write nothing
 *   FAULT_SIGNAL_TWICE=1       raise that signal a second time right after
 *                              the first, as an impatient user would
 *   FAULT_SIGNAL_GAP_MS=N      wait N milliseconds between the two: wine
 *                              makes a thread for each console event right
 *                              in its signal handler, and a second signal
 *                              while the first event's thread is being made
 *                              can deadlock wine's thread creation itself
 *   FAULT_CREATE=NAME          create NAME (holding "theirs") during that
 *                              write, as another program might
 *   FAULT_HOLD_SECONDS=N       after the signal, hold that write (or, with
 *                              FAULT_READ_SIGNAL, that read) for up to N
 *                              seconds: wine turns SIGINT into a console
 *                              event handled on a thread of its own, which
 *                              must find the write unfinished
 *   FAULT_PAUSE_MS=N           pause N milliseconds in the middle of that
 *                              write, so that another program can get at the
 *                              file being written
 *   FAULT_DOS_ATTRIB=VALUE     during that write, set the file's DOS
 *                              attributes as wine keeps them (the extended
 *                              attribute user.DOSATTRIB, e.g. "0x6" for hidden
 *                              and system), or remove them ("none")
 *   FAULT_BUSY_AFTER_WRITE=N   after that write, the next N opendir calls fail
 *                              with EACCES: under wine, where a move looks up
 *                              its new name in the directory, a move then
 *                              fails with "access denied", as on a machine
 *                              whose antivirus holds the file for a moment
 *   FAULT_NO_FCHMOD=1          fchmod fails with EPERM: under wine, setting a
 *                              file's attributes is refused, as some shares do
 *   FAULT_LIST_EIO=NAME        every fchdir into a directory named NAME but
 *                              the first fails with EIO: under wine a search
 *                              there gets its first batch of names, and then
 *                              a read error, as from a dropped share
 *   FAULT_READ_EIO_AFTER_BYTES=N
 *                              reads of a file whose name ends in .drumkit
 *                              fail with EIO once N bytes of it were read, as
 *                              from a dropped share or an unplugged stick
 *   FAULT_WRITE_MOST_BYTES=N   a write of more than N bytes to a file fails
 *                              with EFBIG: the blocks a writer must keep to
 *   FAULT_READ_SIGNAL=N,BYTES  raise signal N once BYTES bytes of a .drumkit
 *                              file were read: a user's Ctrl-C or kill while
 *                              the tool is deep inside reading a kit
 *   FAULT_READ_EIO_AT=START,END
 *                              reads of a .drumkit file fail with EIO where
 *                              they begin at an offset from START to END,
 *                              and stop short before START: a bad spot on
 *                              a disk that the rest of the kit lies after
 *   FAULT_READDIR_EIO_AFTER=N  readdir hands out N names of a directory, then
 *                              ends with EIO instead of its end, as a failing
 *                              disk or a dropped share does on Linux
 *   FAULT_REFUSE=TEXT          every create, link or rename to a path that
 *                              holds TEXT fails with EINVAL, as FAT does for
 *                              a name it can't hold
 *   FAULT_REFUSE_ERRNO=N       ... with errno N instead: EIO for a disk that
 *                              fails just as the name is given
 *   FAULT_CALLS_LOG=PATH       each call of link, linkat, renameat2 and rename
 *                              adds a line with its name to PATH, so a test
 *                              can count the ways tried
 *   FAULT_TEMPORARY_TAKEN=N    the first N exclusive creates of a hidden
 *                              temporary file (.zeverive-*) fail with EEXIST,
 *                              as when a run killed before left its names
 *   FAULT_SHORT_WRITES=1       each write of more than one byte to a regular
 *                              file takes all but its last byte, which the
 *                              caller must write again, as a disk may take
 *                              less than it was given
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
#include <dirent.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/xattr.h>
#include <time.h>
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
    const char* error = getenv("FAULT_REFUSE_ERRNO");
    errno = error != NULL && *error != '\0' ? atoi(error) : EINVAL;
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
    static int taken_left = -1;
    if (taken_left < 0)
        taken_left = getenv("FAULT_TEMPORARY_TAKEN") != NULL ? atoi(getenv("FAULT_TEMPORARY_TAKEN")) : 0;
    if ((flags & O_EXCL) != 0 && taken_left > 0 && strstr(path, ".zeverive-") != NULL) {
        --taken_left;
        errno = EEXIST;
        return -1;
    }
    return real(path, flags, mode);
}

/* A fortified build still calls open itself whenever it passes a mode, as
 * every create and O_TMPFILE must; only opens without one go to __open_2,
 * and those are none of the shim's business. */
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

static void log_call(const char* name)
{
    const char* path = getenv("FAULT_CALLS_LOG");
    if (path == NULL || *path == '\0')
        return;
    int (*real_open)(const char*, int, ...) = (int (*)(const char*, int, ...))dlsym(RTLD_NEXT, "open");
    ssize_t (*real_write)(int, const void*, size_t) =
        (ssize_t (*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
    const int saved = errno;
    const int descriptor = real_open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (descriptor >= 0) {
        char line[64];
        const int length = snprintf(line, sizeof line, "%s\n", name);
        if (real_write(descriptor, line, (size_t)length) != length)
            perror("fault shim: FAULT_CALLS_LOG");
        close(descriptor);
    }
    errno = saved;
}

int link(const char* from, const char* to)
{
    log_call("link");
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
    log_call("linkat");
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
    log_call("renameat2");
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
    log_call("rename");
    if (refused(to))
        return -1;
    int (*real)(const char*, const char*) = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
    return real(from, to);
}

static int busy_opendirs_left = 0;

static void pause_ms(long milliseconds)
{
    struct timespec pause = {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR)
        ;
}

static void set_dos_attributes(int descriptor, const char* value)
{
    if (strcmp(value, "none") == 0)
        fremovexattr(descriptor, "user.DOSATTRIB");
    else
        fsetxattr(descriptor, "user.DOSATTRIB", value, strlen(value), 0);
}

static void hold_after_signal(void)
{
    const char* hold = getenv("FAULT_HOLD_SECONDS");
    for (int left = hold != NULL ? atoi(hold) : 0; left > 0; --left)
        sleep(1);
}

static void raise_fault_signal(void)
{
    raise(atoi(getenv("FAULT_SIGNAL")));
    if (flag("FAULT_SIGNAL_TWICE")) {
        const char* gap = getenv("FAULT_SIGNAL_GAP_MS");
        if (gap != NULL)
            usleep((useconds_t)atoi(gap) * 1000);
        raise(atoi(getenv("FAULT_SIGNAL")));
    }
    hold_after_signal();
}

/* Under wine the writes of its own pipes and sockets to the wine server go
 * through here too: only a file on the disk takes less. */
static int is_regular_file(int descriptor)
{
    struct stat status;
    return fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
}

ssize_t write(int descriptor, const void* data, size_t bytes)
{
    static int fired = 0;
    ssize_t (*real)(int, const void*, size_t) =
        (ssize_t (*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
    const char* most_text = getenv("FAULT_WRITE_MOST_BYTES");
    if (most_text != NULL && *most_text != '\0' && descriptor > 2 && bytes > strtoul(most_text, NULL, 10)) {
        errno = EFBIG;
        return -1;
    }
    const char* min_text = getenv("FAULT_SIGNAL_MIN_BYTES");
    const size_t min_bytes = min_text != NULL ? strtoul(min_text, NULL, 10) : 0;
    const int wants_fault = (flag("FAULT_SIGNAL") && !flag("FAULT_SIGNAL_IN_READ")) || flag("FAULT_CREATE") ||
                            flag("FAULT_PAUSE_MS") || flag("FAULT_DOS_ATTRIB") || flag("FAULT_BUSY_AFTER_WRITE");
    if (bytes > 1 && descriptor > 2 && flag("FAULT_SHORT_WRITES") && is_regular_file(descriptor))
        return real(descriptor, data, bytes - 1);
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
    if (flag("FAULT_DOS_ATTRIB"))
        set_dos_attributes(descriptor, getenv("FAULT_DOS_ATTRIB"));
    if (flag("FAULT_PAUSE_MS"))
        pause_ms(atol(getenv("FAULT_PAUSE_MS")));
    if (flag("FAULT_BUSY_AFTER_WRITE"))
        busy_opendirs_left = atoi(getenv("FAULT_BUSY_AFTER_WRITE"));
    if (flag("FAULT_SIGNAL") && !flag("FAULT_SIGNAL_IN_READ"))
        raise_fault_signal();
    if (half < 0)
        return half;
    return half + real(descriptor, (const char*)data + half, bytes - (size_t)half);
}

/* Bytes read so far from each kit, by inode: under wine the reads come on
 * descriptors that the wine server opened, so the name is looked up from
 * the descriptor, not taken from an open call. */
struct kit_reads {
    dev_t device;
    ino_t inode;
    size_t bytes;
};

static struct kit_reads* kit_reads_of(int descriptor)
{
    static struct kit_reads table[64];
    static size_t used = 0;
    char link[64];
    char target[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
    const ssize_t length = readlink(link, target, sizeof target - 1);
    static const char suffix[] = ".drumkit";
    const size_t suffix_bytes = sizeof suffix - 1;
    if (length < (ssize_t)suffix_bytes)
        return NULL;
    target[length] = '\0';
    if (strcmp(target + length - suffix_bytes, suffix) != 0)
        return NULL;
    struct stat status;
    if (fstat(descriptor, &status) != 0)
        return NULL;
    for (size_t i = 0; i < used; ++i) {
        if (table[i].device == status.st_dev && table[i].inode == status.st_ino)
            return &table[i];
    }
    if (used == sizeof table / sizeof table[0])
        return NULL;
    table[used].device = status.st_dev;
    table[used].inode = status.st_ino;
    table[used].bytes = 0;
    return &table[used++];
}

/* How many of `wanted` bytes the read may still deliver; -1 (errno EIO)
 * once the file has given all it may. */
/* How many of `wanted` bytes from `offset` (-1: the descriptor's own) may
 * be read before the bytes FAULT_READ_EIO_AT=START,END names; -1 (errno
 * EIO) when the read begins among them. */
static ssize_t range_allowance(int descriptor, size_t wanted, long long at)
{
    const char* text = getenv("FAULT_READ_EIO_AT");
    if (text == NULL || *text == '\0' || descriptor <= 2 || kit_reads_of(descriptor) == NULL)
        return (ssize_t)wanted;
    char* comma = NULL;
    const long long start = strtoll(text, &comma, 10);
    const long long end = comma != NULL && *comma == ',' ? strtoll(comma + 1, NULL, 10) : start;
    const long long offset = at >= 0 ? at : (long long)lseek(descriptor, 0, SEEK_CUR);
    if (offset < 0 || offset >= end || offset + (long long)wanted <= start)
        return (ssize_t)wanted;
    if (offset < start)
        return (ssize_t)(start - offset);
    errno = EIO;
    return -1;
}

static ssize_t read_allowance(int descriptor, size_t wanted, long long at, struct kit_reads** reads)
{
    *reads = NULL;
    const ssize_t in_range = range_allowance(descriptor, wanted, at);
    if (in_range < 0)
        return -1;
    wanted = (size_t)in_range;
    const char* text = getenv("FAULT_READ_EIO_AFTER_BYTES");
    const char* signal_text = getenv("FAULT_READ_SIGNAL");
    if ((text == NULL || *text == '\0') && signal_text != NULL && *signal_text != '\0' && descriptor > 2) {
        *reads = kit_reads_of(descriptor);
        return (ssize_t)wanted;
    }
    if (text == NULL || *text == '\0' || descriptor <= 2)
        return (ssize_t)wanted;
    struct kit_reads* kit = kit_reads_of(descriptor);
    if (kit == NULL)
        return (ssize_t)wanted;
    const size_t limit = strtoul(text, NULL, 10);
    if (kit->bytes >= limit && wanted > 0) {
        errno = EIO;
        return -1;
    }
    *reads = kit;
    return (ssize_t)(wanted < limit - kit->bytes ? wanted : limit - kit->bytes);
}

/* FAULT_READ_SIGNAL: the signal, once the kit's reads have passed the
 * bytes it names. */
static void signal_after_reads(size_t bytes_before, size_t bytes_now)
{
    const char* text = getenv("FAULT_READ_SIGNAL");
    if (text == NULL || *text == '\0')
        return;
    char* comma = NULL;
    const int signal_number = (int)strtol(text, &comma, 10);
    const size_t limit = comma != NULL && *comma == ',' ? strtoul(comma + 1, NULL, 10) : 0;
    if (bytes_before < limit && bytes_now >= limit) {
        raise(signal_number);
        hold_after_signal();
    }
}

static ssize_t counted(struct kit_reads* reads, ssize_t got)
{
    if (reads != NULL && got > 0) {
        const size_t before = reads->bytes;
        reads->bytes += (size_t)got;
        signal_after_reads(before, reads->bytes);
    }
    return got;
}

/* The read of a kit that FAULT_SIGNAL_IN_READ stops, once it has its bytes. */
static ssize_t signalled(int descriptor, ssize_t got)
{
    static int fired = 0;
    if (!fired && got > 0 && flag("FAULT_SIGNAL") && flag("FAULT_SIGNAL_IN_READ") && descriptor > 2 &&
        kit_reads_of(descriptor) != NULL) {
        fired = 1;
        raise_fault_signal();
    }
    return got;
}

ssize_t read(int descriptor, void* buffer, size_t bytes)
{
    ssize_t (*real)(int, void*, size_t) = (ssize_t (*)(int, void*, size_t))dlsym(RTLD_NEXT, "read");
    struct kit_reads* reads;
    const ssize_t allowed = read_allowance(descriptor, bytes, -1, &reads);
    if (allowed < 0)
        return -1;
    return signalled(descriptor, counted(reads, real(descriptor, buffer, (size_t)allowed)));
}

ssize_t pread(int descriptor, void* buffer, size_t bytes, off_t offset)
{
    ssize_t (*real)(int, void*, size_t, off_t) =
        (ssize_t (*)(int, void*, size_t, off_t))dlsym(RTLD_NEXT, "pread");
    struct kit_reads* reads;
    const ssize_t allowed = read_allowance(descriptor, bytes, (long long)offset, &reads);
    if (allowed < 0)
        return -1;
    return signalled(descriptor, counted(reads, real(descriptor, buffer, (size_t)allowed, offset)));
}

ssize_t pread64(int descriptor, void* buffer, size_t bytes, off64_t offset)
{
    ssize_t (*real)(int, void*, size_t, off64_t) =
        (ssize_t (*)(int, void*, size_t, off64_t))dlsym(RTLD_NEXT, "pread64");
    struct kit_reads* reads;
    const ssize_t allowed = read_allowance(descriptor, bytes, (long long)offset, &reads);
    if (allowed < 0)
        return -1;
    return signalled(descriptor, counted(reads, real(descriptor, buffer, (size_t)allowed, offset)));
}

/* A readv the limit cuts short reads into the first parts only. */
ssize_t readv(int descriptor, const struct iovec* parts, int count)
{
    ssize_t (*real)(int, const struct iovec*, int) =
        (ssize_t (*)(int, const struct iovec*, int))dlsym(RTLD_NEXT, "readv");
    size_t wanted = 0;
    for (int i = 0; i < count; ++i)
        wanted += parts[i].iov_len;
    struct kit_reads* reads;
    const ssize_t allowed = read_allowance(descriptor, wanted, -1, &reads);
    if (allowed < 0)
        return -1;
    if ((size_t)allowed == wanted)
        return signalled(descriptor, counted(reads, real(descriptor, parts, count)));
    struct iovec trimmed[16];
    int trimmed_count = 0;
    size_t left = (size_t)allowed;
    for (int i = 0; i < count && i < 16 && left > 0; ++i) {
        trimmed[trimmed_count] = parts[i];
        if (trimmed[trimmed_count].iov_len > left)
            trimmed[trimmed_count].iov_len = left;
        left -= trimmed[trimmed_count].iov_len;
        ++trimmed_count;
    }
    return signalled(descriptor, counted(reads, real(descriptor, trimmed, trimmed_count)));
}

DIR* opendir(const char* path)
{
    DIR* (*real)(const char*) = (DIR * (*)(const char*)) dlsym(RTLD_NEXT, "opendir");
    if (busy_opendirs_left > 0) {
        --busy_opendirs_left;
        errno = EACCES;
        return NULL;
    }
    return real(path);
}

int fchmod(int descriptor, mode_t mode)
{
    int (*real)(int, mode_t) = (int (*)(int, mode_t))dlsym(RTLD_NEXT, "fchmod");
    if (flag("FAULT_NO_FCHMOD")) {
        errno = EPERM;
        return -1;
    }
    return real(descriptor, mode);
}

int fchdir(int descriptor)
{
    static int entered = 0;
    int (*real)(int) = (int (*)(int))dlsym(RTLD_NEXT, "fchdir");
    const char* name = getenv("FAULT_LIST_EIO");
    if (name != NULL && *name != '\0') {
        char link[64];
        char target[4096];
        snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
        const ssize_t length = readlink(link, target, sizeof target - 1);
        const size_t name_bytes = strlen(name);
        if (length > (ssize_t)name_bytes) {
            target[length] = '\0';
            if (target[length - name_bytes - 1] == '/' &&
                strcmp(target + length - name_bytes, name) == 0 && entered++ > 0) {
                errno = EIO;
                return -1;
            }
        }
    }
    return real(descriptor);
}

static struct dirent* failing_readdir(struct dirent* (*real)(DIR*), DIR* directory)
{
    static long handed_out = 0;
    const char* text = getenv("FAULT_READDIR_EIO_AFTER");
    if (text != NULL && *text != '\0' && handed_out >= atol(text)) {
        errno = EIO;
        return NULL;
    }
    struct dirent* entry = real(directory);
    if (entry != NULL)
        ++handed_out;
    return entry;
}

struct dirent* readdir(DIR* directory)
{
    struct dirent* (*real)(DIR*) = (struct dirent * (*)(DIR*)) dlsym(RTLD_NEXT, "readdir");
    return failing_readdir(real, directory);
}

struct dirent64* readdir64(DIR* directory)
{
    struct dirent* (*real)(DIR*) = (struct dirent * (*)(DIR*)) dlsym(RTLD_NEXT, "readdir64");
    return (struct dirent64*)failing_readdir(real, directory);
}
