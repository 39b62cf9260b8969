// The walk along the conversion's own chain, and the steps of the path.
//
// The walk follows each head's length to the next head, as a conversion
// does, past the count too. A link is shown whole, and handed out, once a
// long link after it lands on a long head (or the chain ends exactly at the
// end of the file): up to there no other explanation can beat the chain.
// Where the chain breaks (a head that can't stand, or too many weak links in
// a row), the search over the stretch from the last head shown whole takes
// over, and hands the walk back the head where one chain has settled again.
#include "kit/explain_model.h"

#include <algorithm>
#include <cstring>

namespace zeverive {

namespace {

using namespace model;

// Weak links in a row that a walk goes along before the search judges
// them: as many cost the search more than a gap would.
constexpr int weak_links_walked = 24;

bool read_at(explaining& state, std::int64_t offset, read_head& head)
{
    if (head.offset == offset)
        return true;
    head.offset = offset;
    examine(state.window, state.stats);
    return !state.window.stopped && peek_bytes(state.window, offset, head.bytes, head_bytes, head.got);
}

std::string name_of(const unsigned char* head)
{
    const auto* name = reinterpret_cast<const char*>(head);
    return std::string(name, std::find(name, name + kit_format::name_bytes, '\0'));
}

void count_entry(explaining& state, path_step& step)
{
    if (state.in_joined_kit)
        return;
    ++state.kit_entries;
    if (state.counted_left > 0) {
        step.counted = true;
        --state.counted_left;
    }
}

path_step entry_step(explaining& state, std::int64_t offset, const head_info& head, const std::string& name)
{
    path_step step;
    step.offset = offset;
    step.name = name;
    step.length = head.length;
    step.data_offset = offset + static_cast<std::int64_t>(head_bytes);
    switch (head.kind) {
    case head_kind::long_sample:
    case head_kind::short_sample:
        step.kind = path_kind::sample;
        step.data_bytes = static_cast<std::uint32_t>(head.end - step.data_offset);
        break;
    case head_kind::cut:
        step.kind = path_kind::cut_sample;
        step.data_bytes = kit_format::bytes_per_value * static_cast<std::uint32_t>(head.length);
        break;
    case head_kind::empty:
    case head_kind::filler:
    case head_kind::none:
    case head_kind::partial:
        step.kind = path_kind::empty;
        break;
    }
    count_entry(state, step);
    return step;
}

void hand_out_walked(explaining& state)
{
    for (const walked_link& link : state.walked)
        state.ready.push_back(entry_step(state, link.offset, link.head, link.name));
    state.walked.clear();
}

void hand_out_failure(explaining& state, path_kind kind)
{
    state.walked.clear();
    // A stretch whose search ends here shows none of the ends it held
    // steps back for: they are not handed out as shown.
    if (state.search) {
        state.search.reset();
        state.ready.resize(state.ready.size() - state.steps_held);
    }
    state.steps_held = 0;
    path_step step;
    // A stop asked for while reading unwinds as a read error does.
    step.kind = state.window.stopped ? path_kind::stopped : kind;
    state.ready.push_back(step);
    state.finished = true;
}

// The steps of a part of the path the search found, from the stretch's
// first head or the end of the part before on; `more` parts follow.
void hand_out_path(explaining& state, const std::vector<path_element>& path, bool more)
{
    const std::int64_t size = state.source.size_bytes;
    // The samples since the last long one handed out here: none of their
    // ends is shown while only short and empty links follow.
    std::size_t samples_from = state.ready.size() - state.steps_held;
    bool sample_last = state.sample_last;
    for (const path_element& element : path) {
        if (element.gap) {
            path_step step;
            step.offset = element.from;
            step.next_offset = element.to;
            step.kind = element.to == size ? path_kind::trailing : path_kind::damage;
            // A sample right before damage may have gained or lost bytes:
            // its end is not shown, nor the end of a long one before it
            // that only short samples follow (its tail may read as them).
            // Bytes that trail the count's entries are no damage.
            const bool damage = step.kind == path_kind::damage || state.counted_left > 0;
            for (std::size_t i = samples_from; sample_last && damage && i < state.ready.size(); ++i) {
                if (state.ready[i].kind == path_kind::sample)
                    state.ready[i].unchecked_at = element.from;
            }
            state.ready.push_back(step);
            sample_last = false;
            continue;
        }
        if (element.kind == link_kind::kit) {
            path_step step;
            step.kind = path_kind::joined_kit;
            step.offset = element.from;
            step.next_offset = element.to;
            state.ready.push_back(step);
            state.in_joined_kit = true;
            sample_last = false;
            continue;
        }
        unsigned char bytes[head_bytes];
        std::size_t got = 0;
        if (!peek_bytes(state.window, element.from, bytes, head_bytes, got) || got < head_bytes) {
            state.steps_held = state.ready.size() - samples_from;
            hand_out_failure(state, path_kind::read_failed);
            return;
        }
        path_step step = entry_step(state, element.from, element.head, name_of(bytes));
        // Empty links between a sample and damage show nothing of its end.
        if (step.kind != path_kind::empty) {
            const bool long_one = step.length >= long_values;
            if (long_one || !sample_last)
                samples_from = state.ready.size();
            sample_last = step.kind == path_kind::sample;
        }
        state.ready.push_back(step);
    }
    state.steps_held = more ? state.ready.size() - samples_from : 0;
    state.sample_last = more && sample_last;
}

// The conversion's own heads, while the path has followed its chain: the
// links walked, and the head where the chain broke. The walked links are
// the search's from here on.
std::vector<std::int64_t> conversion_heads_walked(explaining& state)
{
    std::vector<std::int64_t> conversion_heads;
    std::int64_t counted = state.on_conversion_chain && !state.in_joined_kit ? state.counted_left : 0;
    for (const walked_link& link : state.walked) {
        if (counted <= 0)
            break;
        conversion_heads.push_back(link.offset);
        --counted;
    }
    if (counted > 0 && (conversion_heads.empty() || conversion_heads.back() < state.at))
        conversion_heads.push_back(state.at);
    state.walked.clear();
    return conversion_heads;
}

void search_stretch(explaining& state)
{
    if (!state.search)
        state.search = begin_stretch(state.window, state.after_commit, conversion_heads_walked(state), state.stats);
    const stretch_result found = go_on_stretch(*state.search);
    if (found.failed || found.stopped) {
        hand_out_failure(state, found.failed ? path_kind::read_failed : path_kind::stopped);
        return;
    }
    // The search is done with once its last part is in (a read error
    // while handing out ends the path where it stands).
    const stretch_search_ptr done = found.settled_part ? nullptr : std::move(state.search);
    hand_out_path(state, found.path, found.settled_part);
    const bool gap = std::any_of(found.path.begin(), found.path.end(), [](const path_element& element) {
        return element.gap;
    });
    if (gap)
        state.on_conversion_chain = false;
    if (state.finished || found.settled_part)
        return;
    if (found.to_end) {
        state.finished = true;
        return;
    }
    state.at = found.next.offset;
    state.reached = found.next.reached;
    state.after_commit = found.next;
}

// Whether a kit's head or a long head stands at `offset`, read now and
// kept for the walk's next step.
bool long_or_kit(explaining& state, std::int64_t offset, read_head& next, bool& failed)
{
    if (!read_at(state, offset, next)) {
        failed = true;
        return false;
    }
    const head_info head = classify_head(next.bytes, next.got, offset, state.source.size_bytes);
    if (head.kind == head_kind::long_sample)
        return true;
    if (!head.magic)
        return false;
    const bool kit = kit_head_first_entry(state.window, offset) >= 0;
    failed = state.window.failed;
    return kit;
}

// Follows a run of weak links on from `offset` to where it lands: a long
// head, a kit's head or the end of the file, with the links on the way
// added to `run`; -1 where the chain breaks first (then `breaks_at` says
// where). A kit may hold any number of empty or short entries in a row,
// and while the conversion's chain runs on through them unbroken, no
// search may take them apart.
std::int64_t weak_run_landing(explaining& state, std::int64_t offset, std::vector<walked_link>& run,
                              std::int64_t& breaks_at)
{
    const std::int64_t size = state.source.size_bytes;
    read_head probe;
    for (std::int64_t steps = 1; offset < size; ++steps) {
        if (steps % 4096 == 0 && state.source.stop_requested && state.source.stop_requested())
            break;
        if (!read_at(state, offset, probe))
            break;
        const head_info head = classify_head(probe.bytes, probe.got, offset, size);
        if (!weak(head.kind)) {
            bool failed = false;
            read_head next;
            if (long_or_kit(state, offset, next, failed) && !failed)
                return offset;
            break;
        }
        run.push_back({offset, head, name_of(probe.bytes)});
        offset = head.end;
    }
    if (offset == size)
        return offset;
    breaks_at = offset;
    return -1;
}

// At the end of a long run of weak links: hands the run out where the
// conversion's chain runs on through it unbroken; false where the search
// must judge it. A run once followed to where it breaks is not followed
// again from inside it, so that a long run costs one pass.
bool settle_weak_run(explaining& state)
{
    if (!state.on_conversion_chain || state.in_joined_kit || state.at < state.weak_run_breaks_at)
        return false;
    std::vector<walked_link> run;
    const std::int64_t landing = weak_run_landing(state, state.at, run, state.weak_run_breaks_at);
    // The count must cover the run (the entry it lands on may stand past
    // it, as a count one too low leaves it): where the run itself goes on
    // past the count, the search weighs it.
    const auto entries = static_cast<std::int64_t>(state.walked.size() + run.size());
    if (landing < 0 || entries > state.counted_left)
        return false;
    state.walked.insert(state.walked.end(), run.begin(), run.end());
    hand_out_walked(state);
    state.at = landing;
    state.reached = arrival::chained;
    state.after_commit = {landing, arrival::chained};
    return true;
}

// One step of the walk, or the search over a stretch where the chain breaks.
void walk(explaining& state)
{
    read_head& here = state.here;
    const std::int64_t size = state.source.size_bytes;
    if (state.source.stop_requested && state.source.stop_requested()) {
        hand_out_failure(state, path_kind::stopped);
        return;
    }
    // A stretch whose path comes in parts goes on where it was.
    if (state.search) {
        search_stretch(state);
        return;
    }
    if (state.at >= size) {
        hand_out_walked(state);
        state.finished = true;
        return;
    }
    if (!read_at(state, state.at, here)) {
        hand_out_failure(state, path_kind::read_failed);
        return;
    }
    const head_info head = classify_head(here.bytes, here.got, state.at, size);
    // A kit's head where the walk stands is for the search to weigh: its
    // name may begin as a kit does, and its length chain on.
    if (head.kind == head_kind::long_sample) {
        state.walked.push_back({state.at, head, name_of(here.bytes)});
        bool failed = false;
        read_head next;
        const bool settled = head.end == size || long_or_kit(state, head.end, next, failed);
        if (failed) {
            hand_out_failure(state, path_kind::read_failed);
            return;
        }
        state.at = head.end;
        state.reached = arrival::chained;
        if (settled) {
            hand_out_walked(state);
            state.after_commit = {head.end, arrival::chained};
        }
        if (next.offset >= 0)
            here = next;
        return;
    }
    const bool weak_run = std::count_if(state.walked.begin(), state.walked.end(), [](const walked_link& link) {
                              return weak(link.head.kind);
                          }) >= weak_links_walked;
    if (weak(head.kind) && !weak_run) {
        state.walked.push_back({state.at, head, name_of(here.bytes)});
        state.at = head.end;
        state.reached = arrival::weak;
        return;
    }
    if (weak(head.kind) && settle_weak_run(state))
        return;
    search_stretch(state);
}

}  // namespace

void explaining_deleter::operator()(explaining* state) const
{
    delete state;
}

explaining_ptr begin_explaining(const explain_source& source, const kit_start& start)
{
    explaining_ptr state(new explaining);
    state->source = source;
    state->start = start;
    state->window.source = &state->source;
    state->at = start.first_entry;
    state->after_commit = {start.first_entry, arrival::chained};
    state->counted_left =
        start.count_trusted ? std::max<std::int64_t>(0, kit_format::counted_entries(start.stored_count)) : 0;
    if (start.kind == kit_start_kind::damaged_magic) {
        path_step step;
        step.kind = path_kind::damage;
        step.offset = 0;
        step.next_offset = start.first_entry;
        state->ready.push_back(step);
    }
    return state;
}

path_step next_path_step(explaining& state)
{
    while (state.ready.size() <= state.steps_held && !state.finished)
        walk(state);
    state.stats.most_steps_ready =
        std::max(state.stats.most_steps_ready, static_cast<std::int64_t>(state.ready.size()));
    if (state.ready.empty())
        return {};
    path_step step = state.ready.front();
    state.ready.pop_front();
    return step;
}

explain_stats explaining_stats(const explaining& state)
{
    return state.stats;
}

}  // namespace zeverive
