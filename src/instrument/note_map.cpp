// Which instrument of a kit each note plays: the rule that a General MIDI
// drum part never plays a sample that is not meant for it.
#include "instrument/instrument.h"
#include "instrument/layer_words.h"
#include "instrument/note_table.h"
#include "instrument/shared.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

namespace zeverive {

namespace {

constexpr std::uint8_t first_general_midi_note = 35;
constexpr std::uint8_t last_general_midi_note = 81;

constexpr std::array<std::string_view, 47> general_midi_names = {
    "Acoustic Bass Drum", "Bass Drum 1", "Side Stick", "Acoustic Snare", "Hand Clap",
    "Electric Snare", "Low Floor Tom", "Closed Hi-Hat", "High Floor Tom", "Pedal Hi-Hat",
    "Low Tom", "Open Hi-Hat", "Low-Mid Tom", "Hi-Mid Tom", "Crash Cymbal 1",
    "High Tom", "Ride Cymbal 1", "Chinese Cymbal", "Ride Bell", "Tambourine",
    "Splash Cymbal", "Cowbell", "Crash Cymbal 2", "Vibraslap", "Ride Cymbal 2",
    "Hi Bongo", "Low Bongo", "Mute Hi Conga", "Open Hi Conga", "Low Conga",
    "High Timbale", "Low Timbale", "High Agogo", "Low Agogo", "Cabasa",
    "Maracas", "Short Whistle", "Long Whistle", "Short Guiro", "Long Guiro",
    "Claves", "Hi Wood Block", "Low Wood Block", "Mute Cuica", "Open Cuica",
    "Mute Triangle", "Open Triangle"};

// The sounds General MIDI 2 adds on either side of the map.
constexpr std::uint8_t first_below = 27;
constexpr std::array<std::string_view, 8> general_midi_2_below = {
    "High Q", "Slap", "Scratch Push", "Scratch Pull", "Sticks", "Square Click", "Metronome Click",
    "Metronome Bell"};
constexpr std::uint8_t first_above = 82;
constexpr std::array<std::string_view, 6> general_midi_2_above = {
    "Shaker", "Jingle Bell", "Bell Tree", "Castanets", "Mute Surdo", "Open Surdo"};

bool is_general_midi_2_note(unsigned note)
{
    return (note >= first_below && note < first_below + general_midi_2_below.size()) ||
           (note >= first_above && note < first_above + general_midi_2_above.size());
}

using taken_notes = std::array<bool, 128>;

// The notes meant for the same parts as `note`, nearest first (by place in
// the kind, the lower of two as near), `note` itself first.
std::vector<std::uint8_t> kind_notes_nearest(std::uint8_t note)
{
    for (const note_kind& kind : note_kinds()) {
        const auto end = std::find(kind.notes.begin(), kind.notes.end(), std::uint8_t{0});
        const auto at = std::find(kind.notes.begin(), end, note);
        if (at == end)
            continue;
        std::vector<std::uint8_t> order(kind.notes.begin(), end);
        const auto place = [&](std::uint8_t n) {
            return std::abs(static_cast<int>(std::find(kind.notes.begin(), end, n) - at));
        };
        std::stable_sort(order.begin(), order.end(),
                         [&](std::uint8_t a, std::uint8_t b) { return place(a) < place(b); });
        return order;
    }
    return {note};
}

// The notes no General MIDI part plays, neither of General MIDI nor of its
// second version, in the order they are given; then the second version's
// own notes that the kit leaves free, so that a kit of many names keeps as
// many notes as it ever had.
std::vector<std::uint8_t> off_map_order(const taken_notes& used)
{
    std::vector<std::uint8_t> order;
    for (unsigned note = first_above + general_midi_2_above.size(); note < 128; ++note)
        order.push_back(static_cast<std::uint8_t>(note));
    for (unsigned note = first_below; note-- > 0;)
        order.push_back(static_cast<std::uint8_t>(note));
    for (unsigned note = 0; note < 128; ++note) {
        if (is_general_midi_2_note(note) && !used[note])
            order.push_back(static_cast<std::uint8_t>(note));
    }
    return order;
}

// The pads of a controller start at 36: a kit of no drum names keeps them.
std::vector<std::uint8_t> pad_order()
{
    std::vector<std::uint8_t> order;
    for (unsigned note = 36; note < 128; ++note)
        order.push_back(static_cast<std::uint8_t>(note));
    for (unsigned note = 36; note-- > 0;)
        order.push_back(static_cast<std::uint8_t>(note));
    return order;
}

bool take_first_free(const std::vector<std::uint8_t>& order, taken_notes& taken, note_assignment& assignment,
                     note_source source)
{
    for (const std::uint8_t note : order) {
        if (!taken[note]) {
            taken[note] = true;
            assignment = {source, note};
            return true;
        }
    }
    return false;
}

// Each first asker of a note gets it; the others wait, in kit order.
void give_asked_notes(const std::vector<std::optional<std::uint8_t>>& asked, note_source source,
                      taken_notes& taken, std::vector<note_assignment>& notes, std::vector<bool>& waiting)
{
    for (std::size_t i = 0; i < asked.size(); ++i) {
        if (!asked[i] || notes[i].source != note_source::unmapped || waiting[i])
            continue;
        if (!taken[*asked[i]]) {
            taken[*asked[i]] = true;
            notes[i] = {source, *asked[i]};
        } else {
            waiting[i] = true;
        }
    }
}

// What is left takes notes off the map; a General MIDI 2 note is off it
// only while no instrument has it or fills it.
void give_off_map_notes(const std::vector<bool>& wanted, taken_notes& taken, std::vector<note_assignment>& notes)
{
    taken_notes used = taken;
    for (const std::vector<std::uint8_t>& fills : fill_notes(notes)) {
        for (const std::uint8_t note : fills)
            used[note] = true;
    }
    const std::vector<std::uint8_t> off_map = off_map_order(used);
    for (std::size_t i = 0; i < wanted.size(); ++i) {
        if (!wanted[i])
            continue;
        if (!take_first_free(off_map, taken, notes[i], note_source::off_map))
            notes[i].source = note_source::no_note_left;
    }
}

}  // namespace

bool is_mapped(const note_assignment& assignment)
{
    return assignment.source != note_source::unmapped && assignment.source != note_source::no_note_left;
}

bool meant_for_its_note(const note_assignment& assignment)
{
    return assignment.source == note_source::chosen || assignment.source == note_source::named ||
           assignment.source == note_source::second;
}

std::vector<std::uint8_t> played_notes(const kit_instrument& instrument)
{
    if (!is_mapped(instrument.note))
        return {};
    std::vector<std::uint8_t> notes(instrument.fills.size() + 1, instrument.note.note);
    std::copy(instrument.fills.begin(), instrument.fills.end(), notes.begin() + 1);
    return notes;
}

std::string_view general_midi_name(std::uint8_t note, bool general_midi_2)
{
    if (note >= first_general_midi_note && note <= last_general_midi_note)
        return general_midi_names[note - first_general_midi_note];
    if (!general_midi_2 || !is_general_midi_2_note(note))
        return {};
    return note < first_general_midi_note ? general_midi_2_below[note - first_below]
                                          : general_midi_2_above[note - first_above];
}

std::string note_text(const note_assignment& assignment)
{
    if (!is_mapped(assignment))
        return "-";
    std::string text = std::to_string(assignment.note);
    // A General MIDI 2 name only for a sound meant for it: a sample that
    // took the note as a free one is no shaker.
    const std::string_view name = general_midi_name(assignment.note, meant_for_its_note(assignment));
    if (!name.empty())
        text += " " + std::string(name);
    return text;
}

note_request table_request(std::string_view stored_name)
{
    const name_sense sense = read_layer_words(stored_name).sense;
    note_request request;
    if (!sense.matched)
        return request;
    switch (sense.outcome) {
    case rule_outcome::note:
        request.named = sense.note;
        break;
    case rule_outcome::drum_off_map:
        request.drum_off_map = true;
        break;
    case rule_outcome::overhead:
        request.overhead = true;
        break;
    case rule_outcome::no_drum:
        break;
    }
    return request;
}

std::optional<std::uint8_t> named_note(std::string_view stored_name)
{
    return table_request(stored_name).named;
}

std::vector<std::vector<std::uint8_t>> fill_notes(const std::vector<note_assignment>& notes)
{
    std::vector<std::vector<std::uint8_t>> fills(notes.size());
    taken_notes held{};
    for (const note_assignment& note : notes) {
        if (is_mapped(note))
            held[note.note] = true;
    }
    for (const note_kind& kind : note_kinds()) {
        if (!kind.fills)
            continue;
        const auto end = std::find(kind.notes.begin(), kind.notes.end(), std::uint8_t{0});
        for (auto free = kind.notes.begin(); free != end; ++free) {
            if (held[*free])
                continue;
            std::size_t nearest = notes.size();
            int distance = 128;
            for (std::size_t i = 0; i < notes.size(); ++i) {
                if (!meant_for_its_note(notes[i]) || std::find(kind.notes.begin(), end, notes[i].note) == end)
                    continue;
                const int d = std::abs(static_cast<int>(notes[i].note) - static_cast<int>(*free));
                if (d < distance || (d == distance && notes[i].note < notes[nearest].note)) {
                    nearest = i;
                    distance = d;
                }
            }
            if (nearest < notes.size())
                fills[nearest].push_back(*free);
        }
    }
    for (std::vector<std::uint8_t>& own : fills)
        std::sort(own.begin(), own.end());
    return fills;
}

std::vector<note_assignment> assign_notes(const std::vector<note_request>& requests)
{
    const std::size_t mapped = std::min(requests.size(), max_mapped_instruments);
    std::vector<note_assignment> notes(requests.size());
    std::vector<std::optional<std::uint8_t>> chosen(mapped);
    std::vector<std::optional<std::uint8_t>> named(mapped);
    std::vector<bool> overhead(mapped, false);
    bool any_asked = false;
    for (std::size_t i = 0; i < mapped; ++i) {
        chosen[i] = requests[i].chosen;
        named[i] = requests[i].chosen ? std::nullopt : requests[i].named;
        overhead[i] = !requests[i].chosen && requests[i].overhead;
        any_asked = any_asked || chosen[i] || named[i] || (!chosen[i] && requests[i].drum_off_map);
    }
    taken_notes taken{};
    if (!any_asked) {
        // Overheads take no pad: a pad is a drum's note to a player.
        const std::vector<std::uint8_t> pads = pad_order();
        for (std::size_t i = 0; i < mapped; ++i) {
            if (!overhead[i])
                take_first_free(pads, taken, notes[i], note_source::pad);
        }
        give_off_map_notes(overhead, taken, notes);
        return notes;
    }
    std::vector<bool> waiting(mapped, false);
    give_asked_notes(chosen, note_source::chosen, taken, notes, waiting);
    give_asked_notes(named, note_source::named, taken, notes, waiting);
    // A user's line names one note; only a drum of a kind has others.
    for (std::size_t i = 0; i < mapped; ++i) {
        if (waiting[i] && named[i] &&
            take_first_free(kind_notes_nearest(*named[i]), taken, notes[i], note_source::second))
            waiting[i] = false;
    }
    std::vector<bool> left(mapped, false);
    for (std::size_t i = 0; i < mapped; ++i)
        left[i] = notes[i].source == note_source::unmapped;
    give_off_map_notes(left, taken, notes);
    return notes;
}

std::vector<note_assignment> assign_notes(const std::vector<std::string>& stored_names)
{
    std::vector<note_request> requests;
    requests.reserve(stored_names.size());
    for (const std::string& name : stored_names)
        requests.push_back(table_request(name));
    return assign_notes(requests);
}

velocity_range layer_velocities(std::size_t layer, std::size_t layers)
{
    // Shares of 128 values, the first starting at 0 and the last ending at 127.
    const std::size_t low = layer * 128 / layers;
    const std::size_t high = (layer + 1) * 128 / layers - 1;
    return {static_cast<std::uint8_t>(low), static_cast<std::uint8_t>(high)};
}

}  // namespace zeverive
