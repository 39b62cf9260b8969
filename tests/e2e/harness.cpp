/*
 * Runs the tool under test as a child process in a temporary directory and compares its output and
 * files with expected values. A run builds one command line, forks, sets up descriptors, limits,
 * variables and user in the child, then collects exit status and standard output through a file
 * beside the work tree. Standard error isn't redirected, so the child's messages there go wherever
 * the test program's own do. Expected texts and WAV bytes are built here independently of the
 * tool, and environment variables select the tool, its runner and the host's conventions. When a
 * scratch directory is destroyed, Python reads back the WAV files left in it before the tree is
 * removed.
 */
#include "harness.h"

#include "names/text.h"
#include "wav/little_endian.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <grp.h>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace e2e {

namespace {

constexpr uid_t unprivileged_id = 65534;  // nobody / nogroup

// The fallback applies only when the variable is unset; one that is set but empty yields an empty
// string.
std::string environment(const char* name, const char* fallback = "")
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : fallback;
}

// Splits on white space only, with no quoting, so a runner path containing a space would become
// two words. Empty text gives no words, and the tool is then started directly.
std::vector<std::string> split_words(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// The tool as the unprivileged user can reach it: the build tree may lie
// below a directory that only root may enter.
// A copy of the tool in a directory of its own, gone when the tests end.
struct binary_copy {
    // Stays empty until mkdtemp succeeds, so the destructor removes nothing when no copy was made.
    std::string directory;
    std::string path;
    ~binary_copy()
    {
        std::error_code ignored;
        if (!directory.empty())
            fs::remove_all(directory, ignored);
    }
};

std::string reachable_binary(bool unprivileged)
{
    const std::string binary = environment("ZEVERIVE_E2E_BINARY");
    if (!unprivileged || !running_as_root())
        return binary;
    // One copy serves the whole test process and is removed when its static objects are destroyed.
    // The forked child must therefore leave through _exit, never exit, or it would delete the copy
    // while the parent still needs it.
    static binary_copy copy;
    if (copy.path.empty()) {
        char directory[] = "/tmp/zeverive-e2e-bin-XXXXXX";
        if (::mkdtemp(directory) == nullptr)
            return binary;
        // Recorded before the copy is attempted, so the directory is still removed if copy_file
        // throws.
        copy.directory = directory;
        ::chmod(directory, 0755);
        copy.path = copy.directory + "/" + fs::path(binary).filename().string();
        fs::copy_file(binary, copy.path, fs::copy_options::overwrite_existing);
        ::chmod(copy.path.c_str(), 0755);
    }
    return copy.path;
}

// The environment variable takes precedence over the path compiled in. Setting it to nothing
// yields an empty path, which fault_shim_available reports as no shim.
std::string fault_shim()
{
#ifdef ZEVERIVE_FAULT_SHIM
    return environment("ZEVERIVE_E2E_FAULT_SHIM", ZEVERIVE_FAULT_SHIM);
#else
    return environment("ZEVERIVE_E2E_FAULT_SHIM");
#endif
}

struct process_result {
    int exit_status = -1;
    int signal = 0;
};

// A pseudo-terminal whose far end the child takes as standard output, raw,
// so the bytes arrive as written (no CR added before each LF).
struct terminal_pair {
    int controller = -1;
    std::string device;
};

terminal_pair open_terminal()
{
    terminal_pair pair;
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process
    // itself.
    pair.controller = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (pair.controller < 0 || ::grantpt(pair.controller) != 0 || ::unlockpt(pair.controller) != 0)
        throw std::runtime_error("no pseudo-terminal");
    // ptsname returns a pointer to storage that a later call may overwrite, so the name is copied
    // into the string at once.
    pair.device = ::ptsname(pair.controller);
    return pair;
}

// Runs in the child only: setsid detaches it from the test's session and terminal before the
// device is opened. Returns -1 on failure, which run_process turns into exit status 127.
int open_terminal_output(const std::string& device)
{
    ::setsid();
    const int out = ::open(device.c_str(), O_RDWR);
    termios mode {};
    if (out < 0 || ::tcgetattr(out, &mode) != 0)
        return -1;
    ::cfmakeraw(&mode);
    return ::tcsetattr(out, TCSANOW, &mode) == 0 ? out : -1;
}

// Everything the child wrote to the terminal, until it closed its end.
void drain_terminal(int controller, const std::string& output_path)
{
    bytes content;
    char block[4096];
    for (;;) {
        const ssize_t got = ::read(controller, block, sizeof block);
        // A signal that interrupts the read is not the end of the output, so the read is tried
        // again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;  // EIO once the child's end is closed
        content.insert(content.end(), block, block + got);
    }
    ::close(controller);
    // Saved under the same path a plain run would write to, so scratch::run reads the output back
    // the same way in both cases.
    kit_builder::write_file(output_path, content);
}

process_result run_process(const std::vector<std::string>& command, const std::string& directory,
                           const std::string& output_path, const run_options& options)
{
    // Holds pointers into the strings of command, which must stay unchanged until execvp. The
    // closing null pointer is what tells execvp where the arguments end.
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);

    terminal_pair terminal;
    if (options.terminal)
        terminal = open_terminal();
    const pid_t child = ::fork();
    if (child == 0) {
        // Output goes to a file, never a pipe: helpers of a runner such as
        // wine may outlive the tool and hold a pipe open for ever.
        const std::string& target =
            options.standard_output.empty() ? output_path : options.standard_output;
        // Opened while the child still has its original user and directory. A dropped-root run can
        // thus write to a file it could not create itself, and a relative standard_output is
        // resolved against the test program's directory, not the scratch one.
        const int out = options.terminal ? open_terminal_output(terminal.device)
                                         : ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int in = ::open("/dev/null", O_RDONLY);
        // Any setup failure ends the child with 127, the same status as a failed execvp, so a test
        // that sees 127 should suspect the setup as well as the tool.
        if (out < 0 || in < 0 || ::dup2(out, 1) < 0 || ::dup2(in, 0) < 0 || ::chdir(directory.c_str()) != 0)
            ::_exit(127);
        // Zero is a real limit; only negative values mean none. An ignored signal stays ignored
        // across exec, so a write past the limit fails with an error the tool can report instead
        // of killing it. With a limit of 10000, a WAV file of 3000 frames (6044 bytes) fits, but a
        // file holding two such samples (12000 bytes of data) does not.
        if (options.file_size_limit_bytes >= 0) {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{static_cast<rlim_t>(options.file_size_limit_bytes),
                               static_cast<rlim_t>(options.file_size_limit_bytes)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        // Soft and hard limits are set alike, so an unprivileged tool can't raise its own limit
        // again.
        if (options.address_space_limit_bytes >= 0) {
            const rlimit limit{static_cast<rlim_t>(options.address_space_limit_bytes),
                               static_cast<rlim_t>(options.address_space_limit_bytes)};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        // Applied before the fault variables, so a fault wins when both lists name the same
        // variable.
        for (const auto& [name, value] : options.environment)
            ::setenv(name.c_str(), value.c_str(), 1);
        // The preload takes effect at the next exec, so it doesn't touch this child's own setup
        // code, but it does reach a runner or wrapper started ahead of the tool.
        if (!options.faults.empty()) {
            for (const auto& [name, value] : options.faults)
                ::setenv(name.c_str(), value.c_str(), 1);
            ::setenv("LD_PRELOAD", fault_shim().c_str(), 1);
            // A sanitized tool wants its runtime first; the shim is harmless.
            const std::string asan = environment("ASAN_OPTIONS");
            ::setenv("ASAN_OPTIONS", (asan + (asan.empty() ? "" : ":") + "verify_asan_link_order=0").c_str(), 1);
        }
        if (options.unprivileged && running_as_root()) {
            // The order matters: once setuid has given up root, the process may no longer change
            // its groups. A failure stops the child, since running on as root would make
            // permission tests meaningless.
            if (::setgroups(0, nullptr) != 0 || ::setgid(unprivileged_id) != 0 ||
                ::setuid(unprivileged_id) != 0)
                ::_exit(127);
        }
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    // The terminal must be drained before waiting. Its buffer is small, so a child with much
    // output would block in write while the parent blocked in waitpid.
    if (options.terminal)
        drain_terminal(terminal.controller, output_path);
    process_result result;
    int status = 0;
    // If fork failed, or the wait did not return this child, the result keeps its defaults: exit
    // status -1 and signal 0.
    if (child > 0 && ::waitpid(child, &status, 0) == child) {
        if (WIFEXITED(status))
            result.exit_status = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
            result.signal = WTERMSIG(status);
    }
    return result;
}

std::string as_text(const bytes& content)
{
    return std::string(content.begin(), content.end());
}

void put_u32(bytes& out, std::uint32_t value)
{
    zeverive::little_endian::append_u32(out, value);
}

void put_text(bytes& out, const char* text)
{
    out.insert(out.end(), text, text + std::strlen(text));
}

// The system's interpreter when there is one: version managers' shims
// cost more start-up than the tool itself.
std::string python()
{
    // The bare name is looked up in PATH by execvp.
    return ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
}

}  // namespace

bool windows_host()
{
    return environment("ZEVERIVE_E2E_HOST", "posix") == "windows";
}

bool fault_shim_available()
{
    // Under wine too: the shim sits below wine's Windows calls, in the same
    // process as the tool.
    return !fault_shim().empty();
}

bool sanitized_binary()
{
    return environment("ZEVERIVE_E2E_SANITIZED") == "1";
}

bool running_as_root()
{
    return ::geteuid() == 0;
}

// Maps every character that is not alphanumeric to an underscore, because test names allow nothing
// else. Different descriptions can collide: "a-b" and "a b" both become "a_b", so cases of one
// suite must differ in more than punctuation.
std::string case_name(const std::string& what)
{
    std::string name;
    for (char c : what)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}

// Must be applied exactly once, since a second pass would turn "\r\n" into "\r\r\n". usage_text
// and closing_report have already applied it; opened and sample_line have not.
std::string lines(const std::string& text)
{
    if (!windows_host())
        return text;
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

std::string host_path(const std::string& directory, const std::string& name)
{
    return directory + (windows_host() ? "\\" : "/") + name;
}

std::string usage_text()
{
    return lines("ZEVERIVE 1.0 - drumkit to WAV converter\n"
                 "                           https://zeverive.example.org\n"
                 "\n"
                 "Converts Varikon 2.0 Drumkits to single WAV-files\n"
                 "\n"
                 "\nUsage:\n"
                 "  ZEVERIVE <files.drumkit>\n"
                 "\n wildcards allowed!\n");
}

std::string opened(const std::string& path)
{
    return "--> kit '" + path + "' opened\n";
}

// The length counts sample data only, without the WAV header: 10 frames of 16 bits are 20 bytes.
std::string sample_line(const std::string& name, const std::string& file, std::size_t data_bytes)
{
    return "-> sample '" + name + "' ('" + file + "'), len=" + std::to_string(data_bytes) + " bytes\n";
}

// Only skipped files change the first line. Skipped samples alone, as in closing_report(0, 131),
// still go with the success message.
std::string closing_report(int skipped_files, int skipped_samples)
{
    std::string report = skipped_files > 0 ? "- some files could not be converted!\n"
                                           : "+ all kits converted successfully.\n";
    report += "o skipped files: " + std::to_string(skipped_files) +
              "   skipped samples: " + std::to_string(skipped_samples) + "\n";
    report += "thanks for using ZEVERIVE!\n";
    report += "zeverive@example.org   https://zeverive.example.org\n";
    return lines(report);
}

// mkdtemp makes the directory private to its owner, so it is opened up for runs that drop root.
// The work tree is a level below, which keeps the harness's own stdout and wave-report files out
// of the listings that tests compare.
scratch::scratch()
{
    char directory[] = "/tmp/zeverive-e2e-XXXXXX";
    if (::mkdtemp(directory) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    root_ = directory;
    ::chmod(root_.c_str(), 0755);
    work_ = root_ + "/work";
    fs::create_directory(work_);
}

scratch::~scratch()
{
    // Every WAV file any test leaves behind must read back as the tool's
    // format, whatever else the test looked at.
    expect_readable_wavs(work_);
    std::error_code ignored;
    // Tests may leave parts of the tree read-only; give them back first.
    for (auto it = fs::recursive_directory_iterator(root_, ignored);
         it != fs::recursive_directory_iterator(); it.increment(ignored)) {
        // Links are left alone because setting permissions follows them and could change a file
        // outside the tree. A directory is unlocked here before the iterator's next step tries to
        // enter it.
        if (!it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(root_, ignored);
}

void scratch::write(const std::string& relative, const bytes& content) const
{
    const fs::path target = path(relative);
    fs::create_directories(target.parent_path());
    // A fatal assertion returns only from this function, so the calling test carries on unless it
    // checks for the failure.
    ASSERT_TRUE(kit_builder::write_file(target.string(), content)) << target;
}

void scratch::write_kit(const std::string& relative, const kit_builder::kit& kit) const
{
    write(relative, kit_builder::build(kit));
}

void scratch::make_directory(const std::string& relative) const
{
    fs::create_directories(path(relative));
}

// Call it after the test has put its files in place, as anything written later belongs to root
// again. Without root there is nothing to do, because run then doesn't switch users either.
void scratch::give_to_unprivileged_user() const
{
    if (!running_as_root())
        return;
    // A tree left to root would fail the test later, for a reason it hides.
    if (::chown(work_.c_str(), unprivileged_id, unprivileged_id) != 0)
        ADD_FAILURE() << "can't give " << work_ << " away: " << std::strerror(errno);
    // The iterator yields only what lies below the work directory, hence the separate chown above.
    // lchown changes a link itself, not its target.
    for (const auto& item : fs::recursive_directory_iterator(work_)) {
        if (::lchown(item.path().c_str(), unprivileged_id, unprivileged_id) != 0)
            ADD_FAILURE() << "can't give " << item.path() << " away: " << std::strerror(errno);
    }
}

run_result scratch::run(const std::vector<std::string>& arguments, const run_options& options) const
{
    // The command is put together as runner, wrapper, tool, arguments. With the runner "wine" and
    // no wrapper it reads: wine, tool path, arguments.
    std::vector<std::string> command = split_words(environment("ZEVERIVE_E2E_RUNNER"));
    command.insert(command.end(), options.wrapper.begin(), options.wrapper.end());
    command.push_back(reachable_binary(options.unprivileged));
    command.insert(command.end(), arguments.begin(), arguments.end());
    // The previous run's file is removed first, so a run whose output goes elsewhere or that fails
    // early reports empty output, not stale text.
    const std::string output_path = root_ + "/stdout";
    ::unlink(output_path.c_str());
    const process_result process = run_process(command, work_, output_path, options);
    return {process.exit_status, process.signal, as_text(read_file(output_path))};
}

// A file that can't be opened gives the same empty result as an empty one, so a test that cares
// about the difference must check for existence itself.
bytes read_file(const std::string& path)
{
    bytes content;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return content;
    unsigned char block[65536];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;)
        content.insert(content.end(), block, block + got);
    std::fclose(file);
    return content;
}

bytes wav_file(const bytes& data)
{
    // The format's size fields are 32 bits wide, so the data must stay below 4 GiB less the
    // header.
    const auto data_bytes = static_cast<std::uint32_t>(data.size());
    bytes out;
    put_text(out, "RIFF");
    // The RIFF size leaves out its own 8-byte chunk head: 4 for "WAVE", 24 for the format chunk
    // and 8 for the data chunk's head make 36. For 20 bytes of data the field is 56 and the file
    // has 64 bytes.
    put_u32(out, data_bytes + 36);
    put_text(out, "WAVEfmt ");
    put_u32(out, 16);
    out.insert(out.end(), {1, 0, 1, 0});  // PCM, mono
    put_u32(out, 44100);
    // Bytes per second: 44100 frames of one channel at 2 bytes each. The next four bytes are the
    // frame size, 2, and the sample width, 16 bits.
    put_u32(out, 88200);
    out.insert(out.end(), {2, 0, 16, 0});
    put_text(out, "data");
    put_u32(out, data_bytes);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// Throws if the directory doesn't exist, whereas files_under returns an empty map. So expect_tree
// can state that a missing directory holds nothing, but expect_files can't.
std::map<std::string, bytes> files_in(const std::string& directory)
{
    std::map<std::string, bytes> files;
    for (const auto& item : fs::directory_iterator(directory)) {
        if (item.is_regular_file())
            files[item.path().filename().string()] = read_file(item.path().string());
    }
    return files;
}

std::map<std::string, bytes> files_under(const std::string& directory)
{
    std::map<std::string, bytes> files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(directory, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_regular_file())
            files[fs::relative(it->path(), directory).string()] = read_file(it->path().string());
    }
    return files;
}

namespace {

void expect_same_files(const std::string& directory, const std::map<std::string, bytes>& actual,
                       const std::map<std::string, bytes>& expected)
{
    std::vector<std::string> actual_names;
    std::vector<std::string> expected_names;
    for (const auto& [name, content] : actual)
        actual_names.push_back(name);
    for (const auto& [name, content] : expected)
        expected_names.push_back(name);
    // Names are compared first, and a mismatch returns from here, so the at() calls below can't
    // throw. Both lists come from sorted maps, so directory order plays no part.
    ASSERT_EQ(actual_names, expected_names) << "in " << directory;
    for (const auto& [name, content] : expected) {
        // Compares inside EXPECT_TRUE so that a failure prints the two sizes instead of dumping
        // whole files.
        EXPECT_TRUE(actual.at(name) == content)
            << name << ": " << actual.at(name).size() << " bytes, expected " << content.size();
    }
}

}  // namespace

void expect_files(const std::string& directory, const std::map<std::string, bytes>& expected)
{
    expect_same_files(directory, files_in(directory), expected);
}

void expect_tree(const std::string& directory, const std::map<std::string, bytes>& expected)
{
    expect_same_files(directory, files_under(directory), expected);
}

std::map<std::string, bytes> code_page_kit_tree(const std::string& code_page)
{
    const std::string kit_file = kit_builder::code_page_kit_file(code_page);
    const std::string folder = kit_file.substr(0, kit_file.rfind('.'));
    std::map<std::string, bytes> tree;
    std::uint32_t i = 0;
    for (const kit_builder::stored_name& name : kit_builder::stored_names_in(code_page)) {
        // Length and seed both change with the position: the first sample is pcm(2, 1), the second
        // pcm(3, 2), the third pcm(4, 3). A tool that swapped two samples would thus be caught by
        // their content. The names must be visited in the kit's order.
        tree[folder + "/" + name.utf8 + ".wav"] = wav_file(kit_builder::pcm(2 + i, i + 1));
        ++i;
    }
    return tree;
}

namespace {

// Drops one trailing carriage return per line, so the parsers below work on output of either host.
// A last line without a line end is still returned.
std::vector<std::string> output_lines(const std::string& output)
{
    std::vector<std::string> found;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        found.push_back(line);
    }
    return found;
}

}  // namespace

std::vector<std::string> listed_notes(const std::string& output)
{
    std::vector<std::string> notes;
    for (const std::string& line : output_lines(output)) {
        std::size_t tab = std::string::npos;
        // npos + 1 wraps to 0, so the first search starts at the beginning of the line. On the
        // fourth tab, field is 3 and the rest of the line is the note: "a\tb\tc\td\t36 Bass Drum
        // 1" gives "36 Bass Drum 1". Lines with fewer than four tabs add nothing.
        for (int field = 0; field < 4 && (tab = line.find('\t', tab + 1)) != std::string::npos; ++field) {
            if (field == 3)
                notes.push_back(line.substr(tab + 1));
        }
    }
    return notes;
}

std::vector<std::string> written_notes(const std::string& output)
{
    std::vector<std::string> notes;
    for (const std::string& line : output_lines(output)) {
        // A note a sample fills for another ("filled by sample") is no
        // sample's own.
        const std::size_t sample = line.find(": sample '");
        // Seven is the length of "o note ". In "o note 36 Bass Drum 1: sample 'kick'" the marker
        // is found at 21, so 14 characters are taken: "36 Bass Drum 1".
        if (line.starts_with("o note ") && sample != std::string::npos)
            notes.push_back(line.substr(7, sample - 7));
    }
    return notes;
}

void expect_readable_wavs(const std::string& directory)
{
    std::vector<std::string> wavs;
    std::map<std::string, std::size_t> sizes;
    std::error_code error;
    // Only the WAVs are read: kits of some tests are gigabytes of holes.
    for (auto it = fs::recursive_directory_iterator(directory, error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        const std::string name = fs::relative(it->path(), directory).string();
        const bool is_wav = name.size() > 4 && zeverive::ends_but_ascii_case(name, ".wav");
        if (!is_wav || !it->is_regular_file())
            continue;
        // Files a test put there itself, to stand in the tool's way, aren't WAVs.
        char magic[4] = {};
        std::FILE* file = std::fopen(it->path().c_str(), "rb");
        const bool written_by_tool = file != nullptr && std::fread(magic, 1, 4, file) == 4 &&
                                     std::memcmp(magic, "RIFF", 4) == 0;
        if (file != nullptr)
            std::fclose(file);
        if (written_by_tool) {
            wavs.push_back(name);
            sizes[name] = static_cast<std::size_t>(it->file_size());
        }
    }
    if (wavs.empty())
        return;

    // Python's wave module is an independent reader of what we wrote.
    std::vector<std::string> command = {
        python(), "-c",
        "import sys, wave\n"
        "for name in sys.argv[1:]:\n"
        "    with wave.open(name, 'rb') as w:\n"
        "        print(w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes())\n"};
    // The names are relative to the directory, which works because run_process makes it the
    // child's current directory.
    command.insert(command.end(), wavs.begin(), wavs.end());
    // Lies beside the directory, not in it, so the report never shows up among the files being
    // checked.
    const std::string report_path = directory + "/../wave-report";
    const process_result checked = run_process(command, directory, report_path, {});
    ASSERT_EQ(checked.exit_status, 0) << "python3 wave could not read the files in " << directory;
    std::istringstream report(as_text(read_file(report_path)));
    // The script prints one line per argument in the order given, so the report is read in step
    // with the same list. A missing line leaves zeros, which fail the checks below.
    for (const std::string& name : wavs) {
        int channels = 0, width = 0, rate = 0;
        std::size_t frames = 0;
        report >> channels >> width >> rate >> frames;
        EXPECT_EQ(channels, 1) << name;
        EXPECT_EQ(width, 2) << name;
        EXPECT_EQ(rate, 44100) << name;
        // Takes off the 44-byte header and divides by 2 bytes per mono frame: a file of 64 bytes
        // must report 10 frames.
        EXPECT_EQ(frames, (sizes.at(name) - 44) / 2) << name;
    }
}

}  // namespace e2e
