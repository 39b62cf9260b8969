// The kit's instruments: which samples are one drum's layers, round robins
// and microphones, in which order, on which notes, and which cut which off.
#include "instrument/instrument.h"
#include "instrument/layer_words.h"
#include "instrument/note_table.h"
#include "instrument/shared.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <map>
#include <tuple>

namespace zeverive {

namespace {

// What the grouping knows of one sample. Readings stand in the order of the kit's samples, so one
// index serves both, and every sample number below relies on that.
struct sample_reading {
    layer_words words;
    std::optional<std::size_t> line;  // the first line of the user's map that matches it
};

// Samples that are one drum by the layer rules, in kit order: no two of
// them of the same velocity word, turn and microphone.
using layer_group = std::vector<std::size_t>;

// An instrument while its samples are being gathered. Once formed it has at least one group, and
// no group is empty, so later steps can take front() without asking.
struct forming_instrument {
    std::optional<std::size_t> line;  // the user's line that gives its note
    std::vector<layer_group> groups;  // more than one only under a user's line
};

// An overhead doesn't count as a drum here, though its name matched a rule: such a sample is never
// grouped by its key.
bool means_a_drum(const name_sense& sense)
{
    return sense.matched && (sense.outcome == rule_outcome::note || sense.outcome == rule_outcome::drum_off_map);
}

// Velocity is compared by its text and not by its rank: "soft" and "light" both rank 4, yet they
// are two cells and become two layers.
bool same_cell(const layer_words& a, const layer_words& b)
{
    return a.velocity.text == b.velocity.text && a.round_robin == b.round_robin && a.microphone == b.microphone;
}

// Joins the sample to the first group of its key that lacks its cell.
bool join_group(layer_group& group, std::size_t sample, const std::vector<sample_reading>& readings)
{
    const layer_words& words = readings[sample].words;
    // The first member speaks for the whole group, since only samples of its key ever join; the
    // group must not be empty.
    if (readings[group.front()].words.key_text != words.key_text)
        return false;
    // A second sample of a taken cell is refused, not dropped: the caller tries the next group and
    // at last opens a new one.
    for (const std::size_t member : group) {
        if (same_cell(readings[member].words, words))
            return false;
    }
    group.push_back(sample);
    return true;
}

// Only the first line that names a note gives it: a later line of the same
// note is overruled, whichever samples the first one matches.
std::vector<bool> giving_lines(const note_map& map)
{
    // Indexed by line of the map. Lines for the notes 36, 38 and 36 give true, true and false. A
    // note indexes the array of 128, so it must be below that.
    std::vector<bool> gives(map.size(), false);
    std::array<bool, 128> named{};
    for (std::size_t line = 0; line < map.size(); ++line) {
        gives[line] = !named[map[line].note];
        named[map[line].note] = true;
    }
    return gives;
}

// Two names of a sample are read: the display name gives the layer words, and the WAV file's stem
// is what the user's lines are matched against.
std::vector<sample_reading> read_samples(const instrument_kit& kit, const note_map& map)
{
    std::vector<sample_reading> readings;
    readings.reserve(kit.samples.size());
    for (const instrument_sample& sample : kit.samples)
        readings.push_back({read_layer_words(display_name(sample.stored_name, kit.names_code_page)), matching_line(map, wav_stem(sample.file_name))});
    return readings;
}

// Takes the samples in kit order, so instruments come out in the order of their first samples. A
// user's line that gives its note gathers its samples whatever their keys; otherwise drums gather
// by key, and the rest stand alone.
std::vector<forming_instrument> form_instruments(const std::vector<sample_reading>& readings, const note_map& map)
{
    const std::vector<bool> gives = giving_lines(map);
    std::vector<forming_instrument> formed;
    // The number of samples marks a line without an instrument yet. It can't be a real index,
    // since each sample adds at most one instrument.
    std::vector<std::size_t> of_line(map.size(), readings.size());
    std::map<std::string, std::vector<std::size_t>> of_key;
    for (std::size_t sample = 0; sample < readings.size(); ++sample) {
        const sample_reading& reading = readings[sample];
        // A sample whose line was overruled isn't lost: it goes on to be grouped by its own name,
        // as if no line had matched.
        if (reading.line && gives[*reading.line]) {
            std::size_t& at = of_line[*reading.line];
            if (at == readings.size()) {
                at = formed.size();
                formed.push_back({reading.line, {}});
            }
            // Taken only after the push_back above, which may move the instruments and leave an
            // earlier reference dangling.
            std::vector<layer_group>& groups = formed[at].groups;
            // The search does the work too: join_group adds the sample where it succeeds, and
            // any_of stops there, so the sample lands in one group only.
            const bool joined = std::any_of(groups.begin(), groups.end(),
                                            [&](layer_group& group) { return join_group(group, sample, readings); });
            if (!joined)
                groups.push_back({sample});
            continue;
        }
        if (means_a_drum(reading.words.sense)) {
            // The instruments of this key so far. There are several when cells repeat: a second
            // plain "Snare" opens a second instrument, and a later "Snare Soft" joins the first.
            std::vector<std::size_t>& same_key = of_key[reading.words.key_text];
            const bool joined = std::any_of(same_key.begin(), same_key.end(), [&](std::size_t at) {
                return join_group(formed[at].groups.front(), sample, readings);
            });
            if (joined)
                continue;
            // The index the push_back below is about to fill, so this has to come before it.
            same_key.push_back(formed.size());
        }
        // Names that mean no drum come here as well, each to an instrument of its own, even when
        // two names are equal.
        formed.push_back({std::nullopt, {{sample}}});
    }
    return formed;
}

// The group's velocity words, each once, in kit order.
std::vector<const velocity_word*> velocity_words(const layer_group& group, const std::vector<sample_reading>& readings)
{
    // These point into the readings, which must outlive the result and not be resized. Samples
    // without a velocity word count as one layer, whose text is empty.
    std::vector<const velocity_word*> words;
    for (const std::size_t sample : group) {
        const velocity_word& word = readings[sample].words.velocity;
        if (std::none_of(words.begin(), words.end(), [&](const velocity_word* w) { return w->text == word.text; }))
            words.push_back(&word);
    }
    return words;
}

// Whether the words alone order the layers: each has one, all of one
// family, no two of one rank.
bool words_order(const std::vector<const velocity_word*>& words)
{
    // "soft" and "hard" (4 and 8) pass; "soft" and "light" fail on equal rank, "soft" and "v2" on
    // family, and a plain hit beside "soft" for having no word.
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i]->kind == velocity_word::family::none || words[i]->kind != words.front()->kind)
            return false;
        for (std::size_t j = 0; j < i; ++j) {
            if (words[j]->rank == words[i]->rank)
                return false;
        }
    }
    return true;
}

bool needs_loudness(const layer_group& group, const std::vector<sample_reading>& readings)
{
    const std::vector<const velocity_word*> words = velocity_words(group, readings);
    // A single layer has nothing to order, so it needs no loudness even when it has no velocity
    // word, which words_order alone would refuse.
    return words.size() > 1 && !words_order(words);
}

// The mean loudness of a layer's samples; none when one wasn't measured.
std::optional<double> layer_loudness(const layer_group& group, const std::string& word,
                                     const std::vector<sample_reading>& readings, const instrument_kit& kit)
{
    // The mean runs over all turns and microphones of the layer. The word must come from this
    // group: with no match, the division below would be zero by zero.
    double sum = 0;
    std::size_t count = 0;
    for (const std::size_t sample : group) {
        if (readings[sample].words.velocity.text != word)
            continue;
        if (!kit.samples[sample].loudness)
            return std::nullopt;
        sum += *kit.samples[sample].loudness;
        ++count;
    }
    return sum / static_cast<double>(count);
}

// The group's velocity words from the softest: by their words where they
// tell, else by loudness (kit order where that is not known, or equal).
std::vector<std::string> layer_order(const layer_group& group, const std::vector<sample_reading>& readings,
                                     const instrument_kit& kit)
{
    // Starts in kit order, which is also what remains when neither branch below can sort.
    std::vector<const velocity_word*> words = velocity_words(group, readings);
    if (words_order(words)) {
        std::stable_sort(words.begin(), words.end(),
                         [](const velocity_word* a, const velocity_word* b) { return a->rank < b->rank; });
    } else {
        std::vector<std::optional<double>> loudness;
        for (const velocity_word* word : words)
            loudness.push_back(layer_loudness(group, word->text, readings, kit));
        // One layer without a loudness leaves the whole group in kit order, since a partly known
        // order can't place that layer.
        if (std::all_of(loudness.begin(), loudness.end(), [](const auto& l) { return l.has_value(); })) {
            // Positions are sorted instead of the words, because each loudness is found by its
            // word's original position. Loudnesses 900 and 300 give the order 1, 0.
            std::vector<std::size_t> order(words.size());
            for (std::size_t i = 0; i < order.size(); ++i)
                order[i] = i;
            std::stable_sort(order.begin(), order.end(),
                             [&](std::size_t a, std::size_t b) { return *loudness[a] < *loudness[b]; });
            std::vector<const velocity_word*> sorted;
            for (const std::size_t i : order)
                sorted.push_back(words[i]);
            words = sorted;
        }
    }
    std::vector<std::string> texts;
    for (const velocity_word* word : words)
        texts.push_back(word->text);
    return texts;
}

// Gives the label's index, adding the label when it is new. Indexes follow the order of first use
// and stay valid, as labels are only appended.
std::size_t microphone_of(std::vector<std::string>& microphones, const std::string& label)
{
    const auto at = std::find(microphones.begin(), microphones.end(), label);
    if (at != microphones.end())
        return static_cast<std::size_t>(at - microphones.begin());
    microphones.push_back(label);
    return microphones.size() - 1;
}

// The layers, turns and microphones of the instrument's groups, one group's
// layers after another's.
void lay_out(kit_instrument& instrument, const forming_instrument& formed,
             const std::vector<sample_reading>& readings, const instrument_kit& kit)
{
    // Both the count so far and the index of the layer being laid out, so a second group's layers
    // go on from where the first group's ended.
    instrument.velocity_layers = 0;
    for (const layer_group& group : formed.groups) {
        for (const std::string& word : layer_order(group, readings, kit)) {
            std::vector<unsigned> turns;
            for (const std::size_t sample : group) {
                if (readings[sample].words.velocity.text == word)
                    turns.push_back(readings[sample].words.round_robin);
            }
            // Turns are renumbered without gaps, from 0. A layer with turns 2, 5 and 2, the repeat
            // being another microphone, keeps {2, 5}, and turn 5 becomes index 1.
            std::sort(turns.begin(), turns.end());
            turns.erase(std::unique(turns.begin(), turns.end()), turns.end());
            for (const std::size_t sample : group) {
                const layer_words& words = readings[sample].words;
                if (words.velocity.text != word)
                    continue;
                // Always found, since the turns were collected from these same samples.
                const auto turn = std::find(turns.begin(), turns.end(), words.round_robin) - turns.begin();
                instrument.members.push_back({sample, instrument.velocity_layers, static_cast<std::size_t>(turn),
                                              microphone_of(instrument.microphones, words.microphone)});
            }
            // One entry per layer, at the layer's index: layers may differ in their number of
            // turns.
            instrument.round_robins.push_back(turns.size());
            ++instrument.velocity_layers;
        }
    }
    // One microphone is no microphone: nothing to tell apart.
    if (instrument.microphones.size() == 1) {
        // Only the label is blanked. Every member holds microphone index 0, which still points at
        // an entry.
        instrument.microphones = {""};
    }
    // Members were added in kit order within a layer; from here on they go by layer, then turn,
    // then microphone.
    std::stable_sort(instrument.members.begin(), instrument.members.end(),
                     [](const layer_member& a, const layer_member& b) {
                         return std::tie(a.velocity_layer, a.round_robin, a.microphone) <
                                std::tie(b.velocity_layer, b.round_robin, b.microphone);
                     });
}

bool is_separator(char c)
{
    return c == ' ' || c == '_' || c == '-' || c == '.' || c == ',';
}

// Tests ASCII ranges only, whatever the locale, so the bytes of other characters are copied to the
// name unchanged.
bool is_ascii_word_character(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The shown name without the layer words, as they stand in it: "Snare_Soft
// v2" is "Snare". The words are ASCII, as the layer words are.
std::string without_layer_words(const std::string& shown, const std::vector<std::string>& removed)
{
    std::string kept;
    // The next removed word to look for. Words are taken out in order and each once, so a run that
    // equals a later one stays.
    std::size_t next = 0;
    std::size_t at = 0;
    while (at < shown.size()) {
        if (!is_ascii_word_character(shown[at])) {
            kept.push_back(shown[at++]);
            continue;
        }
        // The run up to where the name's words split: between letters and
        // digits, and where the case turns.
        std::size_t end = at + 1;
        while (end < shown.size() && is_ascii_word_character(shown[end])) {
            const char before = shown[end - 1];
            const char here = shown[end];
            const bool digits_turn = (before >= '0' && before <= '9') != (here >= '0' && here <= '9');
            // Only a turn from lower to upper case splits: "SnareSoft" gives "Snare" and "Soft",
            // while the capitals of "HH" stay together.
            const bool case_turn = before >= 'a' && before <= 'z' && here >= 'A' && here <= 'Z';
            if (digits_turn || case_turn)
                break;
            ++end;
        }
        std::string run = shown.substr(at, end - at);
        // The comparison is in lower case, but a run that stays keeps its own spelling.
        std::string lower = run;
        for (char& c : lower)
            c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        if (next < removed.size() && lower == removed[next])
            ++next;
        else
            kept += run;
        at = end;
    }
    // Separators left at a word taken out: one where there were several.
    std::string name;
    // The first separator of several wins, and leading ones go. "Snare_Soft v2" loses "soft", "v"
    // and "2", which leaves "Snare_ "; this makes it "Snare_", and the loop below "Snare".
    for (const char c : kept) {
        if (is_separator(c) && (name.empty() || is_separator(name.back())))
            continue;
        name.push_back(c);
    }
    while (!name.empty() && is_separator(name.back()))
        name.pop_back();
    return name;
}

std::string instrument_name(const kit_instrument& instrument, const instrument_kit& kit,
                            const std::vector<sample_reading>& readings)
{
    // Members are sorted by layer by now, so the first in kit order has to be searched for. It
    // names the instrument.
    std::size_t first = instrument.members.front().sample;
    for (const layer_member& member : instrument.members)
        first = std::min(first, member.sample);
    const std::string shown = sample_display_name(kit.samples[first], kit.names_code_page);
    // A lone sample keeps its full name, layer words included, as there are no other takes to
    // share a name with.
    if (instrument.members.size() == 1)
        return shown;
    const std::string name = without_layer_words(shown, readings[first].words.removed);
    // A name made of nothing but layer words and separators would end up empty, so the shown one
    // is used.
    return name.empty() ? shown : name;
}

note_request request_of(const forming_instrument& formed, const std::vector<sample_reading>& readings,
                        const note_map& map)
{
    // The user's note comes before anything the name says, so the name isn't consulted at all.
    if (formed.line) {
        note_request request;
        request.chosen = map[*formed.line].note;
        return request;
    }
    // Without a line there is one group, and its samples share a key, so the first one's sense
    // holds for all of them.
    const name_sense& sense = readings[formed.groups.front().front()].words.sense;
    note_request request;
    if (!sense.matched)
        return request;
    if (sense.outcome == rule_outcome::note)
        request.named = sense.note;
    request.drum_off_map = sense.outcome == rule_outcome::drum_off_map;
    request.overhead = sense.outcome == rule_outcome::overhead;
    return request;
}

// Gives the place of the first choke pair that holds the note, counted from 1, because 0 means
// that nothing is cut off. An instrument that isn't meant for its note gets 0 even if the note is
// in a pair.
unsigned choke_of(const note_assignment& note)
{
    if (!meant_for_its_note(note))
        return 0;
    const std::span<const choke_pair> pairs = choke_pairs();
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (std::find(pairs[i].notes.begin(), pairs[i].notes.end(), note.note) != pairs[i].notes.end())
            return static_cast<unsigned>(i + 1);
    }
    return 0;
}

std::vector<note_map_notice> map_notices(const kit_instruments& instruments, const std::vector<sample_reading>& readings,
                                         const note_map& map)
{
    std::vector<note_map_notice> notices;
    for (std::size_t line = 0; line < map.size(); ++line) {
        bool matched = false;
        for (std::size_t sample = 0; sample < readings.size(); ++sample) {
            // A sample without a line is unequal to every line, so it gives no notice.
            if (readings[sample].line != line)
                continue;
            matched = true;
            const note_assignment& note = instruments.instruments[instruments.of_sample[sample]].note;
            // The instrument's final note decides, so this reports samples of an overruled line
            // unless they ended on that note anyway.
            if (!is_mapped(note) || note.note != map[line].note)
                notices.push_back({line, sample});
        }
        // A line is also unmatched when earlier lines took all its samples, since a reading keeps
        // only the first line that matches.
        if (!matched)
            notices.push_back({line, std::nullopt});
    }
    return notices;
}

}  // namespace

// Reads the names, forms the instruments and lays each one out, and only then assigns notes, for
// all instruments at once. Readings, formed instruments, requests and notes are tied together by
// index alone, so their orders must not change in between.
kit_instruments make_instruments(const instrument_kit& kit, const note_map& map)
{
    const std::vector<sample_reading> readings = read_samples(kit, map);
    const std::vector<forming_instrument> formed = form_instruments(readings, map);
    kit_instruments made;
    made.of_sample.assign(kit.samples.size(), 0);
    made.loudness_needed.assign(kit.samples.size(), false);
    std::vector<note_request> requests;
    for (std::size_t i = 0; i < formed.size(); ++i) {
        for (const layer_group& group : formed[i].groups) {
            if (!needs_loudness(group, readings))
                continue;
            // The whole group is flagged, because one unmeasured sample is enough to lose the
            // order by loudness. Until they are measured, its layers stand in kit order.
            for (const std::size_t sample : group)
                made.loudness_needed[sample] = true;
        }
        kit_instrument instrument;
        lay_out(instrument, formed[i], readings, kit);
        for (const layer_member& member : instrument.members)
            made.of_sample[member.sample] = i;
        // Must follow lay_out, since the name is taken from the members.
        instrument.name = instrument_name(instrument, kit, readings);
        made.instruments.push_back(std::move(instrument));
        requests.push_back(request_of(formed[i], readings, map));
    }
    const std::vector<note_assignment> notes = assign_notes(requests);
    const std::vector<std::vector<std::uint8_t>> fills = fill_notes(notes);
    for (std::size_t i = 0; i < made.instruments.size(); ++i) {
        made.instruments[i].note = notes[i];
        made.instruments[i].fills = fills[i];
        made.instruments[i].choke = choke_of(notes[i]);
    }
    // Comes last because it reads both of_sample and the notes set just above.
    made.notices = map_notices(made, readings, map);
    return made;
}

std::uint32_t square_of_value(const unsigned char* at)
{
    // Reads a signed 16-bit value, low byte first, on any host. The copy through memcpy lets the
    // data start at an odd address.
    std::int16_t value = 0;
    if constexpr (std::endian::native == std::endian::little)
        std::memcpy(&value, at, sizeof value);
    else
        value = static_cast<std::int16_t>(static_cast<std::uint16_t>(at[0] | at[1] << 8));
    // At most 2^30: a square fits 32 bits.
    return static_cast<std::uint32_t>(std::int32_t{value} * value);
}

// Adds to what the sum already holds, so data may come in pieces, as long as each piece starts and
// ends between two values. An odd last byte is ignored: 7 bytes count as 3 values.
void add_to_loudness(loudness_sum& sum, const unsigned char* data, std::size_t data_bytes)
{
    // Every sample an -i run converts passes here: in blocks of a fixed
    // length, read as they lie on a little-endian host, the compiler makes
    // a few wide instructions of each block.
    constexpr std::size_t block = 8;
    const std::size_t values = data_bytes / 2;
    std::uint64_t squares = 0;
    std::size_t i = 0;
    for (; i + block <= values; i += block) {
        // Eight squares can reach 2^33, too much for 32 bits, so the block is summed in 64.
        std::uint64_t block_squares = 0;
        for (std::size_t k = 0; k < block; ++k)
            block_squares += square_of_value(data + 2 * (i + k));
        squares += block_squares;
    }
    // The values that fill no block, at most seven: of 19 values, two blocks take 16 and this loop
    // 3.
    for (; i < values; ++i)
        squares += square_of_value(data + 2 * i);
    sum.squares += squares;
    sum.values += values;
}

// The root mean square in units of the 16-bit values: 3 and -4 give the square root of 25 / 2,
// about 3.54. Empty data counts as silence instead of dividing by zero.
double loudness_of(const loudness_sum& sum)
{
    if (sum.values == 0)
        return 0;
    return std::sqrt(static_cast<double>(sum.squares) / static_cast<double>(sum.values));
}

// The same two steps for data held in one piece.
double loudness_of(const unsigned char* data, std::uint32_t data_bytes)
{
    loudness_sum sum;
    add_to_loudness(sum, data, data_bytes);
    return loudness_of(sum);
}

std::string sample_note_text(const kit_instruments& instruments, std::size_t sample)
{
    const kit_instrument& instrument = instruments.instruments[instruments.of_sample[sample]];
    std::string text = note_text(instrument.note);
    // Without a mapped note, the layer, turn and microphone are left out.
    if (!is_mapped(instrument.note))
        return text;
    // The search can't fail, as of_sample names the very instrument whose members include this
    // sample; the result is used unchecked below.
    const auto member = std::find_if(instrument.members.begin(), instrument.members.end(),
                                     [&](const layer_member& m) { return m.sample == sample; });
    // Indexes are kept from 0 and shown from 1. Each part appears only where there is a choice, as
    // in ", layer 2 of 3, round robin 1 of 2".
    if (instrument.velocity_layers > 1)
        text += ", layer " + std::to_string(member->velocity_layer + 1) + " of " +
                std::to_string(instrument.velocity_layers);
    const std::size_t turns = instrument.round_robins[member->velocity_layer];
    if (turns > 1)
        text += ", round robin " + std::to_string(member->round_robin + 1) + " of " + std::to_string(turns);
    if (instrument.microphones.size() > 1) {
        // The label is empty for samples without a microphone word: "Snare" beside "Snare Bottom"
        // is shown as "main".
        const std::string& label = instrument.microphones[member->microphone];
        text += ", microphone " + (label.empty() ? std::string("main") : label);
    }
    return text;
}

}  // namespace zeverive
