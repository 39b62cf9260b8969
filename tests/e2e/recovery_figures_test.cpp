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
#include <set>

namespace e2e {
namespace {

constexpr int kits_measured = 3000;  // two hundred of each kind of damage
constexpr std::size_t wav_head_bytes = 44;

struct figures {
    long unseeable_kits = 0;  // damage that leaves bytes an intact kit could hold
    long unseeable_false = 0; // false files on those kits, counted apart
    long untouched = 0;
    long recovered = 0;
    long false_samples = 0;
    long misjudged = 0;
    long written = 0;
    long lost_to_conversion = 0;
    long unnamed = 0;
    long disagreements = 0;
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

// ZEVERIVE_DAMAGE_ONLY=N,M,... runs the tool on those kits alone, to study.
bool studied(int number)
{
    const char* only = std::getenv("ZEVERIVE_DAMAGE_ONLY");
    if (only == nullptr)
        return true;
    const std::string list = "," + std::string(only) + ",";
    return list.find("," + std::to_string(number) + ",") != std::string::npos;
}

// The lines of a run's output.
std::vector<std::string> output_lines(const std::string& output)
{
    std::vector<std::string> all;
    std::size_t from = 0;
    for (std::size_t at; (at = output.find('\n', from)) != std::string::npos; from = at + 1) {
        std::string line = output.substr(from, at - from);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        all.push_back(line);
    }
    return all;
}

// The files a run's output says are not shown whole: each named on an
// `unchecked` line, or the sample the end of the file cuts (its line is
// followed by the one that says the rest is silence).
std::set<std::string> files_not_whole(const std::string& output)
{
    std::set<std::string> named;
    const std::vector<std::string> all = output_lines(output);
    const std::string unchecked = "o sample '";
    for (std::size_t i = 0; i < all.size(); ++i) {
        const std::string& line = all[i];
        const std::size_t is = line.find("' is unchecked: damage follows at byte ");
        if (line.rfind(unchecked, 0) == 0 && is != std::string::npos)
            named.insert(line.substr(unchecked.size(), is - unchecked.size()));
        if (line == "o the file ends inside this sample: the rest is silence" && i > 0) {
            const std::string& sample = all[i - 1];
            const std::size_t open = sample.find("('");
            const std::size_t close = sample.find("'), len=");
            if (open != std::string::npos && close != std::string::npos) {
                const std::string path = sample.substr(open + 2, close - open - 2);
                named.insert(path.substr(path.find_last_of("/\\") + 1));
            }
        }
    }
    return named;
}

bool is_whole(const bytes& data, const kit_damage::damaged_kit& damaged)
{
    return std::find(damaged.whole.begin(), damaged.whole.end(), data) != damaged.whole.end();
}

bool is_untouched(const bytes& data, const kit_damage::damaged_kit& damaged)
{
    return std::find(damaged.untouched.begin(), damaged.untouched.end(), data) != damaged.untouched.end();
}

// Every kit of the generator, each kind of damage alike, checked on its
// own: -r writes every file a conversion writes from an untouched entry,
// with the same name and bytes, -t and -r give one verdict, and -t calls
// no kit intact whose damage a reader can see. Kits whose damage leaves
// bytes an intact kit could hold are counted apart. Measured per kit and
// in total, each kit named: files that are no entry's data, and files not
// an entry's data exactly that no line names as not whole (the goal of
// each is none).
TEST(recovery_figures, every_kit_recovers_what_a_conversion_does_and_nothing_false)
{
    scratch dir;
    // ZEVERIVE_DAMAGE_SEED=N measures other kits than the README's.
    const char* seed_text = std::getenv("ZEVERIVE_DAMAGE_SEED");
    const unsigned long seed = seed_text != nullptr ? std::strtoul(seed_text, nullptr, 10) : 19;
    std::mt19937 random(static_cast<std::mt19937::result_type>(seed));
    // ZEVERIVE_DAMAGE_KITS=N measures more kits, or fewer while studying.
    const char* kits = std::getenv("ZEVERIVE_DAMAGE_KITS");
    const int measured = kits != nullptr ? std::atoi(kits) : kits_measured;
    figures total;
    std::vector<kind_figures> by_kind(kit_damage::damage_kinds);
    for (int i = 0; i < measured; ++i) {
        const auto kind = static_cast<kit_damage::damage_kind>(i % kit_damage::damage_kinds);
        const kit_builder::kit kit = kit_damage::random_kit(random);
        const kit_damage::damaged_kit damaged = kit_damage::damage(kit, kind, random);
        if (!studied(i))
            continue;
        const std::string which = "seed " + std::to_string(seed) + " kit " + std::to_string(i) + " (" +
                                  damaged.description + ")";
        SCOPED_TRACE(which);
        if (!damaged.visible)
            ++total.unseeable_kits;
        dir.write("k.drumkit", damaged.content);
        // Numbered folders keep every sample, whatever names the damage
        // made the same.
        const run_result converted = dir.run({"-k", "-d", "plain", "k.drumkit"});
        const run_result recovered = dir.run({"-r", "-k", "-d", "out", "k.drumkit"});
        ASSERT_NE(recovered.exit_status, 1) << recovered.output;
        const std::map<std::string, bytes> written = written_files(dir.path("out/k"));
        const std::set<std::string> not_whole = files_not_whole(recovered.output);
        bool kept = false;
        const auto study = [&] {
            if (!kept)
                keep_for_study(damaged, i);
            kept = true;
        };
        for (const auto& [name, data] : written_files(dir.path("plain/k"))) {
            if (!is_untouched(data, damaged))
                continue;
            const auto file = written.find(name);
            if (file == written.end() || file->second != data) {
                ++total.lost_to_conversion;
                study();
                ADD_FAILURE() << which << ": a conversion writes '" << name << "' from an untouched entry; -r "
                              << (file == written.end() ? "doesn't" : "writes other bytes") << "\n"
                              << recovered.output;
            }
        }
        std::vector<bytes> all_written;
        for (const auto& [name, data] : written) {
            ++total.written;
            all_written.push_back(data);
            if (!is_allowed(data, damaged)) {
                study();
                if (!damaged.visible) {
                    ++total.unseeable_false;
                    continue;
                }
                ++total.false_samples;
                std::printf("%s: '%s' is no entry's data (%zu bytes)\n", which.c_str(), name.c_str(), data.size());
            } else if (!is_whole(data, damaged) && damaged.visible && not_whole.count(name) == 0) {
                ++total.unnamed;
                study();
                std::printf("%s: '%s' is not an entry's data exactly, and no line says so\n", which.c_str(),
                            name.c_str());
            }
        }
        const long found = found_untouched(damaged, all_written);
        total.untouched += static_cast<long>(damaged.untouched.size());
        total.recovered += found;
        by_kind[static_cast<std::size_t>(i % kit_damage::damage_kinds)].untouched += static_cast<long>(damaged.untouched.size());
        by_kind[static_cast<std::size_t>(i % kit_damage::damage_kinds)].recovered += found;

        const run_result tested = dir.run({"-t", "k.drumkit"});
        const bool called_damaged = tested.exit_status == 3;
        if (damaged.visible && !called_damaged) {
            ++total.misjudged;
            study();
            ADD_FAILURE() << which << ": -t calls it intact\n" << tested.output;
        }
        if ((recovered.exit_status == 3) != called_damaged) {
            ++total.disagreements;
            study();
            ADD_FAILURE() << which << ": -t exits " << tested.exit_status << ", -r " << recovered.exit_status << "\n"
                          << tested.output << recovered.output;
        }
        std::filesystem::remove_all(dir.path("out"));
        std::filesystem::remove_all(dir.path("plain"));
    }
    for (int kind = 0; kind < kit_damage::damage_kinds; ++kind) {
        std::printf("  %-32s %5ld of %5ld untouched samples recovered\n",
                    kit_damage::kind_name(static_cast<kit_damage::damage_kind>(kind)),
                    by_kind[static_cast<std::size_t>(kind)].recovered, by_kind[static_cast<std::size_t>(kind)].untouched);
    }
    std::printf("%d damaged kits: %ld of %ld untouched samples recovered byte for byte (%.2f %%); "
                "%ld a conversion writes and -r doesn't; %ld files written, %ld false, %ld not exact and "
                "not named; -t wrong %ld; -t and -r disagree %ld\n",
                measured, total.recovered, total.untouched,
                100.0 * static_cast<double>(total.recovered) / static_cast<double>(total.untouched),
                total.lost_to_conversion, total.written, total.false_samples, total.unnamed, total.misjudged,
                total.disagreements);
    std::printf("apart: %ld kits whose damage leaves bytes an intact kit could hold, %ld false files on them\n",
                total.unseeable_kits, total.unseeable_false);
    EXPECT_GE(static_cast<double>(total.recovered), 0.98 * static_cast<double>(total.untouched));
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
