// Damaged kits of Cyrillic and Japanese names: a name is bytes to the
// chain like any other, so the same damage to the same kit is found and
// recovered alike whatever script its names are in.
#include "harness.h"
#include "kit_damage.h"

#include <algorithm>
#include <filesystem>

namespace e2e {
namespace {

using kit_damage::damage_kind;

// The names of one script: entry i's name.
struct script {
    const char* what;
    std::string (*name)(std::size_t i);
};

const script scripts[] = {
    {"Latin", [](std::size_t i) { return "snare " + std::to_string(i); }},
    // "барабан", in UTF-8 as kits of newer systems store it.
    {"Cyrillic",
     [](std::size_t i) { return "\xD0\xB1\xD0\xB0\xD1\x80\xD0\xB0\xD0\xB1\xD0\xB0\xD0\xBD " + std::to_string(i); }},
    // "ドラム", in Shift-JIS as a Japanese system stores it.
    {"Shift-JIS", [](std::size_t i) { return "\x83h\x83\x89\x83\x80 " + std::to_string(i); }},
};

// Each line with the text between quotes taken out (names, files), so
// that what is left is what the run found: lines, counts, byte offsets,
// lengths.
std::vector<std::string> without_names(const std::string& output)
{
    std::vector<std::string> found;
    std::string line;
    for (const char c : output) {
        if (c == '\n') {
            found.push_back(line);
            line.clear();
            continue;
        }
        if (c != '\r')
            line += c;
    }
    for (std::string& each : found) {
        std::string kept;
        bool quoted = false;
        for (const char c : each) {
            if (c == '\'')
                quoted = !quoted;
            if (!quoted || c == '\'')
                kept += c;
        }
        each = kept;
    }
    return found;
}

// The data of every file below the folder, in byte order: which samples
// were written, whatever their names.
std::vector<bytes> written_data(const std::string& folder)
{
    std::vector<bytes> all;
    if (std::filesystem::exists(folder)) {
        for (const auto& [name, content] : files_under(folder))
            all.push_back(content);
    }
    std::sort(all.begin(), all.end());
    return all;
}

struct damage_case {
    damage_kind kind;
    unsigned seed;  // of the kit and of its damage
};

void PrintTo(const damage_case& c, std::ostream* out)
{
    *out << kit_damage::kind_name(c.kind) << ", seed " << c.seed;
}

struct what_a_run_found {
    int tested_status = -1;
    std::vector<std::string> tested;
    int recovered_status = -1;
    std::vector<std::string> recovered;
    std::vector<bytes> written;
};

// The kit of the case in one script: the generator's kit and damage from
// the case's seed, every name replaced by the script's before the damage,
// which draws nothing from the names.
what_a_run_found tested_and_recovered(const damage_case& c, const script& names)
{
    std::mt19937 random(c.seed);
    kit_builder::kit kit = kit_damage::random_kit(random, 6, 12);
    for (std::size_t i = 0; i < kit.entries.size(); ++i)
        kit.entries[i].name = names.name(i);
    const kit_damage::damaged_kit damaged = kit_damage::damage(kit, c.kind, random);
    scratch dir;
    dir.write("k.drumkit", damaged.content);
    const run_result tested = dir.run({"-t", "k.drumkit"});
    const run_result recovered = dir.run({"-r", "-k", "-d", "out", "k.drumkit"});
    return {tested.exit_status, without_names(tested.output), recovered.exit_status,
            without_names(recovered.output), written_data(dir.path("out"))};
}

class damaged_names : public testing::TestWithParam<damage_case> {};

TEST_P(damaged_names, of_every_script_are_found_and_recovered_alike)
{
    const what_a_run_found latin = tested_and_recovered(GetParam(), scripts[0]);
    // Damage the run sees, and samples it gets back: else there is
    // nothing to compare.
    EXPECT_EQ(latin.tested_status, 3);
    EXPECT_EQ(latin.recovered_status, 3);
    EXPECT_FALSE(latin.written.empty());
    for (const script& other : {scripts[1], scripts[2]}) {
        SCOPED_TRACE(other.what);
        const what_a_run_found found = tested_and_recovered(GetParam(), other);
        EXPECT_EQ(found.tested_status, latin.tested_status);
        EXPECT_EQ(found.tested, latin.tested);
        EXPECT_EQ(found.recovered_status, latin.recovered_status);
        EXPECT_EQ(found.recovered, latin.recovered);
        EXPECT_EQ(found.written.size(), latin.written.size());
        EXPECT_TRUE(found.written == latin.written) << "other samples written than with Latin names";
    }
}

INSTANTIATE_TEST_SUITE_P(damaged, damaged_names,
                         testing::Values(damage_case{damage_kind::cut, 1}, damage_case{damage_kind::length_flip, 2},
                                         damage_case{damage_kind::insert_in_head, 3},
                                         damage_case{damage_kind::remove_between, 2},
                                         damage_case{damage_kind::zero_sector, 3},
                                         damage_case{damage_kind::joined, 6}, damage_case{damage_kind::prefix, 7}),
                         [](const testing::TestParamInfo<damage_case>& param) {
                             return case_name(kit_damage::kind_name(param.param.kind));
                         });

}  // namespace
}  // namespace e2e
