// The search inside a stretch where the chain breaks: the cheapest path from
// the stretch's first head over links (an entry from its head to where its
// data ends) and gaps (damage, from where a link ends to where a found head
// begins), found by going through the offsets in order and keeping, for
// each head reached, the cheapest way there (dynamic programming).
//
// Only heads reached by a link, and found heads that can pay for their gap
// (a long head whose link lands on another long head, the end of the file
// or a kit's head, or a kit's head itself), become nodes; a run of zeros or
// of one byte holds none. A node that costs more than a gap from the best
// origin plus what one link can earn can't win, and is dropped. The stretch
// ends where one chain alone is left and has shown two long links, each
// landing on a long head, or at the end of the file.
#include "kit/explain_model.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <unordered_map>

namespace zeverive::model {

namespace {

// A node whose cost is this far above the best origin's can't be on the
// cheapest path: a gap from that origin costs 90, and one link earns at
// most 105 before both paths go on alike; the rest is room for a weak link.
constexpr std::int64_t prune_margin = 220;
// Long links in a row, each landing on a long head, that settle a chain.
constexpr std::uint8_t settling_links = 2;
// How often the heap is cleared of nodes that can't win any more.
constexpr std::size_t hopeless_check_every = 4096;
constexpr std::size_t nodes_before_compacting = std::size_t{1} << 13;

constexpr std::uint8_t drop_state = arrivals;
// What a link of the conversion's own chain earns over what its kind
// does: more than a found head and the entries it leads to can, so that
// -r never writes less than a conversion of the entries up to the damage.
constexpr std::int64_t conversion_credit = 250;

struct state {
    cost value{unreachable, 0, 0, 0};
    std::int32_t back = -1;       // the node it came from
    std::uint8_t back_state = 0;  // which of that node's states
    bool via_gap = false;         // a gap from the node's drop state; else its link
    link_kind via = link_kind::long_sample;
    std::uint8_t chain = 0;       // long links in a row, each landing on a long head
};

struct node {
    std::int64_t offset = 0;
    head_info head;
    std::int64_t kit_first = -1;  // another kit's first entry, when the head reads as a kit's
    state in[arrivals];           // by how the head was reached
    state drop;                   // as the origin of a gap
    bool classified = false;
    bool queued = false;
};

struct stretch {
    byte_window& window;
    explain_stats& stats;
    std::vector<std::int64_t> conversion_heads;
    stretch_start start;
    std::int64_t size = 0;
    // A deque: a node added never moves those before it, and growing
    // copies none of them.
    std::deque<node> nodes;
    std::unordered_map<std::int64_t, std::int32_t> waiting;  // nodes not yet gone through, by offset
    std::vector<std::int32_t> heap;                          // the same, nearest first
    std::int32_t floor_node = -1;
    cost floor_value{unreachable, 0, 0, 0};  // its drop cost, damage less its offset
    state end;                               // the cheapest way to the end of the file
    std::int64_t scan_at = 0;                // the next offset the search looks at
    std::vector<std::int64_t> swallowing;    // conversion heads whose data holds entries that chain
    std::size_t steps = 0;
    std::size_t nodes_allowed = nodes_before_compacting;  // before the next compacting
    bool begun = false;
    bool resumed = false;  // a settled part was handed out: the step it interrupted goes on
};

bool dominated(const stretch& s, const cost& value)
{
    return s.floor_node >= 0 && value.structure - s.floor_value.structure >= prune_margin;
}

cost best_in(const node& n)
{
    cost best{unreachable, 0, 0, 0};
    for (const state& in : n.in)
        best = std::min(best, in.value);
    return best;
}

bool heap_order(const stretch& s, std::int32_t a, std::int32_t b)
{
    return s.nodes[static_cast<std::size_t>(a)].offset > s.nodes[static_cast<std::size_t>(b)].offset;
}

void queue_node(stretch& s, std::int32_t index)
{
    s.heap.push_back(index);
    std::push_heap(s.heap.begin(), s.heap.end(),
                   [&s](std::int32_t a, std::int32_t b) { return heap_order(s, a, b); });
}

std::int32_t pop_node(stretch& s)
{
    std::pop_heap(s.heap.begin(), s.heap.end(),
                  [&s](std::int32_t a, std::int32_t b) { return heap_order(s, a, b); });
    const std::int32_t index = s.heap.back();
    s.heap.pop_back();
    return index;
}

std::int32_t node_at(stretch& s, std::int64_t offset)
{
    const auto found = s.waiting.find(offset);
    if (found != s.waiting.end())
        return found->second;
    const auto index = static_cast<std::int32_t>(s.nodes.size());
    node fresh;
    fresh.offset = offset;
    s.nodes.push_back(fresh);
    s.stats.most_nodes_held = std::max(s.stats.most_nodes_held, static_cast<std::int64_t>(s.nodes.size()));
    s.waiting.emplace(offset, index);
    return index;
}

void arrive(stretch& s, std::int64_t offset, arrival reached, const state& candidate)
{
    if (dominated(s, candidate.value))
        return;
    const std::int32_t index = node_at(s, offset);
    node& target = s.nodes[static_cast<std::size_t>(index)];
    state& slot = target.in[static_cast<int>(reached)];
    if (candidate.value < slot.value)
        slot = candidate;
    if (!target.queued) {
        target.queued = true;
        queue_node(s, index);
    }
}

void reach_end(stretch& s, const state& candidate)
{
    if (candidate.value < s.end.value)
        s.end = candidate;
}

bool classify(stretch& s, node& n)
{
    if (n.classified)
        return true;
    std::size_t got = 0;
    const unsigned char* bytes = window_at(s.window, n.offset, head_bytes, got);
    if (bytes == nullptr)
        return false;
    n.head = classify_head(bytes, got, n.offset, s.size);
    if (n.head.magic) {
        n.kit_first = kit_head_first_entry(s.window, n.offset);
        if (s.window.failed)
            return false;
    }
    n.classified = true;
    examine(s.window, s.stats);
    return !s.window.stopped;
}

bool conversion_head(const stretch& s, std::int64_t offset)
{
    return std::binary_search(s.conversion_heads.begin(), s.conversion_heads.end(), offset);
}

bool swallows(const stretch& s, std::int64_t offset)
{
    return std::binary_search(s.swallowing.begin(), s.swallowing.end(), offset);
}

// A conversion's link earns its credit unless its data holds whole entries
// that chain on (two long ones, or a kit's head): a length changed to take
// them in is no reason to lose them.
bool credited(const stretch& s, std::int64_t offset)
{
    return conversion_head(s, offset) && !swallows(s, offset);
}

// The cost of taking the node's link of this kind when it was reached so.
cost link_step(const stretch& s, const node& n, arrival reached, link_kind kind)
{
    cost step;
    // A length that whole entries inside it show changed earns no more
    // than a found head's: the chain led to its head, but not past it.
    const bool suspect = reached == arrival::chained && kind != link_kind::kit && swallows(s, n.offset);
    step.structure = link_cost(kind) - take_credit(suspect ? arrival::found : reached, kind);
    const bool sample = n.head.kind == head_kind::long_sample || n.head.kind == head_kind::short_sample ||
                        n.head.kind == head_kind::cut;
    if (sample && kind != link_kind::kit && n.head.printable)
        step.names = -1;
    // The conversion's own link, reached along its chain: another
    // explanation has to beat the whole of it, not only its length.
    if (conversion_head(s, n.offset) && kind != link_kind::kit) {
        step.conversion = -1;
        // Only a long link or the cut last one: empty and short heads are
        // what bytes after damage read as, and the count takes them in.
        const bool strong = kind == link_kind::long_sample || kind == link_kind::cut;
        if (strong && reached != arrival::gap && credited(s, n.offset))
            step.structure -= conversion_credit;
    }
    return step;
}

// How the head at a link's end is reached by that link.
arrival reached_by(arrival from, link_kind kind)
{
    if (kind == link_kind::weak)
        return arrival::weak;
    if (kind == link_kind::kit)
        return arrival::chained;
    return from == arrival::gap ? arrival::found : arrival::chained;
}

void take_links(stretch& s, std::int32_t index)
{
    // Arriving at a new offset adds a node, which moves none.
    const node& n = s.nodes[static_cast<std::size_t>(index)];
    for (int slot = 0; slot < arrivals; ++slot) {
        const state& in = n.in[slot];
        if (in.value.structure >= unreachable)
            continue;
        const auto reached = static_cast<arrival>(slot);
        const auto follow = [&](link_kind kind, std::int64_t end) {
            state out;
            out.value = in.value + link_step(s, n, reached, kind);
            out.back = index;
            out.back_state = static_cast<std::uint8_t>(slot);
            out.via = kind;
            const arrival next = reached_by(reached, kind);
            const bool long_link = kind == link_kind::long_sample;
            out.chain = long_link && (reached == arrival::chained || reached == arrival::found)
                            ? static_cast<std::uint8_t>(std::min(in.chain + 1, 255))
                            : std::uint8_t{0};
            if (end == s.size) {
                out.value.structure -= end_credit(next);
                reach_end(s, out);
            } else {
                arrive(s, end, next, out);
            }
        };
        switch (n.head.kind) {
        case head_kind::long_sample:
            follow(link_kind::long_sample, n.head.end);
            break;
        case head_kind::short_sample:
        case head_kind::empty:
        case head_kind::filler:
            // A weak head found after a gap proves nothing.
            if (reached != arrival::gap)
                follow(link_kind::weak, n.head.end);
            break;
        case head_kind::cut:
            // The last entry, cut by the end of the file: only where a long
            // link led to it, as a conversion's chain does.
            if (reached == arrival::chained || (reached != arrival::gap && credited(s, n.offset))) {
                state out;
                out.value = in.value + link_step(s, n, reached, link_kind::cut);
                out.back = index;
                out.back_state = static_cast<std::uint8_t>(slot);
                out.via = link_kind::cut;
                reach_end(s, out);
            }
            break;
        case head_kind::none:
        case head_kind::partial:
            break;
        }
        if (n.kit_first >= 0) {
            if (n.kit_first < s.size) {
                follow(link_kind::kit, n.kit_first);
            } else {
                state out;
                out.value = in.value + link_step(s, n, reached, link_kind::kit);
                out.value.structure -= end_credit(arrival::weak);
                out.back = index;
                out.back_state = static_cast<std::uint8_t>(slot);
                out.via = link_kind::kit;
                reach_end(s, out);
            }
        }
    }
}

void become_origin(stretch& s, std::int32_t index)
{
    node& n = s.nodes[static_cast<std::size_t>(index)];
    for (int slot = 0; slot < arrivals; ++slot) {
        const auto reached = static_cast<arrival>(slot);
        if (reached == arrival::gap || n.in[slot].value.structure >= unreachable)
            continue;
        cost value = n.in[slot].value;
        value.structure -= drop_credit(reached, n.head.kind, n.kit_first >= 0);
        if (value < n.drop.value) {
            n.drop.value = value;
            n.drop.back = index;
            n.drop.back_state = static_cast<std::uint8_t>(slot);
        }
    }
    if (n.drop.value.structure >= unreachable)
        return;
    cost as_floor = n.drop.value;
    as_floor.damage -= n.offset;
    if (as_floor < s.floor_value) {
        s.floor_value = as_floor;
        s.floor_node = index;
    }
}

// A gap from the best origin to the head at `offset`.
state gap_to(const stretch& s, std::int64_t offset)
{
    state out;
    out.value = s.floor_value + cost{gap_cost, 0, 0, offset};
    out.back = s.floor_node;
    out.back_state = drop_state;
    out.via_gap = true;
    return out;
}

// ---- the search for found heads -------------------------------------------------

// Where the chain from `at` stands once it has passed over empty and short
// heads (a few of them: kits hold empty entries between samples): on a long
// head, a kit's head or the end of the file. Filler (39 zeros, say) is not
// passed over: steps of 39 bytes through a run of zeros land on whatever
// follows it by chance, as steps through noise do.
enum class landing { long_head, kit_head, end, nothing, failed };

constexpr int weak_links_passed = 4;

// An empty head of a length from -255 to 0, or a short one: what kits
// hold for a slot without sound. Noise reads as an empty head half the
// time, but hardly ever with a length so near zero.
bool passed_over(const head_info& head)
{
    constexpr std::int32_t least_empty_length = -255;
    return head.kind == head_kind::short_sample ||
           (head.kind == head_kind::empty && head.length >= least_empty_length);
}

landing land(stretch& s, std::int64_t& at)
{
    for (int weak_link = 0;; ++weak_link) {
        if (at == s.size)
            return landing::end;
        unsigned char bytes[head_bytes];
        std::size_t got = 0;
        examine(s.window, s.stats);
        if (s.window.stopped || !peek_ahead(s.window, at, bytes, head_bytes, got))
            return landing::failed;
        const head_info head = classify_head(bytes, got, at, s.size);
        if (head.kind == head_kind::long_sample)
            return landing::long_head;
        if (head.magic) {
            const bool kit = kit_head_first_entry(s.window, at) >= 0;
            if (s.window.failed)
                return landing::failed;
            if (kit)
                return landing::kit_head;
        }
        if (!passed_over(head) || weak_link >= weak_links_passed)
            return landing::nothing;
        at = head.end;
    }
}

// Whether the head at `end` (a found head's link ends there) can pay for
// the gap before the found head: a long head, a kit's head, or the end of
// the file, maybe after empty and short heads.
bool leads_on(stretch& s, std::int64_t end, bool& failed)
{
    const landing landed = land(s, end);
    failed = landed == landing::failed;
    return landed == landing::long_head || landed == landing::kit_head || landed == landing::end;
}

// Whether a found head at `offset` can be worth a gap. The head's bytes
// are copied first: looking at a kit's head or at where the link ends may
// move the window.
bool found_head(stretch& s, std::int64_t offset, const unsigned char* window_bytes, bool& failed)
{
    examine(s.window, s.stats);
    if (s.window.stopped) {
        failed = true;
        return false;
    }
    unsigned char bytes[head_bytes];
    std::memcpy(bytes, window_bytes, head_bytes);
    if (std::memcmp(bytes, kit_format::magic.data(), kit_format::magic_bytes) == 0) {
        if (kit_head_first_entry(s.window, offset) >= 0)
            return true;
        if (s.window.failed) {
            failed = true;
            return false;
        }
    }
    const std::int32_t length = stored_length(bytes);
    if (length < long_values || length > kit_format::max_sample_length)
        return false;
    const std::int64_t end = offset + static_cast<std::int64_t>(head_bytes) + std::int64_t{2} * length;
    return end <= s.size && leads_on(s, end, failed);
}

// Where, from `at` on in the block, the next head may stand that the search
// must look at: a long head's length has a zero top byte (the limit is
// below 2^24), and a kit's head begins with 'V'. Inside a run of zeros no
// length reaches 32, so the run is passed in one step.
std::size_t next_look(const unsigned char* bytes, std::size_t at, std::size_t heads)
{
    constexpr std::size_t top_byte = head_bytes - 1;
    for (;;) {
        if (at >= heads)
            return heads;
        const auto* zero = static_cast<const unsigned char*>(std::memchr(bytes + at + top_byte, 0, heads - at));
        const auto* vee = static_cast<const unsigned char*>(std::memchr(bytes + at, 'V', heads - at));
        const std::size_t zero_at = zero != nullptr ? static_cast<std::size_t>(zero - bytes) - top_byte : heads;
        const std::size_t vee_at = vee != nullptr ? static_cast<std::size_t>(vee - bytes) : heads;
        if (vee_at <= zero_at)
            return vee_at;
        const unsigned char* head = bytes + zero_at;
        if (head[35] != 0 || head[36] != 0 || head[37] != 0)
            return zero_at;
        // Zeros from zero_at + 35 on: a long head needs a byte that is not
        // zero among its length's first three, so none starts before the
        // run's end less 37.
        std::size_t run_end = zero_at + top_byte;
        while (run_end < heads + top_byte && bytes[run_end] == 0)
            ++run_end;
        at = std::min(std::max(zero_at + 1, run_end - 37), vee_at);
    }
}

// Whether a found head at `offset` may still be looked at: past the
// budget, links alone carry the search on, so that no bytes make it
// examine more than a few candidates for each byte.
bool within_budget(const stretch& s, std::int64_t offset)
{
    return static_cast<double>(s.stats.candidates) <
           s.window.source->candidates_per_byte * static_cast<double>(offset + 1);
}

// The next offset from `scan_at` and before `limit` where a found head can
// stand, or -1; `scan_at` goes on past it.
std::int64_t next_found(stretch& s, std::int64_t limit, bool& failed)
{
    constexpr std::size_t block = 64 * 1024;
    limit = std::min(limit, s.size - static_cast<std::int64_t>(head_bytes) + 1);
    while (s.scan_at < limit) {
        std::size_t got = 0;
        const unsigned char* bytes = window_at(s.window, s.scan_at, block + head_bytes, got);
        if (bytes == nullptr) {
            failed = true;
            return -1;
        }
        const auto heads = static_cast<std::size_t>(std::min<std::int64_t>(
            static_cast<std::int64_t>(got) - static_cast<std::int64_t>(head_bytes) + 1, limit - s.scan_at));
        std::size_t at = next_look(bytes, 0, heads);
        while (at < heads) {
            const std::int64_t offset = s.scan_at + static_cast<std::int64_t>(at);
            if (within_budget(s, offset) && found_head(s, offset, bytes + at, failed)) {
                s.scan_at = offset + 1;
                return offset;
            }
            if (failed)
                return -1;
            bytes = window_at(s.window, s.scan_at, block + head_bytes, got);
            if (bytes == nullptr) {
                failed = true;
                return -1;
            }
            at = next_look(bytes, at + 1, heads);
        }
        s.scan_at += static_cast<std::int64_t>(heads);
    }
    s.scan_at = std::max(s.scan_at, limit);
    return -1;
}

// ---- keeping the nodes few -----------------------------------------------------

void drop_hopeless(stretch& s)
{
    const auto hopeless = [&s](std::int32_t index) {
        node& n = s.nodes[static_cast<std::size_t>(index)];
        if (!dominated(s, best_in(n)))
            return false;
        n.queued = false;
        s.waiting.erase(n.offset);
        return true;
    };
    s.heap.erase(std::remove_if(s.heap.begin(), s.heap.end(), hopeless), s.heap.end());
    std::make_heap(s.heap.begin(), s.heap.end(),
                   [&s](std::int32_t a, std::int32_t b) { return heap_order(s, a, b); });
}

std::vector<path_element> path_to(const stretch& s, state last, std::int64_t last_offset);

// A node and how it was reached: a place one path of the search stands at.
// Paths branch only there, so they form a tree, rooted at the stretch's
// first head (or at the end of the part handed out last).
constexpr std::int32_t no_place = -1;

std::int32_t place_of(std::int32_t node_index, std::uint8_t slot)
{
    return node_index * arrivals + slot;
}

// The place a state came from, or `no_place` at the root.
std::int32_t came_from(const stretch& s, const state& from)
{
    if (from.back < 0)
        return no_place;
    const std::uint8_t slot =
        from.via_gap ? s.nodes[static_cast<std::size_t>(from.back)].drop.back_state : from.back_state;
    return place_of(from.back, slot);
}

const state& state_at(const stretch& s, std::int32_t place)
{
    return s.nodes[static_cast<std::size_t>(place / arrivals)].in[place % arrivals];
}

// Where the paths still open stand: the nodes waiting, the best origin of
// gaps, and the way to the end of the file. Every path the search can
// still take goes on from one of these.
std::vector<std::int32_t> open_places(const stretch& s)
{
    std::vector<std::int32_t> places;
    for (const std::int32_t index : s.heap) {
        const node& n = s.nodes[static_cast<std::size_t>(index)];
        for (int slot = 0; slot < arrivals; ++slot) {
            if (n.in[slot].value.structure < unreachable)
                places.push_back(place_of(index, static_cast<std::uint8_t>(slot)));
        }
    }
    if (s.floor_node >= 0)
        places.push_back(place_of(s.floor_node, s.nodes[static_cast<std::size_t>(s.floor_node)].drop.back_state));
    if (s.end.value.structure < unreachable && came_from(s, s.end) != no_place)
        places.push_back(came_from(s, s.end));
    return places;
}

// The places the open paths run through, and the last one all of them
// share: no candidate can change the path up to there any more.
struct open_tree {
    std::vector<bool> live;             // by place
    std::vector<std::int32_t> settled;  // from the root to the last shared place
};

open_tree trace_open_paths(const stretch& s)
{
    open_tree tree;
    tree.live.assign(s.nodes.size() * arrivals, false);
    const std::vector<std::int32_t> open = open_places(s);
    if (open.empty())
        return tree;
    // The first open path, from its place back to the root, with each
    // place's depth; the others are traced back to where they meet a
    // place traced before, each place once.
    std::vector<std::int32_t> first;
    for (std::int32_t place = open.front(); place != no_place; place = came_from(s, state_at(s, place)))
        first.push_back(place);
    std::reverse(first.begin(), first.end());
    std::vector<std::int32_t> meets(tree.live.size(), -1);  // the depth on `first` a place's path meets it at
    for (std::size_t depth = 0; depth < first.size(); ++depth)
        meets[static_cast<std::size_t>(first[depth])] = static_cast<std::int32_t>(depth);
    auto shared = static_cast<std::int32_t>(first.size()) - 1;
    std::vector<std::int32_t> traced;
    for (const std::int32_t leaf : open) {
        traced.clear();
        std::int32_t place = leaf;
        while (place != no_place && meets[static_cast<std::size_t>(place)] < 0) {
            traced.push_back(place);
            place = came_from(s, state_at(s, place));
        }
        // Every path begins at the root, which lies on the first one.
        const std::int32_t met = place == no_place ? 0 : meets[static_cast<std::size_t>(place)];
        for (const std::int32_t on_the_way : traced)
            meets[static_cast<std::size_t>(on_the_way)] = met;
        shared = std::min(shared, met);
    }
    for (std::size_t place = 0; place < meets.size(); ++place)
        tree.live[place] = meets[place] >= shared;
    tree.settled.assign(first.begin(), first.begin() + shared + 1);
    return tree;
}

// Keeps only what a path still open can come back through, and first
// takes out the part of the path all of them share (`s.settled`), so that
// what the search holds does not grow with the stretch: the place they
// share last becomes the root.
void compact(stretch& s, std::vector<path_element>& settled)
{
    const open_tree tree = trace_open_paths(s);
    if (tree.settled.size() > 1) {
        const std::int32_t root = tree.settled.back();
        node& n = s.nodes[static_cast<std::size_t>(root / arrivals)];
        settled = path_to(s, n.in[root % arrivals], n.offset);
        n.in[root % arrivals].back = -1;
    }
    std::vector<std::int32_t> renumbered(s.nodes.size(), -1);
    std::deque<node> kept;
    for (std::size_t i = 0; i < s.nodes.size(); ++i) {
        bool any_live = false;
        for (int slot = 0; slot < arrivals; ++slot) {
            if (tree.live[i * arrivals + static_cast<std::size_t>(slot)]) {
                any_live = true;
            } else {
                // No open path comes back through here: a node gone
                // through is never taken from again but by its open paths.
                s.nodes[i].in[slot] = state{};
            }
        }
        if (!any_live)
            continue;
        renumbered[i] = static_cast<std::int32_t>(kept.size());
        kept.push_back(s.nodes[i]);
    }
    const auto renumber = [&renumbered](std::int32_t& index) {
        if (index >= 0)
            index = renumbered[static_cast<std::size_t>(index)];
    };
    for (node& n : kept) {
        for (state& in : n.in)
            renumber(in.back);
        renumber(n.drop.back);
    }
    for (std::int32_t& index : s.heap)
        renumber(index);
    for (auto& [offset, index] : s.waiting)
        renumber(index);
    renumber(s.floor_node);
    renumber(s.end.back);
    s.nodes = std::move(kept);
}

// ---- the path ----------------------------------------------------------------------

// The elements from the stretch's first head to `last`, a state of the node
// at `last_offset` (or of the end of the file).
std::vector<path_element> path_to(const stretch& s, state last, std::int64_t last_offset)
{
    std::vector<path_element> path;
    std::int64_t to = last_offset;
    while (last.back >= 0) {
        const node& from = s.nodes[static_cast<std::size_t>(last.back)];
        path_element element;
        element.gap = last.via_gap;
        element.from = from.offset;
        element.to = to;
        element.kind = last.via;
        element.head = from.head;
        path.push_back(element);
        // A gap starts at the node's drop state, which one of its arrivals
        // gave at no step.
        last = last.via_gap ? from.in[from.drop.back_state] : from.in[last.back_state];
        to = from.offset;
    }
    std::reverse(path.begin(), path.end());
    return path;
}

enum class chain_out { stays, leaves, failed };

// How far after a link's end damage right after it is looked for: a sector.
constexpr std::int64_t near_bytes = 512;  // whether whole entries inside a link chain

// Whether the chain of long links from a found head inside a link's data
// goes on past the link's end to a long head or a kit's head: sound
// that holds names holds heads that chain among themselves, but not out of
// the sample onto the entries after it.
// Where the long link from the head at `at` ends, or -1 when no long head
// stands there; -2 after a read error.
std::int64_t long_link_end(stretch& s, std::int64_t at)
{
    unsigned char bytes[head_bytes];
    std::size_t got = 0;
    examine(s.window, s.stats);
    if (s.window.stopped || !peek_ahead(s.window, at, bytes, head_bytes, got))
        return -2;
    const head_info head = classify_head(bytes, got, at, s.size);
    return head.kind == head_kind::long_sample ? head.end : -1;
}

chain_out chain_leaves(stretch& s, std::int64_t found, std::int64_t end, bool length_sign)
{
    // Entries of 32 values or more that chain: the found one, the long head
    // it lands on, whole inside the data too (a head that straddles the
    // link's end is what a head shifted by damage shows), and a third long
    // head after that one (sound that holds names holds pairs of heads that
    // point at each other now and then, chains of three hardly ever).
    const std::int64_t first_end = long_link_end(s, found);
    if (first_end < 0)
        return first_end == -2 ? chain_out::failed : chain_out::stays;
    const bool inside = first_end + static_cast<std::int64_t>(head_bytes) <= end;
    if (!inside && first_end < end)
        return chain_out::stays;
    // Landing at the link's end or a sector after it, on the head a
    // conversion's chain meets after damage right after the link: sound
    // that points there says nothing against the link, unless the length
    // the found head gives the link shows strongly how a byte of it changed.
    if (first_end >= end && first_end <= end + near_bytes && !length_sign)
        return chain_out::stays;
    const std::int64_t second_end = first_end < s.size ? long_link_end(s, first_end) : -1;
    if (second_end < 0)
        return second_end == -2 ? chain_out::failed : chain_out::stays;
    if (second_end == s.size)
        return chain_out::leaves;
    const std::int64_t third_end = long_link_end(s, second_end);
    if (third_end < 0)
        return third_end == -2 ? chain_out::failed : chain_out::stays;
    return chain_out::leaves;
}

// Whether the chain goes on from where a long link ends: onto a long head
// (maybe after empty and short ones) whose own link lands on an entry, onto
// a kit's head, or to the end of the file.
chain_out settles_after(stretch& s, std::int64_t end)
{
    std::int64_t at = end;
    switch (land(s, at)) {
    case landing::failed:
        return chain_out::failed;
    case landing::end:
    case landing::kit_head:
        return chain_out::leaves;
    case landing::nothing:
        return chain_out::stays;
    case landing::long_head:
        break;
    }
    std::int64_t next = long_link_end(s, at);
    if (next == -2)
        return chain_out::failed;
    const landing landed = land(s, next);
    if (landed == landing::failed)
        return chain_out::failed;
    return landed == landing::nothing ? chain_out::stays : chain_out::leaves;
}

// Whether the chain from a found head inside a link whose own chain breaks
// where it ends leads out of it: to the end of the file exactly (no noise
// holds a length that lands there), or past the link's end onto a long head
// whose own link lands on an entry, or onto a kit's head. Then the length,
// not the entries, is what damage changed. A head of the chain that straddles the link's end is what a head
// shifted by damage right after the link shows: the link stands.
// Whether the found head's own link ends exactly at the end of the file,
// maybe after empty and short heads.
chain_out ends_at_file_end(stretch& s, std::int64_t found)
{
    std::int64_t at = long_link_end(s, found);
    if (at == -2)
        return chain_out::failed;
    if (at < 0)
        return chain_out::stays;
    const landing landed = land(s, at);
    if (landed == landing::failed)
        return chain_out::failed;
    return landed == landing::end ? chain_out::leaves : chain_out::stays;
}

// Whether the length a found head gives the link (its data ending where
// the found head stands) differs from the stored one in one byte: a byte of
// the length changed, as old disks change them.
bool one_byte_apart(std::int64_t data_offset, std::int32_t stored, std::int64_t found)
{
    const std::int64_t bytes = found - data_offset;
    if (bytes < 0 || bytes % 2 != 0)
        return false;
    const auto given = static_cast<std::uint32_t>(bytes / 2);
    const std::uint32_t apart = given ^ static_cast<std::uint32_t>(stored);
    int bytes_apart = 0;
    for (int shift = 0; shift < 32; shift += 8)
        bytes_apart += ((apart >> shift) & 0xFFu) != 0 ? 1 : 0;
    return bytes_apart == 1;
}

// Whether a head at `at` over a link's end at `end` reads as the next head
// shifted by bytes removed from its start: only while its length stands
// wholly at or after the end. Where the end falls inside its length, the
// length holds bytes of the sample before, and lands on an entry by chance
// alone; the head is whole, and the link's length is what changed.
bool shifted_over(std::int64_t at, std::int64_t end)
{
    constexpr auto length_at = static_cast<std::int64_t>(kit_format::name_bytes + kit_format::gap_bytes);
    return at < end && end <= at + length_at;
}

// Whether the bytes of a head's name before a link's end read as a name's
// start, not as a sample's last bytes: letters, digits and blanks of ASCII
// from the first byte on (a blank not first), then NULs alone up to the
// end or the name's. A length raised by a few values ends inside the next
// head's name, and reads as bytes removed from that head's start but for
// these bytes: there they are sound, which holds such text only by chance
// (about one in seven for two bytes, one in fifty for four).
bool name_before(stretch& s, std::int64_t at, std::int64_t end, bool& failed)
{
    unsigned char bytes[kit_format::name_bytes];
    std::size_t got = 0;
    const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(end - at, kit_format::name_bytes));
    if (!peek_ahead(s.window, at, bytes, wanted, got) || got < wanted) {
        failed = true;
        return false;
    }
    const auto text = [](unsigned char byte) { return byte >= 0x20 && byte < 0x7F; };
    if (wanted == 0 || !text(bytes[0]) || bytes[0] == ' ')
        return false;
    std::size_t i = 0;
    while (i < wanted && text(bytes[i]))
        ++i;
    for (; i < wanted; ++i) {
        if (bytes[i] != 0)
            return false;
    }
    return true;
}

// Whether a head at `at` over a link's end stands whole there: its length
// is not after the end, or its name's start is before it.
bool whole_over(stretch& s, std::int64_t at, std::int64_t end, bool& failed)
{
    return at < end && (!shifted_over(at, end) || name_before(s, at, end, failed));
}

// How the length a found head gives a link shows a byte of the stored one
// changed: not at all; by the found head itself (any head at an even offset
// in the last 510 bytes shows so for the lowest byte); or strongly, by
// empty entries that chain onto the found head from where the data would
// end (kits hold empty entries between samples, and a raised length
// swallows them as it does the next sample's head), or by the found head
// standing where the data begins (an empty entry given a length).
enum class length_sign { none, weak, strong };

length_sign sign_of_length(stretch& s, std::int64_t data_offset, std::int32_t stored, std::int64_t found)
{
    constexpr auto empty_bytes = static_cast<std::int64_t>(head_bytes);
    if (found == data_offset)
        return one_byte_apart(data_offset, stored, found) ? length_sign::strong : length_sign::none;
    std::int64_t at = found;
    for (int empty = 0;; ++empty) {
        if (one_byte_apart(data_offset, stored, at))
            return empty == 0 ? length_sign::weak : length_sign::strong;
        at -= empty_bytes;
        if (empty >= weak_links_passed || at < data_offset)
            return length_sign::none;
        unsigned char bytes[head_bytes];
        std::size_t got = 0;
        if (!peek_ahead(s.window, at, bytes, head_bytes, got) || got < head_bytes)
            return length_sign::none;
        const head_info head = classify_head(bytes, got, at, s.size);
        if (head.kind != head_kind::empty || !passed_over(head))
            return length_sign::none;
    }
}

chain_out leads_out(stretch& s, std::int64_t found, std::int64_t end)
{
    constexpr int links_followed = 12;
    int weak_links = 0;
    std::int64_t at = found;
    for (int link = 0; link < links_followed; ++link) {
        if (at == s.size)
            return chain_out::leaves;
        bool failed = false;
        if (shifted_over(at, end) && !whole_over(s, at, end, failed))
            return failed ? chain_out::failed : chain_out::stays;
        unsigned char bytes[head_bytes];
        std::size_t got = 0;
        examine(s.window, s.stats);
        if (s.window.stopped || !peek_ahead(s.window, at, bytes, head_bytes, got))
            return chain_out::failed;
        const head_info head = classify_head(bytes, got, at, s.size);
        if (head.magic) {
            const bool kit = kit_head_first_entry(s.window, at) >= 0;
            if (s.window.failed)
                return chain_out::failed;
            if (kit)
                return chain_out::leaves;
        }
        if (head.kind == head_kind::long_sample) {
            // Past the link's end, the long head's own link must land on an
            // entry too: quiet sound holds pairs of long heads that point at
            // each other now and then.
            if (at >= end) {
                std::int64_t next = head.end;
                const landing landed = land(s, next);
                if (landed == landing::failed)
                    return chain_out::failed;
                return landed == landing::nothing ? chain_out::stays : chain_out::leaves;
            }
        } else if (!passed_over(head) || at == found || ++weak_links > weak_links_passed) {
            return chain_out::stays;
        }
        at = head.end;
    }
    return chain_out::stays;
}

// Whether a found head stands near where a link ends: over its end (bytes
// removed from the next head) or up to a sector after it (bytes inserted
// before the next head, or into it). Then damage right after the link
// explains the break, not a changed length: the link stands as its chain
// did. (Sound holds heads that chain among themselves now and then; one of
// them landing on the shifted head would otherwise take the link's place.)
// A found head over the end whose length the end falls inside is no
// shifted one: it stands whole, and what follows it is its chain's, so it
// leaves the break to be judged.
chain_out head_near(stretch& s, std::int64_t end)
{
    s.scan_at = std::max<std::int64_t>(0, end - static_cast<std::int64_t>(head_bytes) + 1);
    bool failed = false;
    const std::int64_t found = next_found(s, end + near_bytes + 1, failed);
    if (failed)
        return chain_out::failed;
    if (found >= 0 && whole_over(s, found, end, failed))
        return chain_out::stays;
    if (failed)
        return chain_out::failed;
    return found >= 0 ? chain_out::leaves : chain_out::stays;
}

// Whether the long head at `at` has a link that lands on an entry: a long
// head, a kit's head or the end of the file, maybe after empty and short
// heads.
bool lands_on_entry(stretch& s, std::int64_t at)
{
    std::int64_t next = long_link_end(s, at);
    if (next < 0)
        return false;
    const landing landed = land(s, next);
    return landed == landing::long_head || landed == landing::kit_head || landed == landing::end;
}

// Whether a found head inside a length that runs past the end of the file
// shows more than ending where the file does: another kit's head, or two
// entries of 32 values or more in a row (maybe empty and short ones
// between), the second landing on an entry too. Quiet sound holds many heads of a few lengths, and now and then
// one of them ends exactly where a cut does; the conversion's own cut last
// sample is never dropped for it, unless the head stands inside the cut
// one's head.
chain_out shows_more(stretch& s, std::int64_t found, bool in_head)
{
    const std::int64_t first_end = long_link_end(s, found);
    if (first_end == -2)
        return chain_out::failed;
    if (first_end < 0)
        return chain_out::leaves;  // another kit's head
    std::int64_t at = first_end;
    switch (land(s, at)) {
    case landing::failed:
        return chain_out::failed;
    case landing::kit_head:
        return chain_out::leaves;
    case landing::long_head:
        // The second long entry's own link lands on an entry too: quiet
        // sound holds pairs of long heads that point at each other.
        // (A read error here shows in the window, and ends the stretch.)
        return lands_on_entry(s, at) ? chain_out::leaves : chain_out::stays;
    case landing::end:
        // A head inside the cut one's head, ending exactly where the file
        // does: bytes inserted into the head shifted its length.
        return in_head ? chain_out::leaves : chain_out::stays;
    case landing::nothing:
        break;
    }
    return chain_out::stays;
}

// The conversion heads whose link holds, inside it, a found head whose chain
// leads out of it onto another entry or to the end of the file: a length
// changed to take entries in is no reason to lose them. Where the link's own
// chain breaks at its end (or it runs past the end of the file), a found
// head inside the link's head counts too: bytes inserted into a head shift
// the head a conversion reads off the one that stands.
bool find_swallowing(stretch& s)
{
    const std::int64_t scan_before = s.scan_at;
    bool failed = false;
    for (const std::int64_t offset : s.conversion_heads) {
        unsigned char bytes[head_bytes];
        std::size_t got = 0;
        if (!peek_bytes(s.window, offset, bytes, head_bytes, got))
            return false;
        const head_info head = classify_head(bytes, got, offset, s.size);
        if (head.kind != head_kind::long_sample && head.kind != head_kind::cut)
            continue;
        const std::int64_t end = std::min(head.end, s.size);
        chain_out after = chain_out::stays;
        if (head.kind == head_kind::long_sample) {
            after = settles_after(s, head.end);
            if (after == chain_out::stays)
                after = head_near(s, head.end);
            if (after == chain_out::failed)
                return false;
        }
        const bool breaks = after == chain_out::stays;
        s.scan_at = offset + (breaks ? 1 : static_cast<std::int64_t>(head_bytes));
        for (;;) {
            // Heads wholly inside; where the chain breaks, those over the
            // end too, which the chain from them judges.
            const std::int64_t limit = breaks ? end : end - static_cast<std::int64_t>(head_bytes) + 1;
            const std::int64_t found = next_found(s, limit, failed);
            if (failed)
                return false;
            if (found < 0)
                break;
            const bool in_head = found < offset + static_cast<std::int64_t>(head_bytes);
            const std::int64_t data_offset = offset + static_cast<std::int64_t>(head_bytes);
            chain_out out = head.kind == head_kind::cut ? shows_more(s, found, in_head)
                            : breaks                    ? leads_out(s, found, end)
                                                        : chain_leaves(s, found, end,
                                                                       sign_of_length(s, data_offset, head.length, found) ==
                                                                           length_sign::strong);
            // Quiet sound holds many heads of a few lengths, and now and
            // then one lands on an entry after the damage: past the link's
            // end the chain counts only with a sign of how the length
            // went wrong (a head inside its head, one byte of it changed).
            if (breaks && head.kind == head_kind::long_sample && out == chain_out::leaves && !in_head &&
                sign_of_length(s, data_offset, head.length, found) == length_sign::none) {
                out = ends_at_file_end(s, found);
            }
            if (out == chain_out::failed)
                return false;
            if (out == chain_out::leaves) {
                s.swallowing.push_back(offset);
                break;
            }
        }
    }
    s.scan_at = scan_before;
    return true;
}

// A read error, or a stop asked for, ended the search.
stretch_result ended_early(const byte_window& window)
{
    stretch_result result;
    result.stopped = window.stopped;
    result.failed = !window.stopped;
    return result;
}

}  // namespace

// The search of one stretch, kept from one part of its path to the next.
struct stretch_search {
    stretch s;
};

void stretch_search_deleter::operator()(stretch_search* search) const
{
    delete search;
}

stretch_search_ptr begin_stretch(byte_window& window, const stretch_start& start,
                                 std::vector<std::int64_t> conversion_heads, explain_stats& stats)
{
    stretch_search_ptr search(new stretch_search{{window, stats, std::move(conversion_heads)}});
    search->s.start = start;
    return search;
}

namespace {

// Looks for the swallowing links and puts the stretch's first head down;
// false after a read error or a stop.
bool begin_search(stretch& s, stretch_result& result)
{
    s.begun = true;
    s.size = s.window.source->size_bytes;
    s.scan_at = s.start.offset + 1;
    if (!find_swallowing(s))
        return false;
    if (s.start.offset >= s.size) {
        result.to_end = true;
        return true;
    }
    const std::int32_t first = node_at(s, s.start.offset);
    node& n = s.nodes[static_cast<std::size_t>(first)];
    n.in[static_cast<int>(s.start.reached)].value = cost{};
    n.queued = true;
    queue_node(s, first);
    return true;
}

}  // namespace

stretch_result go_on_stretch(stretch_search& search)
{
    stretch& s = search.s;
    byte_window& window = s.window;
    stretch_result result;
    if (!s.begun) {
        if (!begin_search(s, result))
            return ended_early(window);
        if (result.to_end)
            return result;
    }
    bool failed = false;
    for (;;) {
        if (!s.resumed) {
            if (++s.steps % hopeless_check_every == 0)
                drop_hopeless(s);
            if (s.nodes.size() > s.nodes_allowed) {
                compact(s, result.path);
                s.nodes_allowed = std::max(s.nodes_allowed, 2 * s.nodes.size());
                // The part all open paths share goes out now; the search
                // goes on from this very step when asked for more.
                if (!result.path.empty()) {
                    s.resumed = true;
                    result.settled_part = true;
                    return result;
                }
            }
        }
        s.resumed = false;
        const std::int64_t next_node = s.heap.empty() ? s.size : s.nodes[static_cast<std::size_t>(s.heap.front())].offset;
        // Found heads come first, where they stand before the next node.
        const std::int64_t found = s.floor_node >= 0 ? next_found(s, next_node + 1, failed) : -1;
        if (failed || window.failed)
            return ended_early(window);
        if (found >= 0) {
            arrive(s, found, arrival::gap, gap_to(s, found));
            continue;
        }
        if (s.heap.empty())
            break;
        const std::int32_t index = pop_node(s);
        node& n = s.nodes[static_cast<std::size_t>(index)];
        n.queued = false;
        s.waiting.erase(n.offset);
        const cost best = best_in(n);
        if (dominated(s, best))
            continue;
        // One chain left, settled: the walk goes on from its head.
        const state& chained = n.in[static_cast<int>(arrival::chained)];
        if (chained.chain >= settling_links && !(best < chained.value)) {
            drop_hopeless(s);
            const bool end_in_reach = s.end.value.structure < unreachable &&
                                      s.end.value.structure - chained.value.structure < prune_margin;
            if (s.heap.empty() && !end_in_reach) {
                result.path = path_to(s, chained, n.offset);
                result.next = {n.offset, arrival::chained};
                return result;
            }
        }
        if (!classify(s, n))
            return ended_early(window);
        become_origin(s, index);
        take_links(s, index);
    }
    // The end of the file: reached by a link, or by trailing bytes from
    // the best origin.
    if (s.floor_node >= 0) {
        state trailing = gap_to(s, s.size);
        if (trailing.value < s.end.value)
            s.end = trailing;
    }
    result.path = path_to(s, s.end, s.size);
    result.to_end = true;
    return result;
}

}  // namespace zeverive::model
