// libFuzzer entry point on the kit reader. Any byte sequence may arrive as a
// kit from an old disk or a download, so for every input the reader must end
// without a crash or a sanitizer report, and it must write exactly the files
// that a second, plain reading of the same bytes finds in the kit.
//
// convert_kit reads a path and writes into the current directory, so the
// input goes to a file in a private scratch directory, and the reader runs
// in a second one that is emptied after every input. Between inputs the
// process is back where it started: libFuzzer reads its corpus and writes
// new inputs under paths relative to that directory.
#include "kit/explain.h"
#include "kit/format.h"
#include "kit/kit.h"
#include "memory_source.h"
#include "reference_walk.h"
#include "names/names.h"
#include "report/report.h"
#include "wav/wav.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct scratch_paths {
    std::string root;
    std::string kit_directory;
    std::string work_directory;
    std::string kit_path;
    int start_directory = -1;  // where the process was started, held open
};

// A fault of the harness, not of the reader: stop loudly with the cause, so
// it is never taken for a finding.
[[noreturn]] void harness_failure(const char* what, const std::string& path)
{
    std::fprintf(stderr, "fuzz_kit harness: %s '%s': %s\n", what, path.c_str(),
                 std::strerror(errno));
    std::abort();
}

// A finding: the reader ended, but what it left breaks a promise of the tool.
[[noreturn]] void broken_promise(const char* what, const std::string& name)
{
    std::fprintf(stderr, "fuzz_kit: %s: '%s'\n", what, name.c_str());
    std::abort();
}

// Memory-backed when the host has it: a kit that announces a long sample
// yields a 20,000,000-byte WAV, and a disk would make that the bottleneck.
std::string scratch_base()
{
    struct stat status {};
    if (::stat("/dev/shm", &status) == 0 && S_ISDIR(status.st_mode) &&
        ::access("/dev/shm", W_OK | X_OK) == 0)
        return "/dev/shm";
    return "/tmp";
}

void make_directory(const std::string& path)
{
    if (::mkdir(path.c_str(), 0700) != 0)
        harness_failure("can't make directory", path);
}

void remove_files_in(const std::string& directory, const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        const std::string path = directory + "/" + name;
        if (::unlink(path.c_str()) != 0)
            harness_failure("can't remove", path);
    }
}

std::vector<std::string> names_in(const std::string& directory)
{
    DIR* listing = ::opendir(directory.c_str());
    if (listing == nullptr)
        harness_failure("can't list", directory);
    std::vector<std::string> names;
    errno = 0;
    while (const dirent* item = ::readdir(listing)) {
        const std::string name = item->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    if (errno != 0)
        harness_failure("can't list", directory);
    ::closedir(listing);
    return names;
}

scratch_paths* scratch = nullptr;

// Each worker of a campaign has a tree of its own and removes it when it
// exits normally; one that crashed leaves it, with the input, for a look.
// Best effort: at exit there is nobody left to report a failure to.
void remove_scratch()
{
    if (scratch == nullptr)
        return;
    for (const std::string* directory : {&scratch->work_directory, &scratch->kit_directory}) {
        if (DIR* listing = ::opendir(directory->c_str())) {
            while (const dirent* item = ::readdir(listing))
                ::unlink((*directory + "/" + item->d_name).c_str());
            ::closedir(listing);
        }
        ::rmdir(directory->c_str());
    }
    ::rmdir(scratch->root.c_str());
}

const scratch_paths& set_up_once()
{
    if (scratch != nullptr)
        return *scratch;
    // The reader prints a line for every entry; a campaign that writes them
    // all to a terminal or a log is bound by output, not by the reader.
    if (std::freopen("/dev/null", "w", stdout) == nullptr)
        harness_failure("can't send standard output to", "/dev/null");

    std::string root_template = scratch_base() + "/zeverive-fuzz-XXXXXX";
    std::vector<char> root(root_template.begin(), root_template.end());
    root.push_back('\0');
    if (::mkdtemp(root.data()) == nullptr)
        harness_failure("can't make scratch directory", root_template);
    scratch = new scratch_paths;
    scratch->root = root.data();
    scratch->kit_directory = scratch->root + "/kit";
    scratch->work_directory = scratch->root + "/work";
    scratch->kit_path = scratch->kit_directory + "/input.drumkit";
    make_directory(scratch->kit_directory);
    make_directory(scratch->work_directory);
    scratch->start_directory = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (scratch->start_directory < 0)
        harness_failure("can't hold on to", ".");
    if (std::atexit(remove_scratch) != 0)
        harness_failure("can't register clean-up for", scratch->root);
    return *scratch;
}

void write_kit(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (descriptor < 0)
        harness_failure("can't create", path);
    while (size > 0) {
        const ssize_t written = ::write(descriptor, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            harness_failure("can't write", path);
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    if (::close(descriptor) != 0)
        harness_failure("can't close", path);
}

std::vector<unsigned char> read_whole(const std::string& path)
{
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status {};
    if (descriptor < 0 || ::fstat(descriptor, &status) != 0)
        harness_failure("can't open", path);
    // Sized once: a long sample's file is 20,000,000 bytes, and growing a
    // buffer block by block would cost more than the reader itself.
    std::vector<unsigned char> content(static_cast<std::size_t>(status.st_size));
    std::size_t filled = 0;
    while (filled < content.size()) {
        const ssize_t got = ::read(descriptor, content.data() + filled, content.size() - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            harness_failure("can't read", path);
        filled += static_cast<std::size_t>(got);
    }
    if (::close(descriptor) != 0)
        harness_failure("can't close", path);
    return content;
}

// Names and contents of the files against the plain second reading: a
// misread entry (a name one byte short, a length from the wrong place) still
// makes well-formed WAVs, so only the comparison finds it.
void check_outputs(const std::vector<std::string>& produced, const std::string& directory,
                   const reference::kit_contents& expected, zeverive::outcome result)
{
    const bool converted = result == zeverive::outcome::done;
    if (converted != expected.converted)
        broken_promise(converted ? "converted a kit that is cut short or corrupt"
                                 : "failed on a kit that reads to its end",
                       directory);
    for (const std::string& name : produced) {
        if (expected.files.count(name) == 0)
            broken_promise("wrote a file the kit doesn't hold", name);
    }
    for (const auto& [name, content] : expected.files) {
        if (std::find(produced.begin(), produced.end(), name) == produced.end())
            broken_promise("missed a sample the kit holds", name);
        if (read_whole(directory + "/" + name) != content)
            broken_promise("wrote other bytes than the kit holds", name);
    }
}

// Runs the tool's walk on the kit in the work directory.
zeverive::kit_outcome run_in(const scratch_paths& paths, const zeverive::kit_settings& settings)
{
    if (::chdir(paths.work_directory.c_str()) != 0)
        harness_failure("can't enter", paths.work_directory);
    const zeverive::kit_outcome outcome = zeverive::convert_kit(paths.kit_path, settings);
    if (::fchdir(paths.start_directory) != 0)
        harness_failure("can't return to", "the start directory");
    std::fflush(stdout);
    return outcome;
}

// A sample of the input: its data as it stands there, or (the last one, cut
// by the end of the file) what stands there, then silence.
bool is_sample_of(const std::vector<unsigned char>& wav, const std::uint8_t* data, std::size_t size)
{
    constexpr std::size_t wav_head_bytes = 44;
    if (wav.size() <= wav_head_bytes)
        return false;
    const auto sample = wav.begin() + wav_head_bytes;
    if (std::search(data, data + size, sample, wav.end()) != data + size)
        return true;
    // Where the silence begins is not known: the sample's own data may end
    // in zeros before the cut.
    auto silence = wav.end();
    while (silence != sample && *(silence - 1) == 0)
        --silence;
    const auto sample_bytes = static_cast<std::size_t>(wav.end() - sample);
    for (auto stands = static_cast<std::size_t>(silence - sample); stands <= std::min(sample_bytes, size);
         ++stands) {
        if (stands > 0 && std::equal(sample, sample + static_cast<std::ptrdiff_t>(stands), data + size - stands))
            return true;
    }
    return false;
}

// -t writes nothing and calls no kit intact that a plain reading can't
// read to its end; -r writes nothing but whole samples of the input, and
// on a kit -t calls intact exactly what a conversion writes.
void check_damaged_modes(const scratch_paths& paths, const std::uint8_t* data, std::size_t size,
                         const reference::kit_contents& expected)
{
    zeverive::kit_settings testing;
    testing.action = zeverive::kit_action::test;
    const zeverive::kit_outcome tested = run_in(paths, testing);
    if (!names_in(paths.work_directory).empty())
        broken_promise("the test wrote a file", paths.work_directory);
    const bool intact = tested.result == zeverive::outcome::done;
    if (intact && !expected.converted)
        broken_promise("the test calls a kit intact that ends too soon", paths.kit_path);

    zeverive::kit_settings recovering;
    recovering.recover = true;
    const zeverive::kit_outcome recovered = run_in(paths, recovering);
    if (zeverive::stops_the_run(recovered.result))
        broken_promise("a kit alone stopped the recovery", paths.kit_path);
    const std::vector<std::string> produced = names_in(paths.work_directory);
    for (const std::string& name : produced) {
        if (!is_sample_of(read_whole(paths.work_directory + "/" + name), data, size))
            broken_promise("recovered a file that is no sample of the kit", name);
    }
    if (intact)
        check_outputs(produced, paths.work_directory, expected, zeverive::outcome::done);
    remove_files_in(paths.work_directory, produced);
}

// What the model makes of the input, beside the plain reading: where the
// conversion's own chain runs whole to the end of the file, the path is that
// chain and nothing else; on every input the path's steps lie inside the
// file, in order, without overlap; and no input of up to 64 KiB costs the
// model more than 64 candidates for each of its bytes.
void check_explained_path(const std::uint8_t* data, std::size_t size, const reference::kit_contents& expected)
{
    constexpr std::size_t counted_inputs_bytes = 64 * 1024;
    constexpr std::int64_t most_candidates_per_byte = 64;
    const zeverive::explain_source source = memory_source(data, size);
    const zeverive::kit_start start = zeverive::find_kit_start(source);
    switch (start.kind) {
    case zeverive::kit_start_kind::at_start:
    case zeverive::kit_start_kind::found_inside:
    case zeverive::kit_start_kind::damaged_magic:
        break;
    case zeverive::kit_start_kind::not_a_kit:
    case zeverive::kit_start_kind::cut_short:
        return;
    case zeverive::kit_start_kind::read_failed:
    case zeverive::kit_start_kind::stopped:
        broken_promise("the model's reading of a kit in memory broke off", "at its head");
    }
    const zeverive::explaining_ptr path = zeverive::begin_explaining(source, start);
    const auto file_bytes = static_cast<std::int64_t>(size);
    const auto head_bytes = static_cast<std::int64_t>(zeverive::kit_format::entry_head_bytes);
    std::int64_t reached = 0;  // where the step before ended
    std::vector<std::int64_t> heads;
    bool entries_only = true;
    for (bool ended = false; !ended;) {
        const zeverive::path_step step = zeverive::next_path_step(*path);
        if (step.kind != zeverive::path_kind::end && step.offset < reached)
            broken_promise("a step of the path begins inside the one before", std::to_string(step.offset));
        switch (step.kind) {
        case zeverive::path_kind::sample:
        case zeverive::path_kind::empty:
        case zeverive::path_kind::cut_sample:
            heads.push_back(step.offset);
            reached = step.kind == zeverive::path_kind::cut_sample ? file_bytes
                      : step.kind == zeverive::path_kind::sample   ? step.data_offset + step.data_bytes
                                                                   : step.offset + head_bytes;
            if (step.offset + head_bytes > file_bytes || reached > file_bytes)
                broken_promise("an entry of the path lies past the end of the file", std::to_string(step.offset));
            break;
        case zeverive::path_kind::damage:
        case zeverive::path_kind::joined_kit:
            if (step.next_offset <= step.offset || step.next_offset > file_bytes)
                broken_promise("damage of the path leads nowhere inside the file", std::to_string(step.offset));
            reached = step.next_offset;
            entries_only = false;
            break;
        case zeverive::path_kind::trailing:
            if (step.offset >= file_bytes)
                broken_promise("trailing bytes of the path begin past the end of the file", std::to_string(step.offset));
            reached = file_bytes;
            entries_only = false;
            break;
        case zeverive::path_kind::read_failed:
        case zeverive::path_kind::stopped:
            broken_promise("the model's reading of a kit in memory broke off", std::to_string(reached));
        case zeverive::path_kind::end:
            ended = true;
            break;
        }
    }
    const bool chain_whole = expected.converted && !expected.head_offsets.empty() && expected.end_offset == file_bytes;
    if (chain_whole && (!entries_only || heads != expected.head_offsets))
        broken_promise("the path is not the conversion's chain, which runs whole to the end of the file", "");
    const std::int64_t candidates = zeverive::explaining_stats(*path).candidates;
    if (size <= counted_inputs_bytes && candidates > most_candidates_per_byte * file_bytes)
        broken_promise("the model examined more than 64 candidates a byte", std::to_string(candidates));
}

bool starts_with(const char* text, const std::string& prefix)
{
    return std::strncmp(text, prefix.c_str(), prefix.size()) == 0;
}

}  // namespace

// A crash inside the reader happens in the scratch work directory, where
// libFuzzer would write the crashing input under its default relative
// prefix, and the input would be lost with the scratch tree. So the prefix
// is made absolute, at the directory the campaign was started in unless the
// command line names another.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static const std::string flag = "-artifact_prefix=";
    // getcwd allocates when given no buffer, so no path is too long.
    char* start = ::getcwd(nullptr, 0);
    if (start == nullptr)
        harness_failure("can't find", "the start directory");
    const std::string start_directory = start;
    std::free(start);

    static std::vector<std::string> arguments;
    bool prefix_given = false;
    for (int i = 0; i < *argc; ++i) {
        std::string argument = (*argv)[i];
        if (starts_with((*argv)[i], flag)) {
            prefix_given = true;
            const std::string prefix = argument.substr(flag.size());
            if (prefix.empty() || prefix.front() != '/')
                argument = flag + start_directory + "/" + prefix;
        }
        arguments.push_back(argument);
    }
    if (!prefix_given)
        arguments.push_back(flag + start_directory + "/");

    static std::vector<char*> pointers;
    for (std::string& argument : arguments)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    *argc = static_cast<int>(arguments.size());
    *argv = pointers.data();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const scratch_paths& paths = set_up_once();

    write_kit(paths.kit_path, data, size);
    if (::chdir(paths.work_directory.c_str()) != 0)
        harness_failure("can't enter", paths.work_directory);
    const zeverive::outcome result =
        zeverive::convert_kit(paths.kit_path, zeverive::kit_settings{}).result;
    if (::fchdir(paths.start_directory) != 0)
        harness_failure("can't return to", "the start directory");
    // Standard output is /dev/null, but its buffer must not grow or hide a
    // failed write between inputs.
    std::fflush(stdout);
    if (result == zeverive::outcome::fatal)
        broken_promise("a kit alone made the run fatal", paths.kit_path);

    const reference::kit_contents expected = reference::walk(data, size);
    const std::vector<std::string> produced = names_in(paths.work_directory);
    check_outputs(produced, paths.work_directory, expected, result);
    remove_files_in(paths.work_directory, produced);

    // The same kit listed: the same walk, reading only the entries' heads.
    zeverive::kit_settings listing;
    listing.action = zeverive::kit_action::list;
    if (::chdir(paths.work_directory.c_str()) != 0)
        harness_failure("can't enter", paths.work_directory);
    const zeverive::kit_outcome listed = zeverive::convert_kit(paths.kit_path, listing);
    if (::fchdir(paths.start_directory) != 0)
        harness_failure("can't return to", "the start directory");
    std::fflush(stdout);
    if ((listed.result == zeverive::outcome::done) != expected.converted)
        broken_promise("the listing and the kit disagree on its end", paths.kit_path);
    if (listed.listed_samples != expected.whole_samples ||
        listed.listed_bytes != expected.whole_sample_bytes)
        broken_promise("the listing counts other samples than the kit holds", paths.kit_path);
    if (!names_in(paths.work_directory).empty())
        broken_promise("the listing wrote a file", paths.work_directory);

    check_damaged_modes(paths, data, size, expected);
    check_explained_path(data, size, expected);
    return 0;
}
