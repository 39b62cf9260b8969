// What explaining a kit costs, counted, not timed: the candidates the model
// examines for each byte of the kit, the cap on them, and how often it asks
// whether the run is to stop. The kits are those built to cost a search the
// most, and damaged kits of every kind our generator makes.
#include "hostile_kits.h"
#include "kit/explain.h"
#include "kit_damage.h"
#include "memory_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace hostile_kits {

void PrintTo(hostile_kind kind, std::ostream* out)
{
    *out << kind_name(kind);
}

}  // namespace hostile_kits

namespace {

using kit_builder::bytes;
using zeverive::path_kind;

constexpr std::size_t kit_bytes = 64 * 1024;
// The most candidates any kit of up to 64 KiB may make the model examine
// for each of its bytes.
constexpr double most_per_byte = 64.0;

struct explained {
    std::int64_t candidates = 0;
    zeverive::explain_stats stats;
    path_kind last = path_kind::end;
    std::vector<std::int64_t> candidates_at_stop_checks;
};

// Explains the kit to its end, or until `stop_at_check` (counting from 1)
// asks it to stop; each check notes the candidates examined by then.
explained explain(const bytes& content, double candidates_per_byte, int stop_at_check = 0)
{
    zeverive::explain_source source = memory_source(content);
    source.candidates_per_byte = candidates_per_byte;
    explained result;
    const zeverive::explaining* watched = nullptr;
    source.stop_requested = [&] {
        result.candidates_at_stop_checks.push_back(watched != nullptr ? zeverive::explaining_stats(*watched).candidates : 0);
        return stop_at_check > 0 && static_cast<int>(result.candidates_at_stop_checks.size()) >= stop_at_check;
    };
    const zeverive::kit_start start = zeverive::find_kit_start(source);
    if (start.kind == zeverive::kit_start_kind::stopped) {
        result.last = path_kind::stopped;
        return result;
    }
    zeverive::explaining_ptr path = zeverive::begin_explaining(source, start);
    watched = path.get();
    for (;;) {
        const zeverive::path_step step = zeverive::next_path_step(*path);
        result.last = step.kind;
        if (step.kind == path_kind::end || step.kind == path_kind::stopped || step.kind == path_kind::read_failed)
            break;
    }
    result.stats = zeverive::explaining_stats(*path);
    result.candidates = result.stats.candidates;
    return result;
}

std::string hostile_name(const testing::TestParamInfo<hostile_kits::hostile_kind>& param)
{
    std::string name;
    for (const char c : std::string(hostile_kits::kind_name(param.param)))
        name += c == '-' ? '_' : c;
    return name;
}

class hostile_kits_cost : public testing::TestWithParam<hostile_kits::hostile_kind> {};

TEST_P(hostile_kits_cost, stays_under_the_candidates_a_byte_may_cost)
{
    const bytes content = hostile_kits::hostile_kit(GetParam(), kit_bytes);
    const explained result = explain(content, zeverive::explain_source{}.candidates_per_byte);
    EXPECT_EQ(result.last, path_kind::end);
    EXPECT_LE(static_cast<double>(result.candidates), most_per_byte * static_cast<double>(content.size()));
}

// Between two questions whether to stop, never more candidates than the
// rule allows, inside the search too; and a stop asked for ends the path
// as stopped at the next question.
TEST_P(hostile_kits_cost, ask_whether_to_stop_every_few_candidates)
{
    const bytes content = hostile_kits::hostile_kit(GetParam(), kit_bytes);
    const explained whole = explain(content, zeverive::explain_source{}.candidates_per_byte);
    std::int64_t before = 0;
    for (const std::int64_t at : whole.candidates_at_stop_checks) {
        EXPECT_LE(at - before, zeverive::candidates_between_stop_checks);
        before = at;
    }
    EXPECT_LE(whole.candidates - before, zeverive::candidates_between_stop_checks);
    if (whole.candidates_at_stop_checks.size() < 2)
        return;  // too few candidates for a stop inside the search
    const auto second_check = static_cast<int>(whole.candidates_at_stop_checks.size() / 2);
    const explained stopped = explain(content, zeverive::explain_source{}.candidates_per_byte, second_check);
    EXPECT_EQ(stopped.last, path_kind::stopped);
    EXPECT_EQ(stopped.candidates_at_stop_checks.size(), static_cast<std::size_t>(second_check));
}

// What the search holds does not grow with the kit: a stretch that never
// settles hands out the part of its path all open paths share, and keeps
// only the nodes those paths can come back through. Bounded the same at
// 1 MiB and at 4 MiB, where what is held grew with the stretch before.
TEST_P(hostile_kits_cost, hold_no_more_nodes_or_steps_as_the_kit_grows)
{
    // The search compacts its nodes once it holds 8,192 (some 2 MB); where
    // it kept more than the open paths need, it would soon hold twice that.
    constexpr std::int64_t most_nodes = 9 * 1024;
    // Steps found but not yet handed out.
    constexpr std::int64_t most_steps = 1024;
    for (const std::size_t mebibytes : {std::size_t{1}, std::size_t{4}}) {
        SCOPED_TRACE(std::to_string(mebibytes) + " MiB");
        const bytes content = hostile_kits::hostile_kit(GetParam(), mebibytes * 1024 * 1024);
        const explained whole = explain(content, zeverive::explain_source{}.candidates_per_byte);
        EXPECT_EQ(whole.last, path_kind::end);
        EXPECT_LE(whole.stats.most_nodes_held, most_nodes);
        EXPECT_LE(whole.stats.most_steps_ready, most_steps);
    }
}

INSTANTIATE_TEST_SUITE_P(search, hostile_kits_cost,
                         testing::Values(hostile_kits::hostile_kind::heads_13, hostile_kits::hostile_kind::heads_39,
                                         hostile_kits::hostile_kind::empty_runs, hostile_kits::hostile_kind::zeros,
                                         hostile_kits::hostile_kind::names),
                         hostile_name);

// The cap holds where it binds: with a budget far below what the search
// spends on packed heads, it spends about the budget and still ends.
TEST(candidate_cap, binds_the_search_and_lets_it_end)
{
    const bytes content = hostile_kits::hostile_kit(hostile_kits::hostile_kind::heads_13, kit_bytes);
    const double size = static_cast<double>(content.size());
    const double low_cap = 0.02;
    const explained free = explain(content, zeverive::explain_source{}.candidates_per_byte);
    const explained capped = explain(content, low_cap);
    ASSERT_GT(static_cast<double>(free.candidates), 4 * low_cap * size) << "the cap would not bind";
    EXPECT_LE(static_cast<double>(capped.candidates), 2 * low_cap * size);
    EXPECT_EQ(capped.last, path_kind::end);
}

// Damaged kits of every kind, each well under the most a byte may cost.
TEST(candidate_cap, damaged_kits_stay_under_the_candidates_a_byte_may_cost)
{
    std::mt19937 random(2512);
    for (int i = 0; i < 3 * kit_damage::damage_kinds; ++i) {
        const auto kind = static_cast<kit_damage::damage_kind>(i % kit_damage::damage_kinds);
        const kit_damage::damaged_kit damaged = kit_damage::damage(kit_damage::random_kit(random, 10, 20), kind, random);
        const explained result = explain(damaged.content, zeverive::explain_source{}.candidates_per_byte);
        EXPECT_LE(static_cast<double>(result.candidates), most_per_byte * static_cast<double>(damaged.content.size()))
            << damaged.description;
    }
}

// Megabytes of zeros hold no candidate: the question whether to stop is
// asked as the run is passed, and a stop ends the reading of the kit's head.
TEST(stop_checks, come_while_passing_a_long_run_of_zeros)
{
    const bytes content = hostile_kits::hostile_kit(hostile_kits::hostile_kind::zeros, 3 * 1024 * 1024);
    const explained whole = explain(content, zeverive::explain_source{}.candidates_per_byte);
    EXPECT_GE(whole.candidates_at_stop_checks.size(), 2u);
    const explained stopped = explain(content, zeverive::explain_source{}.candidates_per_byte, 1);
    EXPECT_EQ(stopped.last, path_kind::stopped);
}

}  // namespace
