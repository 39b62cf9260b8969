// The General MIDI drum map guessed from sample names. The tables below are
// the whole of the guess: the man page's NOTE MAP is printed from them.
#include "instrument/instrument.h"
#include "instrument/shared.h"

#include <algorithm>
#include <array>
#include <bitset>
#include <string>

namespace zeverive {

namespace {

// What a word of a sample's name stands for.
enum class word {
    none,
    kick, snare, rim, clap, hat, open, pedal,
    cowbell, ride, bell, china, splash, crash, cymbal,
    tom, floor, high, mid, low,
    tambourine, vibraslap, bongo, conga, mute, timbale, agogo, cabasa, shaker,
    whistle, long_sound, guiro, clave, woodblock, cuica, triangle,
    filler,  // carries no meaning, but lets words written together be split
    count,
};

constexpr std::string_view word_label(word w)
{
    switch (w) {
    case word::none: return "";
    case word::kick: return "kick";
    case word::snare: return "snare";
    case word::rim: return "rim";
    case word::clap: return "clap";
    case word::hat: return "hat";
    case word::open: return "open";
    case word::pedal: return "pedal";
    case word::cowbell: return "cowbell";
    case word::ride: return "ride";
    case word::bell: return "bell";
    case word::china: return "china";
    case word::splash: return "splash";
    case word::crash: return "crash";
    case word::cymbal: return "cymbal";
    case word::tom: return "tom";
    case word::floor: return "floor";
    case word::high: return "high";
    case word::mid: return "mid";
    case word::low: return "low";
    case word::tambourine: return "tambourine";
    case word::vibraslap: return "vibraslap";
    case word::bongo: return "bongo";
    case word::conga: return "conga";
    case word::mute: return "mute";
    case word::timbale: return "timbale";
    case word::agogo: return "agogo";
    case word::cabasa: return "cabasa";
    case word::shaker: return "shaker";
    case word::whistle: return "whistle";
    case word::long_sound: return "long";
    case word::guiro: return "guiro";
    case word::clave: return "clave";
    case word::woodblock: return "woodblock";
    case word::cuica: return "cuica";
    case word::triangle: return "triangle";
    case word::filler: return "";
    case word::count: return "";
    }
    return "";
}

struct spelling {
    std::string_view text;  // lower case, letters only
    word first;
    word second = word::none;
};

// Two-letter spellings are the abbreviations of drum machines (TR-808 pads:
// BD SD LT MT HT RS CP CB CY CH OH MA CL LC MC HC) and count only as a word
// of their own, never as a piece of a longer one.
constexpr std::array spellings = {
    spelling{"kick", word::kick}, spelling{"kik", word::kick}, spelling{"kck", word::kick},
    spelling{"bd", word::kick}, spelling{"bass", word::kick}, spelling{"bassdrum", word::kick},
    spelling{"snare", word::snare}, spelling{"snr", word::snare}, spelling{"sd", word::snare},
    spelling{"rim", word::rim}, spelling{"rimshot", word::rim}, spelling{"rs", word::rim},
    spelling{"sidestick", word::rim}, spelling{"crossstick", word::rim}, spelling{"xstick", word::rim},
    spelling{"clap", word::clap}, spelling{"claps", word::clap}, spelling{"handclap", word::clap},
    spelling{"cp", word::clap},
    spelling{"hat", word::hat}, spelling{"hats", word::hat}, spelling{"hihat", word::hat},
    spelling{"hihats", word::hat}, spelling{"hh", word::hat}, spelling{"chh", word::hat},
    spelling{"ch", word::hat}, spelling{"ohh", word::hat, word::open},
    spelling{"oh", word::hat, word::open}, spelling{"phh", word::hat, word::pedal},
    spelling{"open", word::open}, spelling{"opn", word::open},
    spelling{"pedal", word::pedal}, spelling{"ped", word::pedal}, spelling{"foot", word::pedal},
    spelling{"cowbell", word::cowbell}, spelling{"cb", word::cowbell},
    spelling{"ride", word::ride}, spelling{"bell", word::bell},
    spelling{"china", word::china}, spelling{"chinese", word::china},
    spelling{"splash", word::splash}, spelling{"spl", word::splash},
    spelling{"crash", word::crash}, spelling{"crsh", word::crash},
    spelling{"cymbal", word::cymbal}, spelling{"cymbals", word::cymbal}, spelling{"cym", word::cymbal},
    spelling{"cy", word::cymbal},
    spelling{"tom", word::tom}, spelling{"toms", word::tom}, spelling{"tomtom", word::tom},
    spelling{"ft", word::floor, word::tom}, spelling{"lt", word::low, word::tom},
    spelling{"mt", word::mid, word::tom}, spelling{"ht", word::high, word::tom},
    spelling{"floor", word::floor}, spelling{"flr", word::floor},
    spelling{"high", word::high}, spelling{"hi", word::high},
    spelling{"mid", word::mid}, spelling{"middle", word::mid},
    spelling{"low", word::low}, spelling{"lo", word::low},
    spelling{"tambourine", word::tambourine}, spelling{"tamborine", word::tambourine},
    spelling{"tamb", word::tambourine}, spelling{"tambo", word::tambourine},
    spelling{"vibraslap", word::vibraslap},
    spelling{"bongo", word::bongo}, spelling{"bongos", word::bongo},
    spelling{"conga", word::conga}, spelling{"congas", word::conga},
    spelling{"lc", word::conga, word::low}, spelling{"mc", word::conga, word::mid},
    spelling{"hc", word::conga, word::high},
    spelling{"mute", word::mute}, spelling{"muted", word::mute},
    spelling{"timbale", word::timbale}, spelling{"timbales", word::timbale},
    spelling{"agogo", word::agogo}, spelling{"cabasa", word::cabasa},
    spelling{"shaker", word::shaker}, spelling{"maraca", word::shaker},
    spelling{"maracas", word::shaker}, spelling{"ma", word::shaker},
    spelling{"whistle", word::whistle}, spelling{"long", word::long_sound},
    spelling{"guiro", word::guiro},
    spelling{"clave", word::clave}, spelling{"claves", word::clave}, spelling{"cl", word::clave},
    spelling{"woodblock", word::woodblock}, spelling{"block", word::woodblock},
    spelling{"cuica", word::cuica}, spelling{"triangle", word::triangle},
    spelling{"drum", word::filler}, spelling{"drums", word::filler},
};

// One line of the map; the first line whose words all occur in a name wins.
struct note_rule {
    std::uint8_t note;
    std::array<word, 3> words;
    unsigned number = 0;  // when not 0, the name's first number must be this
};

constexpr std::array rules = {
    note_rule{37, {word::rim}},
    note_rule{35, {word::kick}, 2},
    note_rule{36, {word::kick}},
    note_rule{40, {word::snare}, 2},
    note_rule{38, {word::snare}},
    note_rule{39, {word::clap}},
    note_rule{44, {word::hat, word::pedal}},
    note_rule{46, {word::hat, word::open}},
    note_rule{42, {word::hat}},
    note_rule{56, {word::cowbell}},
    note_rule{53, {word::ride, word::bell}},
    note_rule{59, {word::ride}, 2},
    note_rule{51, {word::ride}},
    note_rule{53, {word::bell}},
    note_rule{52, {word::china}},
    note_rule{55, {word::splash}},
    note_rule{57, {word::crash}, 2},
    note_rule{49, {word::crash}},
    note_rule{57, {word::cymbal}, 2},
    note_rule{49, {word::cymbal}},
    note_rule{41, {word::tom, word::floor, word::low}},
    note_rule{41, {word::tom, word::floor}, 2},
    note_rule{43, {word::tom, word::floor}},
    note_rule{48, {word::tom, word::high, word::mid}},
    note_rule{47, {word::tom, word::low, word::mid}},
    note_rule{50, {word::tom, word::high}},
    note_rule{45, {word::tom, word::low}},
    note_rule{47, {word::tom, word::mid}},
    // Drummers count toms from the highest down.
    note_rule{50, {word::tom}, 1},
    note_rule{48, {word::tom}, 2},
    note_rule{47, {word::tom}, 3},
    note_rule{45, {word::tom}, 4},
    note_rule{43, {word::tom}, 5},
    note_rule{41, {word::tom}, 6},
    note_rule{47, {word::tom}},
    note_rule{54, {word::tambourine}},
    note_rule{58, {word::vibraslap}},
    note_rule{61, {word::bongo, word::low}},
    note_rule{60, {word::bongo}},
    note_rule{62, {word::conga, word::mute}},
    note_rule{64, {word::conga, word::low}},
    note_rule{63, {word::conga}},
    note_rule{66, {word::timbale, word::low}},
    note_rule{65, {word::timbale}},
    note_rule{68, {word::agogo, word::low}},
    note_rule{67, {word::agogo}},
    note_rule{69, {word::cabasa}},
    note_rule{70, {word::shaker}},
    note_rule{72, {word::whistle, word::long_sound}},
    note_rule{71, {word::whistle}},
    note_rule{74, {word::guiro, word::long_sound}},
    note_rule{73, {word::guiro}},
    note_rule{75, {word::clave}},
    note_rule{77, {word::woodblock, word::low}},
    note_rule{76, {word::woodblock}},
    note_rule{79, {word::cuica, word::open}},
    note_rule{78, {word::cuica}},
    note_rule{80, {word::triangle, word::mute}},
    note_rule{81, {word::triangle}},
};

constexpr std::uint8_t first_general_midi_note = 35;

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

bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A run of digits as a number, whatever zeros pad it ("00002" is 2); 0
// for one too large to be an index or a size.
unsigned number_of(std::string_view digits)
{
    while (digits.size() > 1 && digits.front() == '0')
        digits.remove_prefix(1);
    if (digits.size() > 4)
        return 0;
    unsigned number = 0;
    for (const char c : digits)
        number = number * 10 + static_cast<unsigned>(c - '0');
    return number;
}
bool is_letter(char c) { return is_lower(c) || is_upper(c); }

char lowered(char c)
{
    return is_upper(c) ? static_cast<char>(c - 'A' + 'a') : c;
}

// Where a run of letters and digits splits: between a letter and a digit,
// before a capital after a small letter ("hiHat"), and before the last of
// several capitals that a small letter follows ("HHOpen").
bool splits_before(std::string_view run, std::size_t i)
{
    const char before = run[i - 1];
    const char here = run[i];
    if (is_digit(before) != is_digit(here))
        return true;
    if (is_lower(before) && is_upper(here))
        return true;
    return is_upper(before) && is_upper(here) && i + 1 < run.size() && is_lower(run[i + 1]);
}

// The name's words in lower case; every byte that is not an ASCII letter or
// digit separates words.
std::vector<std::string> split_words(std::string_view name)
{
    std::vector<std::string> words;
    std::string current;
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (!is_letter(c) && !is_digit(c)) {
            if (!current.empty())
                words.push_back(current);
            current.clear();
            continue;
        }
        if (!current.empty() && splits_before(name, i)) {
            words.push_back(current);
            current.clear();
        }
        current.push_back(lowered(c));
    }
    if (!current.empty())
        words.push_back(current);
    return words;
}

const spelling* find_spelling(std::string_view text)
{
    for (const spelling& s : spellings) {
        if (s.text == text)
            return &s;
    }
    return nullptr;
}

// A piece of a longer word: three letters at least, or "hh", which is too
// common glued to "open" and "closed" to leave out.
const spelling* find_piece(std::string_view text)
{
    if (text.size() < 3 && text != "hh")
        return nullptr;
    return find_spelling(text);
}

using word_set = std::bitset<static_cast<std::size_t>(word::count)>;

void add(word_set& set, const spelling& s)
{
    set.set(static_cast<std::size_t>(s.first));
    if (s.second != word::none)
        set.set(static_cast<std::size_t>(s.second));
}

// Whether `text` is a spelling, or splits wholly into pieces that are; the
// split with the fewest pieces is taken. Adds what it stands for.
bool read_compound(std::string_view text, word_set& found)
{
    if (const spelling* whole = find_spelling(text)) {
        add(found, *whole);
        return true;
    }
    // fewest[i]: fewest pieces that make up text[0, i); from[i]: where the
    // last of them starts. text is a name's words, at most 32 bytes.
    constexpr std::size_t unreachable = 1000;
    std::vector<std::size_t> fewest(text.size() + 1, unreachable);
    std::vector<std::size_t> from(text.size() + 1, 0);
    fewest[0] = 0;
    for (std::size_t end = 1; end <= text.size(); ++end) {
        for (std::size_t start = 0; start < end; ++start) {
            if (fewest[start] + 1 < fewest[end] && find_piece(text.substr(start, end - start)) != nullptr) {
                fewest[end] = fewest[start] + 1;
                from[end] = start;
            }
        }
    }
    if (fewest[text.size()] == unreachable)
        return false;
    for (std::size_t end = text.size(); end > 0; end = from[end])
        add(found, *find_piece(text.substr(from[end], end - from[end])));
    return true;
}

struct name_reading {
    word_set words;
    unsigned number = 0;  // the first number in the name; 0 when none
};

// Words apart may be one word written apart ("hi hat", "bass drum"): up to
// three neighbours are tried together before each alone.
name_reading read_name(std::string_view name)
{
    const std::vector<std::string> words = split_words(name);
    name_reading reading;
    bool number_seen = false;
    std::size_t at = 0;
    while (at < words.size()) {
        if (is_digit(words[at][0])) {
            if (!number_seen)
                reading.number = number_of(words[at]);
            number_seen = true;
            ++at;
            continue;
        }
        std::size_t taken = 1;
        for (std::size_t count = 3; count >= 1; --count) {
            if (at + count > words.size())
                continue;
            std::string joined;
            bool letters_only = true;
            for (std::size_t i = at; i < at + count; ++i) {
                joined += words[i];
                letters_only = letters_only && !is_digit(words[i][0]);
            }
            if (letters_only && read_compound(joined, reading.words)) {
                taken = count;
                break;
            }
        }
        at += taken;
    }
    return reading;
}

bool rule_matches(const note_rule& rule, const name_reading& reading)
{
    if (rule.number != 0 && rule.number != reading.number)
        return false;
    for (const word w : rule.words) {
        if (w != word::none && !reading.words.test(static_cast<std::size_t>(w)))
            return false;
    }
    return true;
}

constexpr std::uint8_t first_free_note = 36;

// The free notes in the order they are given: 36 up to 127, then 35 down to 0.
std::array<std::uint8_t, 128> free_note_order()
{
    std::array<std::uint8_t, 128> order{};
    std::size_t next = 0;
    for (unsigned note = first_free_note; note < 128; ++note)
        order[next++] = static_cast<std::uint8_t>(note);
    for (unsigned note = first_free_note; note-- > 0;)
        order[next++] = static_cast<std::uint8_t>(note);
    return order;
}

// ---- the man page -------------------------------------------------------------

std::string rule_words(const note_rule& rule)
{
    std::string text;
    for (const word w : rule.words) {
        if (w == word::none)
            continue;
        if (!text.empty())
            text += " + ";
        text += word_label(w);
    }
    if (rule.number != 0)
        text += " + " + std::to_string(rule.number);
    return text;
}

std::string spellings_of(word w)
{
    std::string text;
    for (const spelling& s : spellings) {
        if (s.first != w)
            continue;
        if (!text.empty())
            text += ", ";
        text += s.text;
        if (s.second != word::none)
            text += " (+ " + std::string(word_label(s.second)) + ")";
    }
    return text;
}

constexpr std::string_view manual_opening =
    ".SH \"NOTE MAP\"\n"
    "The instrument files give each sample a note of the General MIDI drum\n"
    "map, the same note in every format, so that a General MIDI drum track\n"
    "plays the kit right.\n"
    "The note is guessed from the sample's name as the kit stores it.\n"
    "The name is cut into words at every character that is not an ASCII\n"
    "letter or digit, between letters and digits, and before a capital that\n"
    "follows a small letter:\n"
    ".B HiHatOpen2\n"
    "is read as\n"
    ".IR \"hi hat open 2\" .\n"
    "Case does not matter.\n"
    "Up to three neighbouring words are first tried as one, and a word is\n"
    "also read as the words it is made of, when each of them has three\n"
    "letters or more:\n"
    ".B bass drum\n"
    "is\n"
    ".IR kick ,\n"
    ".B hihatopen\n"
    "is\n"
    ".I hat\n"
    "and\n"
    ".IR open .\n"
    "Each word of a line below stands for the word in italics that begins\n"
    "the line:\n";

constexpr std::string_view manual_rules_opening =
    ".PP\n"
    "The first line below whose words are all in the name gives the\n"
    "sample its note; a number on the line must be the first number in the\n"
    "name.\n";

constexpr std::string_view manual_closing =
    ".PP\n"
    "No note is given twice.\n"
    "Once every sample whose name the map knows has its note, the others\n"
    "take the lowest free notes in kit order, from 36 upward and then from\n"
    "35 downward: those whose names match no line, and those whose note an\n"
    "earlier sample of the kit already has, such as a second\n"
    ".BR kick .\n"
    "Only the first 128 samples of a kit get notes; the others are left\n"
    "unmapped.\n";

}  // namespace

bool is_hihat(const note_assignment& assignment)
{
    const std::uint8_t note = assignment.note;
    return assignment.source == note_source::named && (note == 42 || note == 44 || note == 46);
}

bool is_mapped(const note_assignment& assignment)
{
    return assignment.source != note_source::unmapped;
}

std::string_view general_midi_name(std::uint8_t note)
{
    if (note < first_general_midi_note || note >= first_general_midi_note + general_midi_names.size())
        return {};
    return general_midi_names[note - first_general_midi_note];
}

std::optional<std::uint8_t> named_note(std::string_view stored_name)
{
    const name_reading reading = read_name(stored_name);
    for (const note_rule& rule : rules) {
        if (rule_matches(rule, reading))
            return rule.note;
    }
    return std::nullopt;
}

std::vector<note_assignment> assign_notes(const std::vector<std::string>& stored_names)
{
    std::vector<note_assignment> notes(stored_names.size());
    const std::size_t mapped = std::min(stored_names.size(), max_mapped_samples);
    std::array<bool, 128> taken{};
    std::vector<bool> waiting(mapped, false);
    for (std::size_t i = 0; i < mapped; ++i) {
        const std::optional<std::uint8_t> note = named_note(stored_names[i]);
        if (note && !taken[*note]) {
            taken[*note] = true;
            notes[i] = {note_source::named, *note};
        } else {
            notes[i].source = note ? note_source::note_taken : note_source::unnamed;
            waiting[i] = true;
        }
    }
    const std::array<std::uint8_t, 128> order = free_note_order();
    std::size_t next = 0;
    for (std::size_t i = 0; i < mapped; ++i) {
        if (!waiting[i])
            continue;
        // At most 128 samples take part, so a free note is always left.
        while (taken[order[next]])
            ++next;
        notes[i].note = order[next];
        taken[order[next]] = true;
    }
    return notes;
}

std::vector<note_assignment> kit_notes(const instrument_kit& kit)
{
    std::vector<std::string> names;
    names.reserve(kit.samples.size());
    for (const instrument_sample& sample : kit.samples)
        names.push_back(sample.stored_name);
    return assign_notes(names);
}

std::string note_map_manual()
{
    // Both lists are tables of a line an entry: after the first entry, no
    // space between entries.
    std::string text(manual_opening);
    for (std::size_t w = static_cast<std::size_t>(word::kick); w < static_cast<std::size_t>(word::filler); ++w) {
        text += ".TP 12\n.I " + std::string(word_label(static_cast<word>(w))) + "\n";
        text += spellings_of(static_cast<word>(w)) + "\n";
        if (w == static_cast<std::size_t>(word::kick))
            text += ".PD 0\n";
    }
    text += ".PD\n.PP\nThese words stand for nothing, but split words written together:\n";
    text += spellings_of(word::filler) + ".\n";
    text += manual_rules_opening;
    for (const note_rule& rule : rules) {
        text += ".TP 5\n.B " + std::to_string(rule.note) + "\n";
        text += std::string(general_midi_name(rule.note)) + ": " + rule_words(rule) + "\n";
        if (&rule == &rules.front())
            text += ".PD 0\n";
    }
    text += ".PD\n";
    text += manual_closing;
    return text;
}

}  // namespace zeverive
