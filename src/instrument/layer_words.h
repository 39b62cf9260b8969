// The layer words of a sample's name: what makes several samples one
// drum's velocity layers, round robins or microphones. Not part of the
// interface.
#pragma once

#include "instrument/name_reading.h"

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zeverive {

// A velocity word and where it ranks among the words of its family; two
// words of different families can't be ordered.
struct velocity_word {
    enum class family { none, dynamics, v_number, velocity_number };
    family kind = family::none;
    unsigned rank = 0;
    std::string text;  // as the layer is told apart: "soft", "v2", "vel 64"; "" for none
};

struct layer_words {
    // The name without its layer words: samples of one key and one drum
    // are one instrument.
    std::vector<name_token> key;
    std::string key_text;
    name_sense sense;  // what the key asks for
    velocity_word velocity;
    unsigned round_robin = 1;  // its turn in its layer's cycle, from 1
    std::string microphone;    // "in", "out", "top", "bottom", "sub", "close"; "" for none
    // The layer words' own words, in the order they stand, to take out of
    // a shown name.
    std::vector<std::string> removed;
};

// Only a name that means a drum has layer words: "Bass F" is a bass in F,
// "Kick F" a kick played forte.
layer_words read_layer_words(std::string_view stored_name);

// The words of loudness and their ranks, from the softest; for the man page.
struct dynamic_word {
    std::string_view text;
    unsigned rank;
};

std::span<const dynamic_word> dynamic_words();

// The microphone words that mean a microphone after any drum word.
std::span<const std::string_view> plain_microphone_words();

}  // namespace zeverive
