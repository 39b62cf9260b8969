// The man page's NOTE MAP section, printed from the note map's own tables so
// that the page can't tell another story than the code.
#include "instrument/instrument.h"
#include "instrument/layer_words.h"
#include "instrument/note_table.h"

#include <string>

namespace zeverive {

namespace {

// Joins the labels of a rule's words, passing over unused places (word::none), and adds the index
// last. An index of 0 means the rule asks for none; a rule of the word labelled kick with index 2
// gives "kick + 2".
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
    if (rule.index != 0)
        text += " + " + std::to_string(rule.index);
    return text;
}

// A spelling that stands for two words is listed under its first word only, with the second in
// brackets, so the list of the second word doesn't show it.
std::string spellings_of(std::span<const spelling> table, word w)
{
    std::string text;
    for (const spelling& s : table) {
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

std::string note_name(std::uint8_t note)
{
    const std::string_view name = general_midi_name(note, true);
    // Reached for every note outside 27 to 87, whatever its rule means by it. A rule for another
    // note without a name would need a case of its own here.
    if (name.empty())
        return "Semi-Open Hi-Hat (no General MIDI note)";
    // Without the second argument only General MIDI's own names are found, so an empty answer here
    // means the name came from the second version: 82 gives "Shaker (General MIDI 2)".
    if (general_midi_name(note).empty())
        return std::string(name) + " (General MIDI 2)";
    return std::string(name);
}

// What a line gives that is no note.
std::string_view outcome_text(rule_outcome outcome)
{
    switch (outcome) {
    // Empty because note_map_manual prints the note's number and name for this outcome and doesn't
    // ask here. The switch has no default, so a compiler that checks enum switches can point out a
    // new outcome.
    case rule_outcome::note: return "";
    case rule_outcome::drum_off_map: return "a drum of no General MIDI note";
    case rule_outcome::no_drum: return "no drum";
    case rule_outcome::overhead: return "a microphone of the whole kit, no drum";
    }
    return "";
}

// These texts are roff source: a request such as .B counts only at the start of a line, so the
// line ends inside the strings matter, and a backslash is doubled to reach the page as one. The
// rules of word cutting told here are written by hand, not drawn from a table, and must change
// along with the code that reads names.
constexpr std::string_view manual_opening =
    ".SH \"NOTE MAP\"\n"
    "The instrument files give each sample a note of the General MIDI drum\n"
    "map, the same note in every format, so that a General MIDI drum track\n"
    "plays the kit right, and never plays a sample on a note that is not\n"
    "meant for it.\n"
    "The note is guessed from the sample's name as the kit stores it.\n"
    "Accents are taken off the letters of Latin-1 (an e with an accent is\n"
    "an e, a German sharp s is ss),\n"    "and the name is cut into words at every other character that is not\n"
    "an ASCII letter or digit, between letters and digits, and before a\n"
    "capital that follows a small letter:\n"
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
    "A word of two letters counts only on its own: there it is a drum\n"
    "machine's pad name\n"
    ".RB ( CL\n"
    "is\n"
    ".IR clave ),\n"
    "but after a word that names a drum it is one of the word parts listed\n"
    "below\n"
    ".RB ( \"Hat Cl\"\n"
    "is\n"
    ".I hat\n"
    "and\n"
    ".IR closed ).\n"
    "An overhead's side word after\n"
    ".B OH\n"
    "makes it an overhead microphone\n"
    ".RB ( \"OH L\" ),\n"
    "while\n"
    ".B OH\n"
    "alone is an open hat.\n"
    "Each word of a line below stands for the word in italics that begins\n"
    "the line:\n";

// The promise that the first line wins holds because note_map_manual prints note_rules() in the
// table's own order. The inch mark is written \(dq since a bare double quote would delimit a
// macro's argument.
constexpr std::string_view manual_rules_opening =
    ".PP\n"
    "The first line below whose words are all in the name gives the\n"
    "sample its note.\n"
    "A number on the line is an index that the name must hold: a number\n"
    "from 1 to 9 (also written\n"
    ".BR 02 ),\n"
    "the first in the name, that no\n"
    ".B \\(dq\n"
    "or\n"
    ".B '\n"
    "follows; longer numbers, such as a drum machine's\n"
    ".B 808\n"
    "or a cymbal's size\n"
    ".BR 18\\(dq ,\n"
    "are no index.\n";

// Nearest means by place in the kind's list here, as kind_notes_nearest sorts it, whereas the
// fills told of in manual_fills go by the difference of note numbers, as in fill_notes.
constexpr std::string_view manual_kinds_opening =
    ".PP\n"
    "No note is given twice.\n"
    "Once each note has gone to the first sample in kit order that asks for\n"
    "it, a later sample of the same kind of drum takes the free note of its\n"
    "kind nearest its own (of two as near, the lower); the kinds of more\n"
    "than one note are:\n";

// Ends the list of kinds and, with its last sentence, opens the list of choke pairs. The notes 51
// and 59 are typed in, so they must follow the table of kinds by hand.
constexpr std::string_view manual_fills =
    ".PP\n"
    "A note of a kind that fills, which no instrument has, plays the\n"
    "instrument of its kind nearest in note number (of two as near, the\n"
    "lower): a kit of one tom plays it on every tom note, a lone ride on 51\n"
    "and 59.\n"
    "Notes whose sounds cut each other off, as one cymbal or one hand\n"
    "does:\n";

// The numbers are typed in and must agree with the code: 88 is 82 plus the six names above the map
// and 26 is one below 27, as in off_map_order, while 36 upward and 35 downward are the two loops
// of pad_order. The limit of 128 instruments stands for max_mapped_instruments, and the kick and
// crash examples rest on the rules and kinds.
constexpr std::string_view manual_closing =
    ".PP\n"
    "Every other note of the map has a kind of its own.\n"
    "An instrument whose name matches no line, or only a line that gives no\n"
    "note, and one of a kind whose notes are all taken, takes a note that no\n"
    "part of General MIDI or General MIDI 2 plays, in kit order: from 88\n"
    "upward, then from 26 downward; when those are used up, the General\n"
    "MIDI 2 notes 27 to 34 and 82 to 87 that no instrument has and no fill\n"
    "plays.\n"
    "So a lone\n"
    ".B Kick 2\n"
    "plays on 36, a second kick on 35, a second crash on 57, and a sample\n"
    "that means no drum never sounds in a General MIDI groove.\n"
    "A kit none of whose names the map knows keeps the layout of a pad\n"
    "controller instead: its samples take the notes from 36 upward, then\n"
    "from 35 downward, in kit order (an overhead still goes off the map).\n"
    "A line of a note map file given with\n"
    ".B \\-m\n"
    "comes before all of this: the first line that names a note gives it to\n"
    "every sample whose first matching line it is; those samples are one\n"
    "instrument.\n"
    "Only the first 128 instruments of a kit get notes; the others, and any\n"
    "for which no note is left, are left unmapped.\n";

constexpr std::string_view manual_layers_opening =
    ".PP\n"
    "Samples whose names differ only by layer words and name the same drum\n"
    "are one instrument on one note: its velocity layers, the round robins\n"
    "of each layer and its microphones.\n"
    "The layer words, each a word of its own in the name:\n";

// Goes on in the middle of the velocity item, right after the words from dynamic_words(), and ends
// with a semicolon because the microphone item comes next.
constexpr std::string_view manual_layers_numbers =
    "(the words of one rank, or of two of these kinds, are ordered by\n"
    "loudness); or\n"
    ".B v1\n"
    "to\n"
    ".BR v99 ;\n"
    "or\n"
    ".B vel\n"
    "and a velocity\n"
    ".RB ( \"vel 64\" );\n"
    ".IP \\(bu 2\n"
    "round robins, which take turns:\n"
    ".B rr\n"
    "or\n"
    ".B take\n"
    "and a number\n"
    ".RB ( rr2 ,\n"
    ".BR \"take 3\" ),\n"
    "and\n"
    ".B alt\n"
    "(the sample without it comes first);\n";

// Continues the microphone list, whose last table word ends in a comma. The words here count only
// under a condition, which the plain list can't express.
constexpr std::string_view manual_layers_closing =
    ".BR bot ,\n"
    ".B sub\n"
    "after a kick word\n"
    ".RB ( \"Kick Sub\" ,\n"
    "while\n"
    ".B \"Sub Bass\"\n"
    "is a bass), and\n"
    ".B close\n"
    "except after a hat word, where it means closed.\n"
    ".PP\n"
    "Numbers alone never make layers:\n"
    ".B \"Kick 1\"\n"
    "and\n"
    ".B \"Kick 2\"\n"
    "are two kicks.\n"
    "Where the words give no order, the layers are ordered by the loudness\n"
    "(root mean square) of their samples, read from the kit.\n"
    "Each layer plays an even share of the velocities 0 to 127.\n"
    "The note is read from the name without its layer words.\n"
    "Under a line of a\n"
    ".B \\-m\n"
    "map, samples that are one instrument by these words keep its layers;\n"
    "the others the line matches become the note's velocity layers in kit\n"
    "order.\n";

}  // namespace

// Builds the section strictly from top to bottom, with fixed texts and tables in turn. Several
// fixed texts end in the sentence that introduces the next table, or begin in the middle of one,
// so neither the order of the pieces nor their edges can change alone.
std::string note_map_manual()
{
    // The lists are tables of a line an entry: after the first entry, no
    // space between entries.
    std::string text(manual_opening);
    // Lists the words whose enum values run from kick up to, but not including, filler, which gets
    // its own sentence below. The place of a new word in the enum thus decides whether and where
    // the page shows it.
    for (std::size_t w = static_cast<std::size_t>(word::kick); w < static_cast<std::size_t>(word::filler); ++w) {
        text += ".TP 12\n.I " + std::string(word_label(static_cast<word>(w))) + "\n";
        text += spellings_of(spellings(), static_cast<word>(w)) + "\n";
        if (w == static_cast<std::size_t>(word::kick))
            text += ".PD 0\n";
    }
    // A .PD without a number brings back the usual spacing; without it the paragraphs after the
    // list would be set as tight as its entries. The later lists end the same way.
    text += ".PD\n.PP\nThese words stand for nothing, but split words written together:\n";
    text += spellings_of(spellings(), word::filler) + ".\n";
    text += ".PP\nAfter a word that names a drum, these two-letter words are word parts:\n";
    for (const spelling& part : word_parts()) {
        text += ".TP 12\n.I " + std::string(word_label(part.first)) + "\n" + std::string(part.text) + "\n";
        // The first entry is known by its address, so the loop must go by reference and
        // word_parts() must give the same storage at each call. The lists of rules, kinds and
        // choke pairs below need the same of their tables.
        if (&part == &word_parts().front())
            text += ".PD 0\n";
    }
    text += ".PD\n";
    text += manual_rules_opening;
    for (const note_rule& rule : note_rules()) {
        if (rule.outcome == rule_outcome::note) {
            text += ".TP 5\n.B " + std::to_string(rule.note) + "\n";
            text += note_name(rule.note) + ": " + rule_words(rule) + "\n";
        } else {
            // A rule that gives no note shows a dash in the number's place, and still has to be
            // listed, since it can match before the rules under it.
            text += ".TP 5\n.B \\-\n";
            text += std::string(outcome_text(rule.outcome)) + ": " + rule_words(rule) + "\n";
        }
        if (&rule == &note_rules().front())
            text += ".PD 0\n";
    }
    text += ".PD\n";
    text += manual_kinds_opening;
    for (const note_kind& kind : note_kinds()) {
        text += ".TP 12\n.I " + std::string(kind.label) + "\n";
        std::string notes;
        for (const std::uint8_t note : kind.notes) {
            // A zero ends a list shorter than its array, so note 0 can't be a member of a kind.
            // The choke pairs below are read the same way.
            if (note == 0)
                break;
            notes += (notes.empty() ? "" : ", ") + std::to_string(note);
        }
        text += notes + (kind.fills ? " (fills)" : "") + "\n";
        if (&kind == &note_kinds().front())
            text += ".PD 0\n";
    }
    text += ".PD\n";
    text += manual_fills;
    for (const choke_pair& pair : choke_pairs()) {
        text += ".TP 12\n.I " + std::string(pair.label) + "\n";
        std::string notes;
        for (const std::uint8_t note : pair.notes) {
            if (note == 0)
                break;
            notes += (notes.empty() ? "" : ", ") + std::to_string(note);
        }
        text += notes + "\n";
        if (&pair == &choke_pairs().front())
            text += ".PD 0\n";
    }
    text += ".PD\n";
    text += manual_closing;
    text += manual_layers_opening;
    std::string dynamics;
    unsigned rank = 0;
    for (const dynamic_word& dynamic : dynamic_words()) {
        // The test against the rank before works only if the table runs from soft to loud with
        // equal ranks side by side: ranks 1, 1, 2 give "a = b < c". The first word gets no sign,
        // so the starting value of rank doesn't matter.
        dynamics += dynamics.empty() ? "" : dynamic.rank == rank ? " = " : " < ";
        dynamics += dynamic.text;
        rank = dynamic.rank;
    }
    text += ".IP \\(bu 2\nvelocity layers, from the softest:\n" + dynamics + "\n";
    text += manual_layers_numbers;
    std::string microphones;
    // The comma after the last word is wanted, as manual_layers_closing carries the list on.
    for (const std::string_view microphone : plain_microphone_words())
        microphones += std::string(microphone) + ", ";
    text += ".IP \\(bu 2\nmicrophones, which sound together:\n" + microphones + "\n";
    text += manual_layers_closing;
    return text;
}

}  // namespace zeverive
