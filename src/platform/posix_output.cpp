// POSIX hosts: each finished file gets its name in one step and never
// replaces what stands there; until then it is unnamed or hidden.
//
// Four ways do that, each a piece of its own below, in the order a run
// tries them:
//   unnamed file     O_TMPFILE, linked under its name: nothing to clean up, ever
//   hidden, linked   a hidden temporary file, linked under its name, then unlinked
//   hidden, renamed  a hidden temporary file, renamed with RENAME_NOREPLACE
//   hidden, claimed  a hidden temporary file, the name claimed by an exclusive
//                    create, then the file renamed over our own claim
// A run starts with the best its host offers (settle_publishing) and moves
// on to the next way, never back, when a directory's file system says it
// lacks one; every file after that starts with the way that worked, so a
// missing way is asked for once, not for every file.
#include "posix_host.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zeverive {

namespace {

using posix::forget_partial;
using posix::remember_partial;

// What one way made of a step; `unsupported`: the file system lacks the
// way, and the next one must be tried.
enum class attempt { done, exists, name_refused, failed, unsupported };

bool unsupported(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOSYS ||
           error == EPERM;
}

void record_error(output_file& file, int error)
{
    file.error = host_error{static_cast<std::uint32_t>(error), nullptr};
}

// What a refused link or rename under the final name means.
attempt refusal(int error)
{
    if (error == EEXIST)
        return attempt::exists;
    if (error == EINVAL || error == ENAMETOOLONG || error == EILSEQ)
        return attempt::name_refused;
    return attempt::failed;
}

create_result open_exclusive(const std::string& path, int& descriptor, output_file& file)
{
    // O_EXCL refuses any existing name, a dangling symbolic link included.
    descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor >= 0)
        return create_result::created;
    record_error(file, errno);
    return errno == EEXIST ? create_result::exists : create_result::failed;
}

// ---- unnamed file: O_TMPFILE, then linkat ----------------------------------
//
// The file has no name until it is complete, so a run that ends in any way
// leaves nothing of it. Needs O_TMPFILE from the directory's file system,
// and /proc to link the file in later.

#ifdef O_TMPFILE
enum class unnamed_create { created, unsupported, failed };

unnamed_create create_unnamed(const std::string& directory, output_file& file)
{
    const std::string where = directory.empty() ? std::string(".") : directory;
    const int descriptor = ::open(where.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (descriptor >= 0) {
        file.descriptor = descriptor;
        file.unnamed = true;
        return unnamed_create::created;
    }
    record_error(file, errno);
    return unsupported(errno) ? unnamed_create::unsupported : unnamed_create::failed;
}

// AT_EMPTY_PATH needs a privilege; the /proc path does the same for
// anyone. Once refused, it isn't asked for again for every file.
bool empty_path_refused = false;

attempt link_unnamed(output_file& file)
{
    if (!empty_path_refused) {
        if (::linkat(file.descriptor, "", AT_FDCWD, file.name.c_str(), AT_EMPTY_PATH) == 0)
            return attempt::done;
        if (errno == EEXIST)
            return attempt::exists;
        empty_path_refused = true;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(file.descriptor);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, file.name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return attempt::done;
    record_error(file, errno);
    return refusal(errno);
}

// Linked in while still open; should the close then fail, the data may
// never have reached the file, and the name is taken back.
attempt finish_unnamed(output_file& file)
{
    const attempt linked = link_unnamed(file);
    if (::close(file.descriptor) == 0 || linked != attempt::done)
        return linked;
    record_error(file, errno);
    ::unlink(file.name.c_str());
    return attempt::failed;
}
#endif

// ---- hidden files: a name of our own until complete ---------------------------
//
// A hard kill may leave such a file behind, hidden and under a name no run
// takes for a finished file's; a signal that lets the run stop removes it.

create_result create_hidden(const std::string& directory, output_file& file)
{
    static unsigned serial = 0;
    for (int tries = 0; tries < 100; ++tries) {
        const std::string temporary = join_path(
            directory, ".zeverive-" + std::to_string(::getpid()) + "-" + std::to_string(serial++) + ".tmp");
        remember_partial(temporary);
        int descriptor = -1;
        const create_result created = open_exclusive(temporary, descriptor, file);
        if (created == create_result::created) {
            file.descriptor = descriptor;
            file.temporary_name = temporary;
            return created;
        }
        forget_partial(temporary);
        if (created == create_result::failed)
            return created;
    }
    return create_result::failed;
}

// ---- hidden, linked: link, then unlink ---------------------------------------
//
// The first choice for a hidden file: the name is only ever taken by the
// complete file. Needs hard links.

attempt link_hidden(output_file& file)
{
    if (::link(file.temporary_name.c_str(), file.name.c_str()) == 0) {
        ::unlink(file.temporary_name.c_str());
        return attempt::done;
    }
    record_error(file, errno);
    return unsupported(errno) ? attempt::unsupported : refusal(errno);
}

// ---- hidden, renamed: renameat2 with RENAME_NOREPLACE -------------------------
//
// For file systems without hard links whose rename can still refuse to
// replace.

attempt rename_hidden(output_file& file)
{
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, file.temporary_name.c_str(), AT_FDCWD, file.name.c_str(),
                    RENAME_NOREPLACE) == 0)
        return attempt::done;
    record_error(file, errno);
    return unsupported(errno) ? attempt::unsupported : refusal(errno);
#else
    (void)file;
    return attempt::unsupported;
#endif
}

// ---- hidden, claimed: an exclusive claim of the name, then rename over it ------
//
// The last way, for directories with neither hard links nor a no-replace
// rename (or a name the file system refuses: FAT says EINVAL to both). The
// exclusive create tells the two apart. A hard kill between the claim and
// the rename can leave the claim, an empty file, under the name.

attempt rename_over_claim(output_file& file)
{
    int claim = -1;
    switch (open_exclusive(file.name, claim, file)) {
    case create_result::created:
        break;
    case create_result::exists:
        return attempt::exists;
    case create_result::failed:
        return attempt::name_refused;
    }
    ::close(claim);
    if (::rename(file.temporary_name.c_str(), file.name.c_str()) == 0)
        return attempt::done;
    record_error(file, errno);
    ::unlink(file.name.c_str());
    return attempt::failed;
}

// ---- which way the run takes ---------------------------------------------------

// The ways for a hidden file, in the order they are tried; the last is
// never unsupported.
constexpr attempt (*const hidden_ways[])(output_file& file) = {link_hidden, rename_hidden,
                                                                rename_over_claim};
constexpr std::size_t claimed_way = std::size(hidden_ways) - 1;

struct publishing_choice {
    bool unnamed = true;  // files start unnamed, until a directory refuses O_TMPFILE
    std::size_t hidden_way = 0;  // in hidden_ways: the first way that worked
};

publishing_choice chosen;

// Tries the way that worked last and the ones after it; a name refused by
// every way changes nothing for the next file.
attempt publish_hidden(output_file& file)
{
    std::size_t way = chosen.hidden_way;
    attempt result = hidden_ways[way](file);
    while (result == attempt::unsupported && way < claimed_way)
        result = hidden_ways[++way](file);
    if (result == attempt::done)
        chosen.hidden_way = way;
    else
        ::unlink(file.temporary_name.c_str());
    return result;
}

// Closed first: a close that fails may have lost data, and the file is
// removed instead of published.
attempt finish_hidden(output_file& file)
{
    if (::close(file.descriptor) != 0) {
        record_error(file, errno);
        ::unlink(file.temporary_name.c_str());
        return attempt::failed;
    }
    return publish_hidden(file);
}

finish_result finish_result_of(attempt result)
{
    switch (result) {
    case attempt::done:
        return finish_result::finished;
    case attempt::exists:
        return finish_result::exists;
    case attempt::name_refused:
        return finish_result::name_refused;
    case attempt::failed:
    case attempt::unsupported:
        break;
    }
    return finish_result::failed;
}

}  // namespace

void posix::settle_publishing()
{
#if defined(__EMSCRIPTEN__)
    // The browser's in-memory file system has no unnamed files, no hard
    // links (EMLINK) and no rename that refuses to replace. Nothing can stop
    // a run there between the claim and the rename, so that way is exact.
    chosen = {.unnamed = false, .hidden_way = claimed_way};
#elif defined(O_TMPFILE)
    // Without /proc an unnamed file could not be given its name later.
    chosen.unnamed = ::access("/proc/self/fd", X_OK) == 0;
#else
    chosen.unnamed = false;
#endif
}

create_result create_output_file(const std::string& directory, const std::string& name,
                                 output_file& file)
{
    file = output_file{};
    file.name = join_path(directory, name);
#ifdef O_TMPFILE
    if (chosen.unnamed) {
        switch (create_unnamed(directory, file)) {
        case unnamed_create::created:
            return create_result::created;
        case unnamed_create::failed:
            return create_result::failed;
        case unnamed_create::unsupported:
            chosen.unnamed = false;
            break;
        }
    }
#endif
    return create_hidden(directory, file);
}

namespace {

// All bytes, at the file's end or, with an offset, at that place.
bool write_all(output_file& file, const void* data, std::size_t bytes, const off_t* offset)
{
    const char* next = static_cast<const char*>(data);
    off_t at = offset != nullptr ? *offset : 0;
    while (bytes > 0) {
        const std::size_t block_bytes = std::min(bytes, output_block_bytes);
        const ssize_t written = offset != nullptr ? ::pwrite(file.descriptor, next, block_bytes, at)
                                                  : ::write(file.descriptor, next, block_bytes);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            record_error(file, written < 0 ? errno : ENOSPC);
            return false;
        }
        next += written;
        at += written;
        bytes -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace

bool write_output(output_file& file, const void* data, std::size_t bytes)
{
    return write_all(file, data, bytes, nullptr);
}

bool write_output_at(output_file& file, std::uint64_t offset, const void* data, std::size_t bytes)
{
    const auto at = static_cast<off_t>(offset);
    return write_all(file, data, bytes, &at);
}

finish_result finish_output(output_file& file)
{
#ifdef O_TMPFILE
    const attempt result = file.unnamed ? finish_unnamed(file) : finish_hidden(file);
#else
    const attempt result = finish_hidden(file);
#endif
    forget_partial(file.temporary_name);
    file.descriptor = -1;
    return finish_result_of(result);
}

void abandon_output(output_file& file)
{
    if (file.descriptor >= 0)
        ::close(file.descriptor);
    file.descriptor = -1;
    if (!file.temporary_name.empty())
        ::unlink(file.temporary_name.c_str());
    forget_partial(file.temporary_name);
}

}  // namespace zeverive
