// The man page's NOTE MAP section, printed from the note map's own tables so
// that the page can't tell another story than the code.
#include "instrument/instrument.h"
#include "instrument/note_table.h"

#include <string>

namespace zeverive {

namespace {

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
    const std::string_view name = general_midi_name(note);
    return name.empty() ? "Semi-Open Hi-Hat (no General MIDI note)" : std::string(name);
}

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
    "Each word of a line below stands for the word in italics that begins\n"
    "the line:\n";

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

constexpr std::string_view manual_kinds_opening =
    ".PP\n"
    "No note is given twice.\n"
    "Once each note has gone to the first sample in kit order that asks for\n"
    "it, a later sample of the same kind of drum takes the free note of its\n"
    "kind nearest its own (of two as near, the lower); the kinds of more\n"
    "than one note are:\n";

constexpr std::string_view manual_closing =
    ".PP\n"
    "Every other note of the map has a kind of its own.\n"
    "A sample whose name matches no line, and a sample of a kind whose\n"
    "notes are all taken, takes a note that no General MIDI part plays, in\n"
    "kit order: from 82 upward, then from 34 downward.\n"
    "So a lone\n"
    ".B Kick 2\n"
    "plays on 36, a second kick on 35, a second crash on 57, and a sample\n"
    "that means no drum never sounds in a General MIDI groove.\n"
    "A kit none of whose names the map knows keeps the layout of a pad\n"
    "controller instead: its samples take the notes from 36 upward, then\n"
    "from 35 downward, in kit order.\n"
    "A line of a note map file given with\n"
    ".B \\-m\n"
    "comes before all of this: the first sample it matches gets its note,\n"
    "the others it matches take notes off the map.\n"
    "Only the first 128 samples of a kit get notes; the others, and any\n"
    "for which no note is left, are left unmapped.\n";

}  // namespace

std::string note_map_manual()
{
    // The lists are tables of a line an entry: after the first entry, no
    // space between entries.
    std::string text(manual_opening);
    for (std::size_t w = static_cast<std::size_t>(word::kick); w < static_cast<std::size_t>(word::filler); ++w) {
        text += ".TP 12\n.I " + std::string(word_label(static_cast<word>(w))) + "\n";
        text += spellings_of(spellings(), static_cast<word>(w)) + "\n";
        if (w == static_cast<std::size_t>(word::kick))
            text += ".PD 0\n";
    }
    text += ".PD\n.PP\nThese words stand for nothing, but split words written together:\n";
    text += spellings_of(spellings(), word::filler) + ".\n";
    text += ".PP\nAfter a word that names a drum, these two-letter words are word parts:\n";
    for (const spelling& part : word_parts()) {
        text += ".TP 12\n.I " + std::string(word_label(part.first)) + "\n" + std::string(part.text) + "\n";
        if (&part == &word_parts().front())
            text += ".PD 0\n";
    }
    text += ".PD\n";
    text += manual_rules_opening;
    for (const note_rule& rule : note_rules()) {
        text += ".TP 5\n.B " + std::to_string(rule.note) + "\n";
        text += note_name(rule.note) + ": " + rule_words(rule) + "\n";
        if (&rule == &note_rules().front())
            text += ".PD 0\n";
    }
    text += ".PD\n";
    text += manual_kinds_opening;
    for (const note_kind& kind : note_kinds()) {
        text += ".TP 12\n.I " + std::string(kind.label) + "\n";
        std::string notes;
        for (const std::uint8_t note : kind.notes) {
            if (note == 0)
                break;
            notes += (notes.empty() ? "" : ", ") + std::to_string(note);
        }
        text += notes + "\n";
        if (&kind == &note_kinds().front())
            text += ".PD 0\n";
    }
    text += ".PD\n";
    text += manual_closing;
    return text;
}

}  // namespace zeverive
