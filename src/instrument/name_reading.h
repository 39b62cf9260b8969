// A sample's name cut into words and read against the note map's tables;
// shared by the guess of a drum's note and the reading of layer words. Not
// part of the interface.
#pragma once

#include "instrument/note_table.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zeverive {

struct name_token {
    std::string text;     // lower case ASCII letters, or digits
    bool number = false;  // digits only
    bool size = false;    // a number followed by " or ': inches, never an index
};

// The name as ASCII words: accents taken off the letters of Latin-1, every
// other byte that is no ASCII letter or digit a separator; split between
// letters and digits and where the case turns ("hiHat", "HHOpen").
std::vector<name_token> name_tokens(std::string_view stored_name);

// What the words ask for: the outcome of the first line of the map whose
// words they hold; `matched` false when no line matches.
struct name_sense {
    bool matched = false;
    rule_outcome outcome = rule_outcome::no_drum;
    std::uint8_t note = 0;  // when outcome is note
};

name_sense read_sense(std::span<const name_token> tokens);

// Whether the words name a kick drum, or a hi-hat (the words before a
// microphone word, which mean another thing after those).
bool names_kick(std::span<const name_token> tokens);
bool names_hat(std::span<const name_token> tokens);

}  // namespace zeverive
