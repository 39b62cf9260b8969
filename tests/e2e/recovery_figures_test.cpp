// The figures of the README's "Damaged kits": over generated damaged kits
// of 10 to 50 samples, what -r gets back of the samples the damage did not
// touch, whether it writes anything that is no sample of the kit, and
// whether -t tells every damaged kit from an intact one.
#include "harness.h"
#include "kit_damage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace e2e {
namespace {

constexpr int kits_measured = 1200;  // a hundred of each kind of damage
constexpr std::size_t wav_head_bytes = 44;

struct figures {
    long untouched = 0;
    long recovered = 0;
    long false_samples = 0;
    long misjudged = 0;
    long written = 0;
};

struct kind_figures {
    long untouched = 0;
    long recovered = 0;
};

bool is_allowed(const bytes& data, const kit_damage::damaged_kit& damaged)
{
    return std::find(damaged.allowed.begin(), damaged.allowed.end(), data) != damaged.allowed.end();
}

// What -r wrote, by data: the WAV head is the tool's, checked elsewhere.
// A kit that yields no sample gets no folder.
std::map<std::string, bytes> written_files(const std::string& folder)
{
    std::map<std::string, bytes> all;
    if (!std::filesystem::exists(folder))
        return all;
    for (const auto& [name, content] : files_in(folder)) {
        if (content.size() >= wav_head_bytes)
            all[name] = bytes(content.begin() + wav_head_bytes, content.end());
    }
    return all;
}

// Each untouched sample found among the files, one file for each.
long found_untouched(const kit_damage::damaged_kit& damaged, std::vector<bytes> written)
{
    long found = 0;
    for (const bytes& sample : damaged.untouched) {
        const auto file = std::find(written.begin(), written.end(), sample);
        if (file != written.end()) {
            ++found;
            written.erase(file);
        }
    }
    return found;
}

// ZEVERIVE_KEEP_DAMAGED=DIR keeps the kits a check failed on, to study.
void keep_for_study(const kit_damage::damaged_kit& damaged, int number)
{
    const char* directory = std::getenv("ZEVERIVE_KEEP_DAMAGED");
    if (directory != nullptr)
        kit_builder::write_file(std::string(directory) + "/" + std::to_string(number) + ".drumkit",
                                damaged.content);
}

TEST(recovery_figures, most_untouched_samples_come_back_and_nothing_false_does)
{
    scratch dir;
    // ZEVERIVE_DAMAGE_SEED=N measures other kits than the README's.
    const char* seed = std::getenv("ZEVERIVE_DAMAGE_SEED");
    std::mt19937 random(seed != nullptr ? static_cast<std::mt19937::result_type>(std::strtoul(seed, nullptr, 10)) : 19);
    figures total;
    std::vector<kind_figures> by_kind(kit_damage::damage_kinds);
    for (int i = 0; i < kits_measured; ++i) {
        const auto kind = static_cast<kit_damage::damage_kind>(i % kit_damage::damage_kinds);
        const kit_builder::kit kit = kit_damage::random_kit(random);
        const kit_damage::damaged_kit damaged = kit_damage::damage(kit, kind, random);
        SCOPED_TRACE(std::to_string(i) + ": " + damaged.description);
        dir.write("k.drumkit", damaged.content);
        // Numbered folders keep every sample, whatever names the damage
        // made the same.
        const run_result recovered = dir.run({"-r", "-k", "-d", "out", "k.drumkit"});
        ASSERT_NE(recovered.exit_status, 1) << recovered.output;
        std::vector<bytes> written;
        for (const auto& [name, data] : written_files(dir.path("out/k"))) {
            ++total.written;
            written.push_back(data);
            if (!is_allowed(data, damaged)) {
                ++total.false_samples;
                keep_for_study(damaged, i);
                std::printf("kit %d (%s): '%s' is no sample of the kit (%zu bytes)\n", i,
                            damaged.description.c_str(), name.c_str(), data.size());
            }
        }
        const long found = found_untouched(damaged, written);
        total.untouched += static_cast<long>(damaged.untouched.size());
        total.recovered += found;
        by_kind[static_cast<std::size_t>(i % kit_damage::damage_kinds)].untouched += static_cast<long>(damaged.untouched.size());
        by_kind[static_cast<std::size_t>(i % kit_damage::damage_kinds)].recovered += found;

        const run_result tested = dir.run({"-t", "k.drumkit"});
        const bool called_damaged = tested.exit_status == 3;
        if (called_damaged != damaged.visible) {
            ++total.misjudged;
            keep_for_study(damaged, i);
            std::printf("kit %d (%s): -t calls it %s\n", i, damaged.description.c_str(),
                        called_damaged ? "damaged" : "intact");
        }
        std::filesystem::remove_all(dir.path("out"));
    }
    for (int kind = 0; kind < kit_damage::damage_kinds; ++kind) {
        std::printf("  %-32s %5ld of %5ld untouched samples recovered\n",
                    kit_damage::kind_name(static_cast<kit_damage::damage_kind>(kind)),
                    by_kind[static_cast<std::size_t>(kind)].recovered, by_kind[static_cast<std::size_t>(kind)].untouched);
    }
    std::printf("%d damaged kits: %ld of %ld untouched samples recovered byte for byte (%.2f %%); "
                "%ld files written, %ld false; -t misjudged %ld\n",
                kits_measured, total.recovered, total.untouched,
                100.0 * static_cast<double>(total.recovered) / static_cast<double>(total.untouched),
                total.written, total.false_samples, total.misjudged);
    EXPECT_GE(static_cast<double>(total.recovered), 0.98 * static_cast<double>(total.untouched));
    EXPECT_EQ(total.false_samples, 0);
    EXPECT_EQ(total.misjudged, 0);
}

// On the same kits before the damage, -r is a conversion.
TEST(recovery_figures, intact_kits_recover_as_they_convert)
{
    scratch dir;
    std::mt19937 random(17);
    for (int i = 0; i < 60; ++i) {
        const kit_builder::kit kit = kit_damage::random_kit(random);
        SCOPED_TRACE(i);
        dir.write_kit("k.drumkit", kit);
        const run_result converted = dir.run({"-k", "-d", "plain", "k.drumkit"});
        const run_result recovered = dir.run({"-r", "-k", "-d", "recovered", "k.drumkit"});
        std::string expected = converted.output;
        for (std::size_t at; (at = expected.find("plain")) != std::string::npos;)
            expected.replace(at, 5, "recovered");
        EXPECT_EQ(recovered.output, expected);
        EXPECT_EQ(recovered.exit_status, converted.exit_status);
        EXPECT_TRUE(files_under(dir.path("recovered")) == files_under(dir.path("plain")));
        const run_result tested = dir.run({"-t", "k.drumkit"});
        EXPECT_EQ(tested.exit_status, 0) << tested.output;
        std::filesystem::remove_all(dir.path("plain"));
        std::filesystem::remove_all(dir.path("recovered"));
    }
}

}  // namespace
}  // namespace e2e
