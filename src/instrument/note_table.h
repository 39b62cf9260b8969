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
    tambourine, vibraslap, bongo, conga, timbale, agogo, cabasa, shaker, whistle, guiro,
    clave, woodblock, cuica, triangle,
    // Words that only tell one drum of a kind from another.
    open, closed, half, pedal, floor, high, mid, low, mute, long_sound,
    filler,  // carries no meaning, but lets words written together be split
    count,
};

// Whether the word names an instrument rather than telling one apart.
constexpr bool is_drum_word(word w)
{
    return w >= word::kick && w <= word::triangle;
}

std::string_view word_label(word w);

struct spelling {
    std::string_view text;  // lower case, letters only, accents taken off
    word first;
    word second = word::none;
};

// One line of the map; the first line whose words all occur in a name wins.
struct note_rule {
    std::uint8_t note;
    std::array<word, 3> words;
    unsigned index = 0;  // when not 0, the name's index (a number 1 to 9) must be this
};

std::span<const spelling> spellings();
// Two-letter words that mean something else after a drum word: "Hat Cl" is
// a closed hat, "CL" alone the claves.
std::span<const spelling> word_parts();
std::span<const note_rule> note_rules();

// The notes of one kind of drum, each "meant" for the others' parts: a
// second sample of the kind takes the free one nearest its own note.
struct note_kind {
    std::string_view label;
    std::array<std::uint8_t, 6> notes;  // ascending; 0 ends a shorter list
};

std::span<const note_kind> note_kinds();

// The note Hydrogen's General MIDI kit gives its semi-open hat, just above
// the map; no other part plays it.
inline constexpr std::uint8_t semi_open_hat_note = 82;

}  // namespace zeverive
