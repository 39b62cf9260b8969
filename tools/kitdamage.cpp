// Makes damaged kits, for trying -t and -r by hand and for the benchmark.
//
//   zeverive-kitdamage kits SEED COUNT DIRECTORY
//       COUNT kits of 10 to 50 samples, each damaged in one way, named
//       NNNN-KIND.drumkit
//   zeverive-kitdamage blocks IN.drumkit OUT.drumkit EVERY_BYTES
//       the kit with a 4 KiB block zeroed every EVERY_BYTES
//   zeverive-kitdamage hostile KIND BYTES OUT.drumkit
//       a kit of BYTES bytes shaped to cost a search the most (hostile_kits.h;
//       KIND: heads-13, heads-39, empty-runs, zeros, names)
#include "hostile_kits.h"
#include "kit_damage.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: zeverive-kitdamage kits SEED COUNT DIRECTORY\n"
                         "       zeverive-kitdamage blocks IN.drumkit OUT.drumkit EVERY_BYTES\n"
                         "       zeverive-kitdamage hostile KIND BYTES OUT.drumkit\n");
    return 2;
}

bool parse_count(const char* text, unsigned long& value)
{
    char* end = nullptr;
    value = std::strtoul(text, &end, 10);
    return end != text && *end == '\0';
}

std::string file_word(const char* kind_name)
{
    std::string word;
    for (const char* c = kind_name; *c != '\0'; ++c)
        word += (*c == ' ') ? '-' : *c;
    return word;
}

int write_kits(unsigned long seed, unsigned long count, const std::string& directory)
{
    std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
    for (unsigned long i = 0; i < count; ++i) {
        const kit_builder::kit kit = kit_damage::random_kit(random);
        const auto kind = static_cast<kit_damage::damage_kind>(i % kit_damage::damage_kinds);
        const kit_damage::damaged_kit damaged = kit_damage::damage(kit, kind, random);
        char number[24];
        std::snprintf(number, sizeof number, "%04lu", i);
        const std::string path =
            directory + "/" + number + "-" + file_word(kit_damage::kind_name(kind)) + ".drumkit";
        if (!kit_builder::write_file(path, damaged.content)) {
            std::fprintf(stderr, "zeverive-kitdamage: can't write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

int write_blocks(const std::string& in, const std::string& out, unsigned long every_bytes)
{
    std::ifstream file(in, std::ios::binary);
    kit_builder::bytes content((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (!file.eof() && file.fail()) {
        std::fprintf(stderr, "zeverive-kitdamage: can't read %s\n", in.c_str());
        return 1;
    }
    kit_damage::zero_blocks(content, every_bytes);
    if (!kit_builder::write_file(out, content)) {
        std::fprintf(stderr, "zeverive-kitdamage: can't write %s\n", out.c_str());
        return 1;
    }
    return 0;
}

int write_hostile(const std::string& kind_name, unsigned long size_bytes, const std::string& out)
{
    hostile_kits::hostile_kind kind{};
    if (!hostile_kits::kind_of(kind_name, kind))
        return usage();
    if (!kit_builder::write_file(out, hostile_kits::hostile_kit(kind, size_bytes))) {
        std::fprintf(stderr, "zeverive-kitdamage: can't write %s\n", out.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    unsigned long first = 0;
    unsigned long second = 0;
    if (argc == 5 && std::string(argv[1]) == "kits" && parse_count(argv[2], first) &&
        parse_count(argv[3], second))
        return write_kits(first, second, argv[4]);
    if (argc == 5 && std::string(argv[1]) == "blocks" && parse_count(argv[4], first) && first > 4096)
        return write_blocks(argv[2], argv[3], first);
    if (argc == 5 && std::string(argv[1]) == "hostile" && parse_count(argv[3], first))
        return write_hostile(argv[2], first, argv[4]);
    return usage();
}
