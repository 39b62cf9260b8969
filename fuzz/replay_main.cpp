// Feeds saved inputs to the fuzz entry point without libFuzzer, so every
// build, whatever its compiler, runs the corpus and a fixed crash stays
// fixed. Arguments are files or directories (their files, in name order).
//
//   fuzz_kit_replay fuzz/corpus [MORE_FILES_OR_DIRECTORIES...]
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

enum class gather_result { gathered, failed };

gather_result gather_inputs(const fs::path& argument, std::vector<fs::path>& inputs)
{
    std::error_code error;
    if (fs::is_regular_file(argument, error)) {
        inputs.push_back(argument);
        return gather_result::gathered;
    }
    if (!fs::is_directory(argument, error)) {
        std::fprintf(stderr, "fuzz_kit_replay: '%s' is neither a file nor a directory\n",
                     argument.string().c_str());
        return gather_result::failed;
    }
    std::vector<fs::path> found;
    for (fs::directory_iterator it(argument, error), end; !error && it != end; it.increment(error)) {
        if (it->is_regular_file(error))
            found.push_back(it->path());
    }
    if (error) {
        std::fprintf(stderr, "fuzz_kit_replay: can't list '%s': %s\n", argument.string().c_str(),
                     error.message().c_str());
        return gather_result::failed;
    }
    // A fixed order, so a failure names the same input on every machine.
    std::sort(found.begin(), found.end());
    inputs.insert(inputs.end(), found.begin(), found.end());
    return gather_result::gathered;
}

enum class read_result { read, failed };

read_result read_input(const fs::path& path, std::vector<std::uint8_t>& content)
{
    content.clear();
    std::FILE* file = std::fopen(path.string().c_str(), "rb");
    if (file == nullptr)
        return read_result::failed;
    std::uint8_t block[65536];
    for (std::size_t got; (got = std::fread(block, 1, sizeof block, file)) > 0;)
        content.insert(content.end(), block, block + got);
    const bool failed = std::ferror(file) != 0;
    return std::fclose(file) == 0 && !failed ? read_result::read : read_result::failed;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        if (gather_inputs(argv[i], inputs) != gather_result::gathered)
            return 1;
    }
    // A replay of nothing would pass while proving nothing.
    if (inputs.empty()) {
        std::fprintf(stderr, "fuzz_kit_replay: no inputs\n");
        return 1;
    }
    std::vector<std::uint8_t> content;
    for (const fs::path& input : inputs) {
        if (read_input(input, content) != read_result::read) {
            std::fprintf(stderr, "fuzz_kit_replay: can't read '%s'\n", input.string().c_str());
            return 1;
        }
        // Named before it runs: a crash is then pinned to its input.
        std::fprintf(stderr, "replaying %s (%zu bytes)\n", input.string().c_str(), content.size());
        LLVMFuzzerTestOneInput(content.data(), content.size());
    }
    std::fprintf(stderr, "replayed %zu inputs\n", inputs.size());
    return 0;
}
