// POSIX hosts: each finished file gets its name in one step and never
// replaces what stands there; until then it is unnamed or hidden.
#include "posix_host.h"

#include <cerrno>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zeverive {

namespace {

using posix::forget_partial;
using posix::remember_partial;

bool unsupported(int error)
{
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOSYS ||
           error == EPERM;
}

void record_error(output_file& file, int error)
{
    file.error = host_error{static_cast<std::uint32_t>(error), nullptr};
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

// ---- the ways of publishing a finished file --------------------------------
//
// Each way puts a complete file under the sample's name and never replaces
// what stands there. They are tried in this order; the first that a
// directory supports is kept for the rest of the run.
enum class publish_method {
    unnamed_file,   // O_TMPFILE, then linkat: nothing to clean up, ever
    hidden_link,    // a hidden temporary file, then link and unlink
    hidden_rename,  // a hidden temporary file, then renameat2 with RENAME_NOREPLACE
    hidden_claim,   // a hidden temporary file, an exclusive claim of the name,
                    // then rename over our own claim
};

publish_method current_method = publish_method::unnamed_file;

enum class publish_outcome { finished, exists, name_refused, failed, unsupported };

// What a refused link or rename under the final name means.
publish_outcome publish_error(int error)
{
    if (error == EEXIST)
        return publish_outcome::exists;
    if (error == EINVAL || error == ENAMETOOLONG || error == EILSEQ)
        return publish_outcome::name_refused;
    return publish_outcome::failed;
}

#ifdef O_TMPFILE
publish_outcome publish_unnamed(output_file& file)
{
    // AT_EMPTY_PATH needs a privilege; the /proc path does the same for
    // anyone. Once refused, don't ask again for every sample.
    static bool empty_path_refused = false;
    if (!empty_path_refused) {
        if (::linkat(file.descriptor, "", AT_FDCWD, file.name.c_str(), AT_EMPTY_PATH) == 0)
            return publish_outcome::finished;
        if (errno == EEXIST)
            return publish_outcome::exists;
        empty_path_refused = true;
    }
    const std::string self = "/proc/self/fd/" + std::to_string(file.descriptor);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, file.name.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return publish_outcome::finished;
    record_error(file, errno);
    return publish_error(errno);
}
#endif

publish_outcome publish_by_link(output_file& file)
{
    if (::link(file.temporary_name.c_str(), file.name.c_str()) == 0) {
        ::unlink(file.temporary_name.c_str());
        return publish_outcome::finished;
    }
    record_error(file, errno);
    return unsupported(errno) ? publish_outcome::unsupported : publish_error(errno);
}

publish_outcome publish_by_rename(output_file& file)
{
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, file.temporary_name.c_str(), AT_FDCWD, file.name.c_str(),
                    RENAME_NOREPLACE) == 0)
        return publish_outcome::finished;
    record_error(file, errno);
    return unsupported(errno) ? publish_outcome::unsupported : publish_error(errno);
#else
    (void)file;
    return publish_outcome::unsupported;
#endif
}

// The last way, for directories with neither hard links nor a no-replace
// rename (or a name the file system refuses: FAT says EINVAL to both). The
// exclusive create tells the two apart. A hard kill between the claim and
// the rename can leave the claim, an empty file, under the name.
publish_outcome publish_by_claim(output_file& file)
{
    int claim = -1;
    switch (open_exclusive(file.name, claim, file)) {
    case create_result::created:
        break;
    case create_result::exists:
        return publish_outcome::exists;
    case create_result::failed:
        return publish_outcome::name_refused;
    }
    ::close(claim);
    if (::rename(file.temporary_name.c_str(), file.name.c_str()) == 0)
        return publish_outcome::finished;
    record_error(file, errno);
    ::unlink(file.name.c_str());
    return publish_outcome::failed;
}

publish_outcome publish_hidden_by(publish_method method, output_file& file)
{
    switch (method) {
    case publish_method::unnamed_file:
    case publish_method::hidden_link:
        return publish_by_link(file);
    case publish_method::hidden_rename:
        return publish_by_rename(file);
    case publish_method::hidden_claim:
        return publish_by_claim(file);
    }
    return publish_outcome::failed;
}

publish_method next_method(publish_method method)
{
    switch (method) {
    case publish_method::unnamed_file:
    case publish_method::hidden_link:
        return publish_method::hidden_rename;
    case publish_method::hidden_rename:
    case publish_method::hidden_claim:
        return publish_method::hidden_claim;
    }
    return publish_method::hidden_claim;
}

// Tries the current way and the ones after it; the way that worked is kept,
// but a name refused by every way changes nothing for the next file.
publish_outcome publish_hidden(output_file& file)
{
    publish_method method = current_method;
    publish_outcome outcome = publish_hidden_by(method, file);
    while (outcome == publish_outcome::unsupported) {
        method = next_method(method);
        outcome = publish_hidden_by(method, file);
    }
    if (outcome == publish_outcome::finished)
        current_method = method;
    else
        ::unlink(file.temporary_name.c_str());
    return outcome;
}

finish_result finish_result_of(publish_outcome outcome)
{
    switch (outcome) {
    case publish_outcome::finished:
        return finish_result::finished;
    case publish_outcome::exists:
        return finish_result::exists;
    case publish_outcome::name_refused:
        return finish_result::name_refused;
    case publish_outcome::failed:
    case publish_outcome::unsupported:
        return finish_result::failed;
    }
    return finish_result::failed;
}

create_result create_hidden(const std::string& directory, output_file& file)
{
    static unsigned serial = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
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

#ifdef O_TMPFILE
enum class unnamed_result { created, unsupported, failed };

unnamed_result create_unnamed(const std::string& directory, output_file& file)
{
    const std::string where = directory.empty() ? std::string(".") : directory;
    const int descriptor = ::open(where.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (descriptor >= 0) {
        file.descriptor = descriptor;
        file.unnamed = true;
        return unnamed_result::created;
    }
    record_error(file, errno);
    return unsupported(errno) ? unnamed_result::unsupported : unnamed_result::failed;
}
#endif

}  // namespace

void posix::settle_publishing()
{
#if defined(__EMSCRIPTEN__)
    // The browser's in-memory file system has no unnamed files, no hard
    // links (EMLINK) and no rename that refuses to replace. Nothing can stop
    // a run there between the claim and the rename, so that way is exact.
    current_method = publish_method::hidden_claim;
#elif defined(O_TMPFILE)
    // Without /proc an unnamed file could not be given its name later.
    if (::access("/proc/self/fd", X_OK) != 0)
        current_method = publish_method::hidden_link;
#else
    current_method = publish_method::hidden_link;
#endif
}

create_result create_output_file(const std::string& directory, const std::string& name,
                                 output_file& file)
{
    file = output_file{};
    file.name = join_path(directory, name);
#ifdef O_TMPFILE
    if (current_method == publish_method::unnamed_file) {
        switch (create_unnamed(directory, file)) {
        case unnamed_result::created:
            return create_result::created;
        case unnamed_result::failed:
            return create_result::failed;
        case unnamed_result::unsupported:
            current_method = publish_method::hidden_link;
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
        const ssize_t written = offset != nullptr ? ::pwrite(file.descriptor, next, bytes, at)
                                                  : ::write(file.descriptor, next, bytes);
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
    publish_outcome outcome = publish_outcome::finished;
#ifdef O_TMPFILE
    if (file.unnamed)
        outcome = publish_unnamed(file);
#endif
    if (::close(file.descriptor) != 0 && outcome == publish_outcome::finished) {
        record_error(file, errno);
        // The data may never have reached the file: whatever stands under
        // our names is ours and incomplete.
        if (file.unnamed)
            ::unlink(file.name.c_str());
        else
            ::unlink(file.temporary_name.c_str());
        outcome = publish_outcome::failed;
    } else if (!file.unnamed && outcome == publish_outcome::finished) {
        outcome = publish_hidden(file);
    }
    forget_partial(file.temporary_name);
    file.descriptor = -1;
    return finish_result_of(outcome);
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
