// What a sample's name asks for: the words of the General MIDI drum map in
// the spellings of drum machines, sample libraries and the languages old
// kits came in. The tables below are the whole of the guess: the man page's
// NOTE MAP is printed from them.
#include "instrument/instrument.h"
#include "instrument/name_reading.h"
#include "instrument/note_table.h"

#include "names/text.h"
#include "names/utf8.h"

#include <bitset>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zeverive {

namespace {

// Two-letter spellings are the pad names of drum machines and sample
// libraries (BD SD LT MT HT RS CP CB CY CH OH MA CL LC MC HC ...) and count
// only as a word of their own, never as a piece of a longer one.
// A plain array: a deduced std::array of this many entries is more than clang
// folds.
constexpr spelling spelling_table[] = {
    // kick
    spelling{"kick", word::kick}, spelling{"kicks", word::kick}, spelling{"kik", word::kick},
    spelling{"kck", word::kick}, spelling{"bd", word::kick}, spelling{"kd", word::kick},
    spelling{"kk", word::kick}, spelling{"bassdrum", word::kick},
    spelling{"bombo", word::kick}, spelling{"cassa", word::kick}, spelling{"grancassa", word::kick},
    spelling{"grossecaisse", word::kick}, spelling{"grossetrommel", word::kick},
    spelling{"basdrum", word::kick}, spelling{"bastrom", word::kick}, spelling{"grotetrom", word::kick},
    spelling{"bumbo", word::kick}, spelling{"baskagge", word::kick}, spelling{"kagge", word::kick},
    spelling{"bastrumma", word::kick},
    // A bass drum, or a bass: what follows it tells.
    spelling{"bass", word::bass},
    // snare
    spelling{"snare", word::snare}, spelling{"snares", word::snare}, spelling{"snr", word::snare},
    spelling{"sd", word::snare}, spelling{"sn", word::snare}, spelling{"caja", word::snare},
    spelling{"redoblante", word::snare}, spelling{"rullante", word::snare},
    spelling{"caisseclaire", word::snare}, spelling{"kleinetrommel", word::snare},
    spelling{"cassachiara", word::snare}, spelling{"kleinetrom", word::snare},
    spelling{"snaartrom", word::snare}, spelling{"roffeltrom", word::snare}, spelling{"caixa", word::snare},
    spelling{"tarol", word::snare}, spelling{"virvel", word::snare}, spelling{"virveltrumma", word::snare},
    // side stick
    spelling{"rim", word::rim}, spelling{"rimshot", word::rim}, spelling{"rimclick", word::rim},
    spelling{"rs", word::rim}, spelling{"stick", word::rim}, spelling{"sidestick", word::rim},
    spelling{"crossstick", word::rim}, spelling{"xstick", word::rim}, spelling{"rand", word::rim},
    spelling{"randschlag", word::rim}, spelling{"cercle", word::rim}, spelling{"aro", word::rim},
    spelling{"cerchio", word::rim}, spelling{"kant", word::rim}, spelling{"kantslag", word::rim},
    // clap
    spelling{"clap", word::clap}, spelling{"claps", word::clap}, spelling{"handclap", word::clap},
    spelling{"handclaps", word::clap}, spelling{"cp", word::clap}, spelling{"palmas", word::clap},
    spelling{"klatschen", word::clap}, spelling{"handeklatschen", word::clap},
    spelling{"battimani", word::clap}, spelling{"claquement", word::clap}, spelling{"handklap", word::clap},
    spelling{"klap", word::clap}, spelling{"handklapp", word::clap}, spelling{"klapp", word::clap},
    // hi-hat
    spelling{"hat", word::hat}, spelling{"hats", word::hat}, spelling{"hihat", word::hat},
    spelling{"hihats", word::hat}, spelling{"hh", word::hat}, spelling{"chh", word::hat, word::closed},
    spelling{"ch", word::hat, word::closed}, spelling{"hhc", word::hat, word::closed},
    spelling{"ohh", word::hat, word::open}, spelling{"oh", word::hat, word::open},
    spelling{"hho", word::hat, word::open}, spelling{"phh", word::hat, word::pedal},
    spelling{"ph", word::hat, word::pedal}, spelling{"hhp", word::hat, word::pedal},
    spelling{"charleston", word::hat}, spelling{"charley", word::hat}, spelling{"charles", word::hat},
    spelling{"chimbal", word::hat}, spelling{"chimbau", word::hat}, spelling{"pratodechoque", word::hat},
    // cymbals and bells
    spelling{"cowbell", word::cowbell}, spelling{"cb", word::cowbell}, spelling{"kuhglocke", word::cowbell},
    spelling{"cencerro", word::cowbell}, spelling{"campanaccio", word::cowbell},
    spelling{"clochedevache", word::cowbell}, spelling{"koebel", word::cowbell},
    spelling{"koeienbel", word::cowbell}, spelling{"koskalla", word::cowbell},
    spelling{"ride", word::ride}, spelling{"rd", word::ride}, spelling{"conducao", word::ride},
    spelling{"bell", word::bell}, spelling{"glocke", word::bell}, spelling{"cloche", word::bell},
    spelling{"campana", word::bell},
    spelling{"china", word::china}, spelling{"chinese", word::china}, spelling{"chinoise", word::china},
    spelling{"chino", word::china}, spelling{"cinese", word::china},
    spelling{"splash", word::splash}, spelling{"spl", word::splash},
    spelling{"crash", word::crash}, spelling{"crsh", word::crash}, spelling{"cr", word::crash},
    spelling{"ataque", word::crash},
    spelling{"cymbal", word::cymbal}, spelling{"cymbals", word::cymbal}, spelling{"cym", word::cymbal},
    spelling{"cy", word::cymbal}, spelling{"becken", word::cymbal}, spelling{"cymbale", word::cymbal},
    spelling{"cymbales", word::cymbal}, spelling{"platillo", word::cymbal},
    spelling{"platillos", word::cymbal}, spelling{"plato", word::cymbal}, spelling{"piatto", word::cymbal},
    spelling{"piatti", word::cymbal}, spelling{"bekken", word::cymbal}, spelling{"bekkens", word::cymbal},
    spelling{"prato", word::cymbal}, spelling{"pratos", word::cymbal},
    // toms
    spelling{"tom", word::tom}, spelling{"toms", word::tom}, spelling{"tomtom", word::tom},
    spelling{"ft", word::tom, word::floor}, spelling{"lt", word::tom, word::low},
    spelling{"mt", word::tom, word::mid}, spelling{"ht", word::tom, word::high},
    spelling{"timpano", word::tom, word::floor}, spelling{"puka", word::tom}, spelling{"pukor", word::tom},
    spelling{"pukan", word::tom},
    // percussion
    spelling{"tambourine", word::tambourine}, spelling{"tamborine", word::tambourine},
    spelling{"tamb", word::tambourine}, spelling{"tambo", word::tambourine}, spelling{"tb", word::tambourine},
    spelling{"tambourin", word::tambourine}, spelling{"pandereta", word::tambourine},
    spelling{"pandero", word::tambourine}, spelling{"tamburello", word::tambourine},
    spelling{"schellenkranz", word::tambourine}, spelling{"tamboerijn", word::tambourine},
    spelling{"pandeiro", word::tambourine}, spelling{"pandeireta", word::tambourine},
    spelling{"tamburin", word::tambourine},
    spelling{"vibraslap", word::vibraslap},
    spelling{"bongo", word::bongo}, spelling{"bongos", word::bongo},
    spelling{"conga", word::conga}, spelling{"congas", word::conga}, spelling{"lc", word::conga, word::low},
    spelling{"mc", word::conga, word::mid}, spelling{"hc", word::conga, word::high},
    spelling{"tumbadora", word::conga}, spelling{"tumba", word::conga, word::low},
    spelling{"quinto", word::conga, word::high},
    spelling{"timbale", word::timbale}, spelling{"timbales", word::timbale}, spelling{"timbal", word::timbale},
    spelling{"agogo", word::agogo}, spelling{"cabasa", word::cabasa}, spelling{"cabaca", word::cabasa},
    spelling{"maraca", word::maracas}, spelling{"maracas", word::maracas}, spelling{"ma", word::maracas},
    spelling{"rassel", word::maracas}, spelling{"sambabal", word::maracas},
    spelling{"shaker", word::shaker}, spelling{"shakers", word::shaker}, spelling{"shake", word::shaker},
    spelling{"sh", word::shaker}, spelling{"ganza", word::shaker}, spelling{"chocalho", word::shaker},
    spelling{"caxixi", word::shaker},
    spelling{"whistle", word::whistle}, spelling{"silbato", word::whistle}, spelling{"sifflet", word::whistle},
    spelling{"pfeife", word::whistle}, spelling{"fischietto", word::whistle}, spelling{"fluit", word::whistle},
    spelling{"apito", word::whistle}, spelling{"vissla", word::whistle}, spelling{"visselpipa", word::whistle},
    spelling{"guiro", word::guiro}, spelling{"recoreco", word::guiro},
    spelling{"clave", word::clave}, spelling{"claves", word::clave}, spelling{"cl", word::clave},
    spelling{"legnetti", word::clave},
    spelling{"woodblock", word::woodblock}, spelling{"block", word::woodblock}, spelling{"wb", word::woodblock},
    spelling{"bloc", word::woodblock}, spelling{"bloque", word::woodblock}, spelling{"holzblock", word::woodblock},
    spelling{"houtblok", word::woodblock}, spelling{"blok", word::woodblock}, spelling{"bloco", word::woodblock},
    spelling{"cuica", word::cuica},
    spelling{"triangle", word::triangle}, spelling{"triangel", word::triangle},
    spelling{"triangulo", word::triangle}, spelling{"triangolo", word::triangle},
    // the sounds General MIDI 2 adds below and above the map
    spelling{"highq", word::high_q}, spelling{"hiq", word::high_q},
    spelling{"slap", word::slap}, spelling{"slapstick", word::slap}, spelling{"whip", word::slap},
    spelling{"scratch", word::scratch},
    spelling{"sticks", word::sticks},
    spelling{"square", word::square_click},
    spelling{"metronome", word::metronome}, spelling{"metronom", word::metronome},
    spelling{"metronomo", word::metronome}, spelling{"metro", word::metronome}, spelling{"click", word::metronome},
    spelling{"clic", word::metronome}, spelling{"klick", word::metronome},
    spelling{"jingle", word::jingle}, spelling{"jingles", word::jingle}, spelling{"sleigh", word::jingle},
    spelling{"schellen", word::jingle}, spelling{"cascabel", word::jingle}, spelling{"cascabeles", word::jingle},
    spelling{"bjallra", word::jingle},
    spelling{"belltree", word::bell_tree}, spelling{"chimes", word::bell_tree}, spelling{"marktree", word::bell_tree},
    spelling{"castanets", word::castanets}, spelling{"castanet", word::castanets},
    spelling{"castanuelas", word::castanets}, spelling{"castagnettes", word::castanets},
    spelling{"castagnette", word::castanets}, spelling{"kastagnetten", word::castanets},
    spelling{"castagnetten", word::castanets}, spelling{"castanholas", word::castanets},
    spelling{"kastanjetter", word::castanets}, spelling{"nacchere", word::castanets},
    spelling{"surdo", word::surdo}, spelling{"surdos", word::surdo},
    spelling{"cajon", word::cajon}, spelling{"kajon", word::cajon}, spelling{"cajons", word::cajon},
    // words that tell one drum of a kind from another
    spelling{"open", word::open}, spelling{"opn", word::open}, spelling{"offen", word::open},
    spelling{"ouvert", word::open}, spelling{"ouverte", word::open}, spelling{"abierto", word::open},
    spelling{"abierta", word::open}, spelling{"aperto", word::open}, spelling{"aberto", word::open},
    spelling{"aberta", word::open}, spelling{"oppen", word::open},
    spelling{"closed", word::closed}, spelling{"close", word::closed}, spelling{"cls", word::closed},
    spelling{"tight", word::closed}, spelling{"geschlossen", word::closed}, spelling{"ferme", word::closed},
    spelling{"fermee", word::closed}, spelling{"cerrado", word::closed}, spelling{"cerrada", word::closed},
    spelling{"chiuso", word::closed}, spelling{"dicht", word::closed}, spelling{"gesloten", word::closed},
    spelling{"fechado", word::closed}, spelling{"fechada", word::closed}, spelling{"stangd", word::closed},
    spelling{"half", word::half}, spelling{"semi", word::half}, spelling{"halb", word::half},
    spelling{"loose", word::half},
    spelling{"pedal", word::pedal}, spelling{"ped", word::pedal}, spelling{"foot", word::pedal},
    spelling{"chick", word::pedal}, spelling{"fuss", word::pedal}, spelling{"pedale", word::pedal},
    spelling{"pied", word::pedal}, spelling{"pie", word::pedal}, spelling{"voet", word::pedal},
    spelling{"pe", word::pedal}, spelling{"fot", word::pedal},
    spelling{"floor", word::floor}, spelling{"flr", word::floor}, spelling{"stand", word::floor},
    spelling{"piso", word::floor}, spelling{"basse", word::floor}, spelling{"vloer", word::floor},
    spelling{"chao", word::floor}, spelling{"golv", word::floor},
    spelling{"high", word::high}, spelling{"hi", word::high}, spelling{"hoch", word::high},
    spelling{"aigu", word::high}, spelling{"aigue", word::high}, spelling{"alto", word::high},
    spelling{"agudo", word::high}, spelling{"acuto", word::high}, spelling{"hoog", word::high},
    spelling{"hoge", word::high}, spelling{"hog", word::high}, spelling{"macho", word::high},
    spelling{"mid", word::mid}, spelling{"middle", word::mid}, spelling{"mittel", word::mid},
    spelling{"medium", word::mid}, spelling{"medio", word::mid}, spelling{"midden", word::mid},
    spelling{"mellan", word::mid},
    spelling{"low", word::low}, spelling{"lo", word::low}, spelling{"tief", word::low},
    spelling{"grave", word::low}, spelling{"bajo", word::low}, spelling{"basso", word::low},
    spelling{"laag", word::low}, spelling{"lage", word::low}, spelling{"lag", word::low},
    spelling{"hembra", word::low},
    spelling{"mute", word::mute}, spelling{"muted", word::mute},
    spelling{"long", word::long_sound},
    spelling{"push", word::push}, spelling{"pull", word::pull},
    // A bass of a synthesizer or a bass line, not the drum: a note name
    // (C2, F#, Bb) tells it too.
    spelling{"sub", word::bass_sound}, spelling{"synth", word::bass_sound}, spelling{"line", word::bass_sound},
    spelling{"a", word::bass_sound}, spelling{"b", word::bass_sound}, spelling{"c", word::bass_sound},
    spelling{"d", word::bass_sound}, spelling{"e", word::bass_sound}, spelling{"f", word::bass_sound},
    spelling{"g", word::bass_sound}, spelling{"ab", word::bass_sound}, spelling{"bb", word::bass_sound},
    spelling{"db", word::bass_sound}, spelling{"eb", word::bass_sound}, spelling{"gb", word::bass_sound},
    // microphones that hear the whole kit
    spelling{"overhead", word::overhead}, spelling{"overheads", word::overhead}, spelling{"ohl", word::overhead},
    spelling{"ohr", word::overhead}, spelling{"room", word::overhead}, spelling{"rooms", word::overhead},
    spelling{"amb", word::overhead}, spelling{"ambience", word::overhead}, spelling{"ambiance", word::overhead},
    spelling{"ambient", word::overhead},
    spelling{"l", word::side}, spelling{"r", word::side}, spelling{"left", word::side},
    spelling{"right", word::side}, spelling{"links", word::side}, spelling{"rechts", word::side},
    spelling{"gauche", word::side}, spelling{"droite", word::side}, spelling{"stereo", word::side},
    spelling{"drum", word::filler}, spelling{"drums", word::filler}, spelling{"trommel", word::filler},
    spelling{"caisse", word::filler}, spelling{"tambor", word::filler}, spelling{"tamburo", word::filler},
    spelling{"rack", word::filler}, spelling{"kit", word::filler}, spelling{"trom", word::filler},
    spelling{"trumma", word::filler}, spelling{"trumman", word::filler}, spelling{"hange", word::filler},
    spelling{"hang", word::filler},
};

constexpr std::array word_part_table = {
    spelling{"op", word::open}, spelling{"cl", word::closed}, spelling{"fl", word::floor},
    spelling{"lo", word::low}, spelling{"hi", word::high},
};

constexpr std::array rule_table = {
    note_rule{37, {word::rim}},
    note_rule{36, {word::kick}},
    // A cajon's bass is the cajon's.
    note_rule{0, {word::cajon}, 0, rule_outcome::drum_off_map},
    note_rule{0, {word::bass, word::bass_sound}, 0, rule_outcome::no_drum},
    note_rule{36, {word::bass}},
    note_rule{38, {word::snare}},
    note_rule{39, {word::clap}},
    note_rule{semi_open_hat_note, {word::hat, word::half}},
    note_rule{44, {word::hat, word::pedal}},
    note_rule{46, {word::hat, word::open}},
    note_rule{42, {word::hat}},
    note_rule{56, {word::cowbell}},
    note_rule{34, {word::metronome, word::bell}},
    note_rule{83, {word::jingle}},
    note_rule{84, {word::bell_tree}},
    note_rule{53, {word::ride, word::bell}},
    note_rule{51, {word::ride}},
    note_rule{53, {word::bell}},
    note_rule{52, {word::china}},
    note_rule{55, {word::splash}},
    note_rule{49, {word::crash}},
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
    // A slap is a stroke of its own, neither the open nor the mute one.
    note_rule{0, {word::conga, word::slap}, 0, rule_outcome::drum_off_map},
    note_rule{62, {word::conga, word::mute}},
    note_rule{64, {word::conga, word::low}},
    note_rule{63, {word::conga}},
    note_rule{66, {word::timbale, word::low}},
    note_rule{65, {word::timbale}},
    note_rule{68, {word::agogo, word::low}},
    note_rule{67, {word::agogo}},
    note_rule{69, {word::cabasa}},
    note_rule{70, {word::maracas}},
    note_rule{82, {word::shaker}},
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
    note_rule{27, {word::high_q}},
    note_rule{28, {word::slap}},
    note_rule{30, {word::scratch, word::pull}},
    note_rule{29, {word::scratch}},
    note_rule{31, {word::sticks}},
    note_rule{32, {word::square_click}},
    note_rule{33, {word::metronome}},
    note_rule{85, {word::castanets}},
    note_rule{86, {word::surdo, word::mute}},
    note_rule{87, {word::surdo}},
    note_rule{0, {word::overhead}, 0, rule_outcome::overhead},
};

// Every note a second sample of a kind may take. Notes of no kind here
// (37, 39, the hi-hats, 52 to 56, 58, 69, 75, ...) have their own kind.
// Only the kinds of one sound on several notes fill: the mute and open
// strokes of a cuica or a triangle are different sounds.
constexpr std::array kind_table = {
    note_kind{"kick", {35, 36}, true},
    note_kind{"snare", {38, 40}, true},
    note_kind{"tom", {41, 43, 45, 47, 48, 50}, true},
    note_kind{"crash", {49, 57}, true},
    note_kind{"ride", {51, 59}, true},
    note_kind{"shaker", {70, 82}, true},
    note_kind{"bongo", {60, 61}},
    note_kind{"conga", {62, 63, 64}},
    note_kind{"timbale", {65, 66}},
    note_kind{"agogo", {67, 68}},
    note_kind{"whistle", {71, 72}},
    note_kind{"guiro", {73, 74}},
    note_kind{"wood block", {76, 77}},
    note_kind{"cuica", {78, 79}},
    note_kind{"triangle", {80, 81}},
    note_kind{"surdo", {86, 87}},
};

constexpr std::array choke_table = {
    choke_pair{"hihat", {42, 44, 46, semi_open_hat_note}},
    choke_pair{"whistle", {71, 72}},
    choke_pair{"guiro", {73, 74}},
    choke_pair{"cuica", {78, 79}},
    choke_pair{"triangle", {80, 81}},
    choke_pair{"surdo", {86, 87}},
};

bool is_lower(char c) { return c >= 'a' && c <= 'z'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return is_lower(c) || is_upper(c); }

// The Latin-1 letters of the kits' languages without their accents, in the
// case they had (U+00C0 to U+00FF; "" where the character is no letter).
constexpr std::array<std::string_view, 64> latin1_letters = {
    "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I", "I",
    "D", "N", "O", "O", "O", "O", "O", "", "O", "U", "U", "U", "U", "Y", "TH", "ss",
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",
    "d", "n", "o", "o", "o", "o", "o", "", "o", "u", "u", "u", "u", "y", "th", "y"};

// The name as ASCII: accents taken off the letters of Latin-1, every other
// character beyond ASCII a blank, which parts words.
std::string ascii_letters(std::string_view stored_name)
{
    const std::string shown = display_name(stored_name, code_page::utf8);
    std::string ascii;
    for (std::size_t at = 0; at < shown.size();) {
        // display_name gives valid UTF-8: every character decodes.
        const utf8::character c = utf8::character_at(shown, at);
        at += c.bytes;
        if (c.code < 0x80)
            ascii.push_back(static_cast<char>(c.code));
        else if (c.code >= 0xC0 && c.code <= 0xFF && !latin1_letters[c.code - 0xC0].empty())
            ascii += latin1_letters[c.code - 0xC0];
        else
            ascii.push_back(' ');
    }
    return ascii;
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

std::vector<name_token> split_words(std::string_view name)
{
    std::vector<name_token> words;
    name_token current;
    const auto end_word = [&](char next) {
        if (current.text.empty())
            return;
        current.number = is_digit(current.text[0]);
        current.size = current.number && (next == '"' || next == '\'');
        words.push_back(current);
        current = {};
    };
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (!is_letter(c) && !is_digit(c)) {
            end_word(c);
            continue;
        }
        if (!current.text.empty() && splits_before(name, i))
            end_word(c);
        current.text.push_back(ascii_lower(c));
    }
    end_word('\0');
    return words;
}

const spelling* find_in(std::span<const spelling> table, std::string_view text)
{
    for (const spelling& s : table) {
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
    return find_in(spelling_table, text);
}

using word_set = std::bitset<static_cast<std::size_t>(word::count)>;

struct name_reading {
    word_set words;
    unsigned index = 0;  // the first number from 1 to 9 that is no size; 0 when none
    bool drum_seen = false;
};

void add(name_reading& reading, word w)
{
    reading.words.set(static_cast<std::size_t>(w));
    reading.drum_seen = reading.drum_seen || is_drum_word(w);
}

void add(name_reading& reading, const spelling& s)
{
    add(reading, s.first);
    if (s.second != word::none)
        add(reading, s.second);
}

// Whether `text` is a spelling, or splits wholly into pieces that are; the
// split with the fewest pieces is taken. Adds what it stands for.
bool read_compound(std::string_view text, name_reading& reading)
{
    if (const spelling* whole = find_in(spelling_table, text)) {
        add(reading, *whole);
        return true;
    }
    // fewest[i]: fewest pieces that make up text[0, i); from[i]: where the
    // last of them starts. text is a name's words, at most a few dozen bytes.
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
        add(reading, *find_piece(text.substr(from[end], end - from[end])));
    return true;
}

// A word on its own; a two-letter one after a drum word is a word part.
void read_single(const std::string& text, name_reading& reading)
{
    if (text.size() == 2 && reading.drum_seen) {
        if (const spelling* part = find_in(word_part_table, text)) {
            add(reading, *part);
            return;
        }
    }
    read_compound(text, reading);
}

bool is_side(const name_token& token)
{
    const spelling* s = token.number ? nullptr : find_in(spelling_table, token.text);
    return s != nullptr && s->first == word::side;
}

// The drum machine's "OH" is an open hat; "OH L" and "OH R" are the pair of
// overhead microphones.
bool overhead_pair(std::span<const name_token> words, std::size_t at)
{
    return words[at].text == "oh" && at + 1 < words.size() && is_side(words[at + 1]);
}

// Words apart may be one word written apart ("hi hat", "bass drum",
// "grosse caisse"): up to three neighbours are tried together before each
// alone.
name_reading read_words(std::span<const name_token> words)
{
    name_reading reading;
    std::size_t at = 0;
    while (at < words.size()) {
        if (words[at].number) {
            const std::string& digits = words[at].text;
            const bool one_digit = digits.find_first_not_of('0') == digits.size() - 1;
            if (reading.index == 0 && one_digit && !words[at].size && digits.back() != '0')
                reading.index = static_cast<unsigned>(digits.back() - '0');
            // The TR-808's bass is a tone, its bass drum a drum.
            if (digits == "808")
                add(reading, word::bass_sound);
            ++at;
            continue;
        }
        if (overhead_pair(words, at)) {
            add(reading, word::overhead);
            at += 2;
            continue;
        }
        std::size_t taken = 1;
        for (std::size_t count = 3; count >= 2; --count) {
            if (at + count > words.size())
                continue;
            std::string joined;
            bool letters_only = true;
            for (std::size_t i = at; i < at + count; ++i) {
                joined += words[i].text;
                letters_only = letters_only && !words[i].number;
            }
            if (letters_only && read_compound(joined, reading)) {
                taken = count;
                break;
            }
        }
        if (taken == 1)
            read_single(words[at].text, reading);
        at += taken;
    }
    return reading;
}

bool rule_matches(const note_rule& rule, const name_reading& reading)
{
    if (rule.index != 0 && rule.index != reading.index)
        return false;
    for (const word w : rule.words) {
        if (w != word::none && !reading.words.test(static_cast<std::size_t>(w)))
            return false;
    }
    return true;
}

}  // namespace

std::vector<name_token> name_tokens(std::string_view stored_name)
{
    return split_words(ascii_letters(stored_name));
}

name_sense read_sense(std::span<const name_token> tokens)
{
    const name_reading reading = read_words(tokens);
    for (const note_rule& rule : rule_table) {
        if (rule_matches(rule, reading))
            return {true, rule.outcome, rule.note};
    }
    return {};
}

bool names_kick(std::span<const name_token> tokens)
{
    const name_sense sense = read_sense(tokens);
    return sense.matched && sense.outcome == rule_outcome::note && sense.note == 36;
}

bool names_hat(std::span<const name_token> tokens)
{
    return read_words(tokens).words.test(static_cast<std::size_t>(word::hat));
}

std::string_view word_label(word w)
{
    switch (w) {
    case word::none: return "";
    case word::kick: return "kick";
    case word::snare: return "snare";
    case word::rim: return "rim";
    case word::clap: return "clap";
    case word::hat: return "hat";
    case word::cowbell: return "cowbell";
    case word::ride: return "ride";
    case word::bell: return "bell";
    case word::china: return "china";
    case word::splash: return "splash";
    case word::crash: return "crash";
    case word::cymbal: return "cymbal";
    case word::tom: return "tom";
    case word::tambourine: return "tambourine";
    case word::vibraslap: return "vibraslap";
    case word::bongo: return "bongo";
    case word::conga: return "conga";
    case word::timbale: return "timbale";
    case word::agogo: return "agogo";
    case word::cabasa: return "cabasa";
    case word::maracas: return "maracas";
    case word::shaker: return "shaker";
    case word::whistle: return "whistle";
    case word::guiro: return "guiro";
    case word::clave: return "clave";
    case word::woodblock: return "woodblock";
    case word::cuica: return "cuica";
    case word::triangle: return "triangle";
    case word::high_q: return "high q";
    case word::slap: return "slap";
    case word::scratch: return "scratch";
    case word::sticks: return "sticks";
    case word::square_click: return "square click";
    case word::metronome: return "metronome";
    case word::jingle: return "jingle";
    case word::bell_tree: return "bell tree";
    case word::castanets: return "castanets";
    case word::surdo: return "surdo";
    case word::cajon: return "cajon";
    case word::bass: return "bass";
    case word::open: return "open";
    case word::closed: return "closed";
    case word::half: return "half";
    case word::pedal: return "pedal";
    case word::floor: return "floor";
    case word::high: return "high";
    case word::mid: return "mid";
    case word::low: return "low";
    case word::mute: return "mute";
    case word::long_sound: return "long";
    case word::push: return "push";
    case word::pull: return "pull";
    case word::bass_sound: return "bass sound";
    case word::overhead: return "overhead";
    case word::side: return "side";
    case word::filler: return "";
    case word::count: return "";
    }
    return "";
}

std::span<const spelling> spellings() { return spelling_table; }
std::span<const spelling> word_parts() { return word_part_table; }
std::span<const note_rule> note_rules() { return rule_table; }
std::span<const note_kind> note_kinds() { return kind_table; }
std::span<const choke_pair> choke_pairs() { return choke_table; }

}  // namespace zeverive
