// The words of sample libraries that tell one take of a drum from another:
// how hard it was hit, which of several hits of the same strength it is,
// and which microphone heard it.
#include "instrument/layer_words.h"

#include <array>

namespace zeverive {

namespace {

// One scale for the words of loudness; words of the same rank can't be
// told apart by their words, so their samples are ordered by loudness.
constexpr std::array dynamic_word_table = {
    dynamic_word{"ghost", 1}, dynamic_word{"ppp", 2}, dynamic_word{"pp", 3}, dynamic_word{"p", 4},
    dynamic_word{"soft", 4}, dynamic_word{"light", 4}, dynamic_word{"mp", 5}, dynamic_word{"med", 6},
    dynamic_word{"mf", 6}, dynamic_word{"f", 7}, dynamic_word{"hard", 8}, dynamic_word{"heavy", 8},
    dynamic_word{"ff", 8}, dynamic_word{"fff", 9}, dynamic_word{"accent", 10},
};

constexpr std::array<std::string_view, 4> plain_microphones = {"in", "out", "top", "bottom"};

// A number of at most three digits that follows a word: "v2", "rr 3".
struct following_number {
    bool there = false;
    unsigned value = 0;
};

following_number small_number(const std::vector<name_token>& tokens, std::size_t at)
{
    following_number number;
    if (at >= tokens.size())
        return number;
    const name_token& token = tokens[at];
    if (!token.number || token.size || token.text.size() > 3)
        return number;
    number.there = true;
    for (const char digit : token.text)
        number.value = number.value * 10 + static_cast<unsigned>(digit - '0');
    return number;
}

// How many tokens from `at` make a layer word, and what it says; 0 when
// none starts there.
std::size_t read_layer_word(const std::vector<name_token>& tokens, std::size_t at, layer_words& words)
{
    const name_token& token = tokens[at];
    if (token.number)
        return 0;
    const std::string& text = token.text;
    const following_number next = small_number(tokens, at + 1);
    if (words.velocity.kind == velocity_word::family::none) {
        for (const dynamic_word& dynamic : dynamic_word_table) {
            if (text == dynamic.text) {
                words.velocity = {velocity_word::family::dynamics, dynamic.rank, text};
                return 1;
            }
        }
        if (text == "v" && next.there && next.value >= 1 && next.value <= 99) {
            words.velocity = {velocity_word::family::v_number, next.value, "v" + std::to_string(next.value)};
            return 2;
        }
        if ((text == "vel" || text == "velocity") && next.there && next.value <= 127) {
            words.velocity = {velocity_word::family::velocity_number, next.value,
                              "vel " + std::to_string(next.value)};
            return 2;
        }
    }
    if (words.round_robin == 1) {
        if ((text == "rr" || text == "take") && next.there && next.value >= 1) {
            words.round_robin = next.value;
            return 2;
        }
        // "Snare" and "Snare Alt" take turns: the plain one first.
        if (text == "alt") {
            words.round_robin = next.there ? next.value + 1 : 2;
            return next.there ? 2 : 1;
        }
    }
    if (words.microphone.empty()) {
        const std::span<const name_token> before(tokens.data(), at);
        for (const std::string_view microphone : plain_microphones) {
            if (text == microphone) {
                words.microphone = text;
                return 1;
            }
        }
        if (text == "bot") {
            words.microphone = "bottom";
            return 1;
        }
        // Under a kick, "sub" is its sub-kick microphone; "Sub Bass" is a bass.
        if (text == "sub" && names_kick(before)) {
            words.microphone = text;
            return 1;
        }
        // Under a hi-hat, "close" means closed.
        if (text == "close" && !names_hat(before)) {
            words.microphone = text;
            return 1;
        }
    }
    return 0;
}

bool means_a_drum(const name_sense& sense)
{
    return sense.matched && (sense.outcome == rule_outcome::note || sense.outcome == rule_outcome::drum_off_map);
}

}  // namespace

std::span<const dynamic_word> dynamic_words()
{
    return dynamic_word_table;
}

std::span<const std::string_view> plain_microphone_words()
{
    return plain_microphones;
}

layer_words read_layer_words(std::string_view stored_name)
{
    const std::vector<name_token> tokens = name_tokens(stored_name);
    layer_words words;
    words.sense = read_sense(tokens);
    if (means_a_drum(words.sense)) {
        for (std::size_t at = 0; at < tokens.size();) {
            const std::size_t taken = read_layer_word(tokens, at, words);
            if (taken == 0) {
                words.key.push_back(tokens[at++]);
                continue;
            }
            for (std::size_t i = at; i < at + taken; ++i)
                words.removed.push_back(tokens[i].text);
            at += taken;
        }
        if (!words.removed.empty())
            words.sense = read_sense(words.key);
    } else {
        words.key = tokens;
    }
    for (const name_token& token : words.key) {
        if (!words.key_text.empty())
            words.key_text += ' ';
        words.key_text += token.text;
        if (token.size)
            words.key_text += '"';
    }
    return words;
}

}  // namespace zeverive
