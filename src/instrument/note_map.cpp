// Which sample of a kit each note plays: the rule that a General MIDI drum
// part never plays a sample that is not meant for it.
#include "instrument/instrument.h"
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

// The notes no General MIDI part plays, in the order they are given.
std::vector<std::uint8_t> off_map_order()
{
    std::vector<std::uint8_t> order;
    for (unsigned note = last_general_midi_note + 1; note < 128; ++note)
        order.push_back(static_cast<std::uint8_t>(note));
    for (unsigned note = first_general_midi_note; note-- > 0;)
        order.push_back(static_cast<std::uint8_t>(note));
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

}  // namespace

bool is_hihat(const note_assignment& assignment)
{
    const std::uint8_t note = assignment.note;
    const bool hat_note = note == 42 || note == 44 || note == 46 || note == semi_open_hat_note;
    return (assignment.source == note_source::named || assignment.source == note_source::chosen) && hat_note;
}

bool is_mapped(const note_assignment& assignment)
{
    return assignment.source != note_source::unmapped && assignment.source != note_source::no_note_left;
}

std::string_view general_midi_name(std::uint8_t note)
{
    if (note < first_general_midi_note || note > last_general_midi_note)
        return {};
    return general_midi_names[note - first_general_midi_note];
}

std::string note_text(const note_assignment& assignment)
{
    if (!is_mapped(assignment))
        return "-";
    std::string text = std::to_string(assignment.note);
    const std::string_view name = general_midi_name(assignment.note);
    if (!name.empty())
        text += " " + std::string(name);
    return text;
}

std::vector<note_assignment> assign_notes(const std::vector<note_request>& requests)
{
    const std::size_t mapped = std::min(requests.size(), max_mapped_samples);
    std::vector<note_assignment> notes(requests.size());
    std::vector<std::optional<std::uint8_t>> chosen(mapped);
    std::vector<std::optional<std::uint8_t>> named(mapped);
    bool any_asked = false;
    for (std::size_t i = 0; i < mapped; ++i) {
        chosen[i] = requests[i].chosen;
        named[i] = requests[i].chosen ? std::nullopt : requests[i].named;
        any_asked = any_asked || chosen[i] || named[i];
    }
    taken_notes taken{};
    if (!any_asked) {
        const std::vector<std::uint8_t> pads = pad_order();
        for (std::size_t i = 0; i < mapped; ++i)
            take_first_free(pads, taken, notes[i], note_source::pad);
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
    const std::vector<std::uint8_t> off_map = off_map_order();
    for (std::size_t i = 0; i < mapped; ++i) {
        if (notes[i].source != note_source::unmapped)
            continue;
        if (!take_first_free(off_map, taken, notes[i], note_source::off_map))
            notes[i].source = note_source::no_note_left;
    }
    return notes;
}

std::vector<note_assignment> assign_notes(const std::vector<std::string>& stored_names)
{
    std::vector<note_request> requests;
    requests.reserve(stored_names.size());
    for (const std::string& name : stored_names)
        requests.push_back({std::nullopt, named_note(name)});
    return assign_notes(requests);
}

std::vector<note_assignment> kit_notes(const instrument_kit& kit, const note_map& map)
{
    std::vector<note_request> requests;
    requests.reserve(kit.samples.size());
    for (const instrument_sample& sample : kit.samples)
        requests.push_back({chosen_note(map, wav_stem(sample.file_name)), named_note(sample.stored_name)});
    return assign_notes(requests);
}

}  // namespace zeverive
