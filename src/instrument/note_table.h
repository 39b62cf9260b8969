// The note map's tables, shared by the reading of names and the man page
// printed from them; not part of the interface.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace zeverive {

// What a word of a sample's name stands for.
enum class word {
    none,
    kick, snare, rim, clap, hat, cowbell, ride, bell, china, splash, crash, cymbal, tom,
    tambourine, vibraslap, bongo, conga, timbale, agogo, cabasa, maracas, shaker, whistle, guiro,
    clave, woodblock, cuica, triangle, high_q, slap, scratch, sticks, square_click, metronome,
    jingle, bell_tree, castanets, surdo, cajon,
    // A bass drum, unless the name tells of a bass sound (bass_sound).
    bass,
    // Words that only tell one drum of a kind from another.
    open, closed, half, pedal, floor, high, mid, low, mute, long_sound, push, pull,
    // A bass that is a tone, not a drum: "Sub Bass", "Bass Synth", "Bass C2".
    bass_sound,
    // A microphone that hears the whole kit: no drum of its own.
    overhead,
    // Left or right, of an overhead pair ("OH L").
    side,
    filler,  // carries no meaning, but lets words written together be split
    count,
};

// Whether the word names an instrument rather than telling one apart.
constexpr bool is_drum_word(word w)
{
    return w >= word::kick && w <= word::bass;
}

std::string_view word_label(word w);

struct spelling {
    std::string_view text;  // lower case, letters only, accents taken off
    word first;
    word second = word::none;
};

// What a line of the map gives the names it matches.
enum class rule_outcome {
    note,          // the note of the line
    drum_off_map,  // a drum that no General MIDI part plays: a note off the map
    no_drum,       // not a drum after all (a bass that is a tone)
    overhead,      // a microphone of the whole kit: a note off the map, in any layout
};

// One line of the map; the first line whose words all occur in a name wins.
struct note_rule {
    std::uint8_t note;  // for rule_outcome::note
    std::array<word, 3> words;
    unsigned index = 0;  // when not 0, the name's index (a number 1 to 9) must be this
    rule_outcome outcome = rule_outcome::note;
};

std::span<const spelling> spellings();
// Two-letter words that mean something else after a drum word: "Hat Cl" is
// a closed hat, "CL" alone the claves.
std::span<const spelling> word_parts();
std::span<const note_rule> note_rules();

// The notes of one kind of drum, each "meant" for the others' parts: a
// second sample of the kind takes the free one nearest its own note. Where
// the kind fills, a note of it that no instrument has plays the kind's
// instrument nearest in note number.
struct note_kind {
    std::string_view label;
    std::array<std::uint8_t, 6> notes;  // ascending; 0 ends a shorter list
    bool fills = false;
};

std::span<const note_kind> note_kinds();

// Notes whose sounds cut each other off, as one cymbal or one hand does:
// the hi-hats, and the mute and open strokes of one instrument.
struct choke_pair {
    std::string_view label;
    std::array<std::uint8_t, 4> notes;  // 0 ends a shorter list
};

std::span<const choke_pair> choke_pairs();

// The note of Hydrogen's semi-open hat, which General MIDI lacks: the first
// of the notes no General MIDI part plays.
inline constexpr std::uint8_t semi_open_hat_note = 88;

}  // namespace zeverive
