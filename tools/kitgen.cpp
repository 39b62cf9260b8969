// Makes kit files: the shipped demo kit of synthesized drums, synthetic kits
// of any size for tests and benchmarks, and the seed corpus of the fuzzer.
//
//   zeverive-kitgen demo OUT.drumkit
//   zeverive-kitgen synthetic OUT.drumkit SAMPLES BYTES_PER_SAMPLE [NAME_PREFIX]
//   zeverive-kitgen seeds DIRECTORY
//   zeverive-kitgen code-pages DIRECTORY
//   zeverive-kitgen tones OUT.drumkit AMPLITUDE NAME [AMPLITUDE NAME]...
//
// tones: a kit of the named samples, each a decaying tone of its own pitch
// at the amplitude given (0 to 1), so a player's rendering shows which
// sample sounded; the names are stored as given, bytes and all.
#include "demo_kit.h"
#include "kit/format.h"
#include "kit_builder.h"
#include "stored_names.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace {

struct seed {
    const char* file_name;
    kit_builder::bytes content;
};

kit_builder::bytes cut(kit_builder::bytes content, std::size_t size)
{
    content.resize(size);
    return content;
}

// Small kits that between them reach every branch of the reader, so the
// fuzzer starts from real structure instead of guessing the magic. Kept to a
// few hundred bytes each: libFuzzer mutates short inputs much faster.
std::vector<seed> seed_kits()
{
    using kit_builder::build;
    using kit_builder::kit;
    using kit_builder::pcm;
    const kit two{.zero_run_bytes = 16, .entries = {{"snare", pcm(40, 2)}, {"hihat", pcm(24, 3)}}};
    const kit_builder::bytes two_bytes = build(two);
    namespace format = zeverive::kit_format;
    constexpr std::size_t count_end = format::magic_bytes + format::count_bytes;
    constexpr auto entries_start = static_cast<std::size_t>(format::entries_search_offset);
    constexpr std::size_t entry_header_bytes = format::entry_head_bytes;
    return {
        {"one-sample", build({.entries = {{"kick", pcm(48, 1)}}})},
        {"two-samples-after-zero-run", two_bytes},
        {"three-samples-with-directory-names",
         build({.entries = {{"drums\\tom", pcm(20, 4)}, {"a/b/clap.WAV", pcm(12, 5)}, {"c:ride", pcm(8, 6)}}})},
        {"empty-entries",
         build({.entries = {{"zero", {}, 0}, {"negative", {}, -3}, {"after", pcm(16, 7)}}})},
        {"long-zero-run", build({.zero_run_bytes = 300, .entries = {{"rim", pcm(10, 8)}}})},
        {"full-32-byte-name", build({.entries = {{std::string(32, 'n'), pcm(16, 9)}}})},
        {"same-name-twice", build({.entries = {{"same", pcm(8, 10)}, {"same", pcm(8, 11)}}})},
        {"count-one", build({.sample_count = 1, .entries = {{"unread", pcm(8, 12)}}})},
        {"fewer-entries-than-counted", build({.sample_count = 5, .entries = {{"only", pcm(8, 13)}}})},
        {"cut-inside-data", cut(two_bytes, two_bytes.size() - 10)},
        {"cut-inside-entry-header", cut(two_bytes, entries_start + two.zero_run_bytes + entry_header_bytes - 2)},
        {"cut-before-first-entry", cut(two_bytes, entries_start - 60)},
        {"only-zeros-after-header", build({.sample_count = 2, .zero_run_bytes = 64})},
        {"cut-inside-count", cut(two_bytes, count_end - 2)},
        {"cut-inside-magic", cut(two_bytes, 2)},
        {"bad-magic", build({.magic = "VRKM", .entries = {{"kick", pcm(8, 14)}}})},
        {"count-10000", build({.sample_count = format::max_sample_count, .entries = {{"first", pcm(8, 15)}}})},
        {"count-10001", build({.sample_count = format::max_sample_count + 1, .entries = {{"never", pcm(8, 16)}}})},
        {"length-10000001",
         build({.entries = {{"good", pcm(8, 17)}, {"too long", {}, format::max_sample_length + 1}}})},
        {"negative-count", build({.sample_count = -5, .entries = {{"never", pcm(8, 18)}}})},
        {"most-negative-count",
         build({.sample_count = std::numeric_limits<std::int32_t>::min(), .entries = {{"never", pcm(8, 19)}}})},
    };
}

int write_seeds(const std::string& directory)
{
    for (const seed& s : seed_kits()) {
        const std::string path = directory + "/seed-" + s.file_name + ".drumkit";
        if (!kit_builder::write_file(path, s.content)) {
            std::fprintf(stderr, "zeverive-kitgen: can't write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

int usage()
{
    std::fprintf(stderr,
                 "usage: zeverive-kitgen demo OUT.drumkit\n"
                 "       zeverive-kitgen synthetic OUT.drumkit SAMPLES BYTES_PER_SAMPLE [NAME_PREFIX]\n"
                 "       zeverive-kitgen seeds DIRECTORY\n"
                 "       zeverive-kitgen code-pages DIRECTORY\n"
                 "       zeverive-kitgen tones OUT.drumkit AMPLITUDE NAME [AMPLITUDE NAME]...\n");
    return 2;
}

bool parse_count(const char* text, unsigned long& value)
{
    char* end = nullptr;
    value = std::strtoul(text, &end, 10);
    return end != text && *end == '\0';
}

bool put(std::FILE* file, const void* data, std::size_t bytes)
{
    return std::fwrite(data, 1, bytes, file) == bytes;
}

// Streams the kit entry by entry through one reused buffer: benchmark kits
// run to hundreds of megabytes, and holding them whole (twice, while
// build() copies) would make generating them slower than converting them.
bool write_synthetic(const std::string& path, unsigned long samples,
                     unsigned long sample_bytes, const std::string& prefix)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    kit_builder::kit head;
    head.sample_count = static_cast<std::int32_t>(zeverive::kit_format::stored_count(static_cast<std::int64_t>(samples)));
    const kit_builder::bytes kit_head = kit_builder::kit_head(head);
    bool written = put(file, kit_head.data(), kit_head.size());

    kit_builder::bytes data(sample_bytes);
    for (unsigned long i = 0; i < samples && written; ++i) {
        kit_builder::entry entry;
        entry.name = prefix + std::to_string(i);
        entry.length = static_cast<std::int32_t>(sample_bytes / zeverive::kit_format::bytes_per_value);
        const kit_builder::bytes entry_head = kit_builder::entry_head(entry);
        kit_builder::fill_pcm(data.data(), sample_bytes / zeverive::kit_format::bytes_per_value,
                              static_cast<std::uint32_t>(i));
        written = put(file, entry_head.data(), entry_head.size()) &&
                  put(file, data.data(), data.size());
    }
    return std::fclose(file) == 0 && written;
}

// A kit of the tests' stored names for each code page, names-CP.drumkit.
int write_code_page_kits(const std::string& directory)
{
    for (const std::string& page : kit_builder::stored_name_code_pages()) {
        const std::string path = directory + "/" + kit_builder::code_page_kit_file(page);
        if (!kit_builder::write_file(path, kit_builder::build(kit_builder::code_page_kit(page)))) {
            std::fprintf(stderr, "zeverive-kitgen: can't write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}


// argv holds AMPLITUDE NAME pairs; false if an amplitude is no number in
// 0 to 1 or a name is longer than a kit holds.
bool write_tones(const std::string& path, int pairs, char** argv)
{
    kit_builder::kit kit;
    for (int i = 0; i < pairs; ++i) {
        char* end = nullptr;
        const double amplitude = std::strtod(argv[2 * i], &end);
        const std::string name = argv[2 * i + 1];
        if (end == argv[2 * i] || *end != '\0' || !(amplitude >= 0.0 && amplitude <= 1.0) ||
            name.size() > zeverive::kit_format::name_bytes)
            return false;
        kit.entries.push_back({name, kit_builder::tone(kit.entries.size(), 0.1, amplitude)});
    }
    return kit_builder::write_file(path, kit_builder::build(kit));
}

bool write_demo(const std::string& path)
{
    return kit_builder::write_file(path, kit_builder::build(kit_builder::demo_kit()));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return usage();
    const std::string mode = argv[1];
    const std::string out = argv[2];
    if (mode == "seeds" && argc == 3)
        return write_seeds(out);
    if (mode == "code-pages" && argc == 3)
        return write_code_page_kits(out);
    bool written = false;
    if (mode == "demo" && argc == 3) {
        written = write_demo(out);
    } else if (mode == "tones" && argc >= 5 && argc % 2 == 1) {
        if (!write_tones(out, (argc - 3) / 2, argv + 3))
            return usage();
        written = true;
    } else if (mode == "synthetic" && (argc == 5 || argc == 6)) {
        unsigned long samples = 0;
        unsigned long sample_bytes = 0;
        if (!parse_count(argv[3], samples) || !parse_count(argv[4], sample_bytes) ||
            sample_bytes % zeverive::kit_format::bytes_per_value != 0 ||
            samples >= static_cast<unsigned long>(zeverive::kit_format::max_sample_count) ||
            sample_bytes > zeverive::kit_format::max_data_bytes)
            return usage();
        const std::string prefix = argc == 6 ? argv[5] : "sample";
        written = write_synthetic(out, samples, sample_bytes, prefix);
    } else {
        return usage();
    }
    if (!written) {
        std::fprintf(stderr, "zeverive-kitgen: can't write %s\n", out.c_str());
        return 1;
    }
    return 0;
}
