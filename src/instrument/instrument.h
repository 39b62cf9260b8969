// Instrument files for a converted kit: the bytes that make a kit folder of
// WAV files playable in Hydrogen, DrumGizmo, SoundFont 2 players and SFZ
// players. Every function here is pure: it takes a description of the kit
// and returns bytes, so the caller publishes each file through the same
// complete-or-absent path as the WAV files.
#pragma once

#include "names/names.h"  // display_name
#include "wav/pcm.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zeverive {

struct instrument_sample {
    // The name as the kit stores it: up to 32 bytes of anything, often
    // Windows-1252, maybe empty, maybe with control bytes.
    std::string stored_name;
    // The exact name of the sample's WAV file in the kit folder, which the
    // files reference byte for byte. The caller guarantees valid UTF-8 of
    // characters XML can hold (no control characters, no U+FFFE or U+FFFF),
    // no '/', and no other sample of the kit of that name.
    std::string file_name;
    // pcm::bytes_per_frame for each frame of the samples' sound; at least
    // one frame.
    std::uint32_t data_bytes = 0;
};

struct instrument_kit {
    std::string name;  // the kit's file name without .drumkit; bytes as stored_name
    // In kit order; at least one: a drumkit of no instrument is none.
    std::vector<instrument_sample> samples;
};

// ---- the note map ------------------------------------------------------------

// Only the first 128 samples in kit order get notes: there are no more.
inline constexpr std::size_t max_mapped_samples = 128;

enum class note_source {
    chosen,        // the note a line of the user's note map gives it
    named,         // the note of the General MIDI drum map that its name asks for
    second,        // its kind's note is an earlier sample's: another note of its kind
    off_map,       // no drum, or none of its kind's notes left: a note no General MIDI part plays
    pad,           // no name of the kit means a drum: the pads' layout from 36 upward
    no_note_left,  // every note it may take is taken
    unmapped,      // beyond the first 128 samples: no note
};

struct note_assignment {
    note_source source = note_source::unmapped;
    std::uint8_t note = 0;  // 0 to 127; means nothing when no_note_left or unmapped
};

// The note the map gives a name, before other samples of the kit are looked
// at; none when no line of the map matches.
std::optional<std::uint8_t> named_note(std::string_view stored_name);

// What one sample asks for: a note from the user's map, else one its name
// asks for, else none.
struct note_request {
    std::optional<std::uint8_t> chosen;
    std::optional<std::uint8_t> named;
};

// One assignment per sample, in kit order, so that a General MIDI part
// never plays a sample that is not meant for it: chosen notes first, then
// named ones, each to the first sample in kit order that asks; then the
// second samples of a kind take the free note of their kind nearest their
// own (a second kick 35, a second snare 40, a tom a free tom's); what is
// left, like names of no drum, takes notes off the map, 82 upward, then 34
// downward, in kit order. A kit in which nothing asks for a note keeps the
// pads' layout instead: 36 upward, then 35 downward. No note is given twice.
std::vector<note_assignment> assign_notes(const std::vector<note_request>& requests);

// assign_notes of names read by the table alone.
std::vector<note_assignment> assign_notes(const std::vector<std::string>& stored_names);

// A user's note map: lines of a note and a wildcard pattern; the first
// line whose pattern matches a sample's name gives it its note.
struct note_map_line {
    std::uint8_t note = 0;
    std::string pattern;  // UTF-8; '*' any run of characters, '?' one
};

using note_map = std::vector<note_map_line>;

enum class note_map_result { read, bad_line };

struct parsed_note_map {
    note_map_result result = note_map_result::read;
    note_map lines;
    std::size_t bad_line = 0;  // counted from 1, when bad_line
};

// Lines "NOTE PATTERN": NOTE is 0 to 127 or the longest General MIDI drum
// name (any case) that begins the line; blank lines and lines whose first
// non-blank character is '#' are comments. LF or CR LF ends a line.
parsed_note_map parse_note_map(std::string_view text);

// The note of the first line whose pattern matches the name (UTF-8) as a
// whole, in any case as the kit folders fold it (fold_case); none when no
// line matches.
std::optional<std::uint8_t> chosen_note(const note_map& map, std::string_view name);

// The note of every sample of the kit: the user's map matched against each
// file's name without ".wav" (the name -k gives it), then the table.
std::vector<note_assignment> kit_notes(const instrument_kit& kit, const note_map& map = {});

// The General MIDI name of a drum note ("Acoustic Snare"), empty outside 35
// to 81.
std::string_view general_midi_name(std::uint8_t note);

// "38 Acoustic Snare", "82" for a note off the map, "-" for none.
std::string note_text(const note_assignment& assignment);

// The man page's NOTE MAP section, from its ".SH" line to its last line,
// made from the same tables the map uses.
std::string note_map_manual();

// ---- names ---------------------------------------------------------------------

// What the players show for a sample: its display name without a trailing
// ".wav"; when that leaves nothing, its file name without ".wav".
std::string sample_display_name(const instrument_sample& sample);

// For XML text and attribute values: & < > " ' as entities.
std::string xml_escaped(std::string_view utf8);

// Each name made unique in order: a name met before (but for case, by the
// one folding table of names.h, as Windows and macOS file systems ignore it) gets " (2)", " (3)", ... appended.
std::vector<std::string> unique_names(const std::vector<std::string>& names);

// ---- Hydrogen 1.2 ----------------------------------------------------------------

inline constexpr std::string_view hydrogen_file_name = "drumkit.xml";

// A drumkit_info valid against Hydrogen's drumkit.xsd, one layer per
// sample. Instrument ids follow Hydrogen's own General MIDI kit, so that its
// General MIDI songs play the parts meant: ids 0 to 17 are that kit's roles
// (kick, stick, snare, ... bell), each the sample meant for its note or an
// instrument without a layer; the other samples follow in kit order. A kit
// in the pads' layout keeps kit order. Each instrument's midiOutNote is its
// sample's note, which Hydrogen plays from MIDI input when "Use output note
// as input note" is set in its MIDI preferences; the hi-hats share a mute
// group.
std::string hydrogen_drumkit_xml(const instrument_kit& kit,
                                 const std::vector<note_assignment>& notes);

// ---- DrumGizmo 2.0 ---------------------------------------------------------------

inline constexpr std::string_view drumgizmo_kit_file_name = "drumgizmo.xml";
inline constexpr std::string_view drumgizmo_midimap_file_name = "midimap.xml";
inline constexpr std::string_view drumgizmo_instrument_directory = "instruments";

struct kit_file {
    std::string path;     // relative to the kit folder, '/' between folder and name
    std::string content;
};

struct drumgizmo_files {
    std::string kit_xml;      // drumgizmo.xml
    std::string midimap_xml;  // midimap.xml: one line per mapped sample
    // One per sample, in kit order, each in instruments/: named after the
    // WAV file without ".wav", made unique; each references "../FILE_NAME".
    std::vector<kit_file> instruments;
};

// A channel per sample, named like its instrument file, up to DrumGizmo's
// limit of 16 channels: the 16th carries the 16th sample and all after it.
// Instrument names are the samples' display names made unique (the midimap
// refers to them); the hi-hats form the group "hihat", so one cuts another.
drumgizmo_files drumgizmo_kit(const instrument_kit& kit,
                              const std::vector<note_assignment>& notes);

// ---- SFZ -------------------------------------------------------------------------

// Whether an SFZ file can name the file: its sample= comes last on its
// line, so the value runs to the line's end and may hold blanks, '=', '$',
// '#'; but a control character, '\\' (a folder to every player), '<' or '>'
// (a header) or a leading '*' (a built-in sound) would be read otherwise.
// The kit-folder names never hold those; a name from elsewhere might.
bool sfz_can_name(std::string_view file_name);

struct sfz_file {
    std::string content;
    // Mapped samples sfz_can_name refused, as indices into the kit's
    // samples: with any, the file is not to be written.
    std::vector<std::size_t> cant_name;
};

// One <region> per mapped sample, in kit order: key=NOTE, one-shot, hi-hats
// in one off group, sample= last on its line; each preceded by a comment
// with the sample's display name. Only SFZ 1 opcodes.
sfz_file sfz_instrument(const instrument_kit& kit, const std::vector<note_assignment>& notes);

// ---- SoundFont 2.01 --------------------------------------------------------------

// A point of the sample data is a frame of the samples' sound, copied as it
// is: the format's points are 16-bit mono, as the samples are.
inline constexpr std::uint32_t sf2_point_bytes = pcm::bytes_per_frame;

// Each sample's data is followed by 46 zero sample points, as the format asks.
inline constexpr std::size_t sf2_padding_bytes = 46 * sf2_point_bytes;

// The format asks for at least 48 points per sample and loop points 8 inside
// its ends: a shorter sample is lengthened by silence inside its end.
inline constexpr std::uint32_t sf2_min_sample_points = 48;
inline constexpr std::uint32_t sf2_loop_margin_points = 8;

// The points a sample takes in the SoundFont: its own, at least 48.
std::uint32_t sf2_sample_points(std::uint32_t data_bytes);

enum class sf2_result {
    fits,       // head, then each listed sample's data and padding, then tail
    too_large,  // the file would not fit the format's 32-bit RIFF size
};

// The file streamed in three parts, so no sample data need be held: `head`,
// then for each index in `samples` that sample's data_bytes of PCM followed
// by zero bytes up to sf2_sample_points points, then sf2_padding_bytes zero
// bytes, then `tail`. The head's size depends on the kit's name alone. One preset (bank 128,
// preset 0) holding one instrument with one zone per mapped sample.
struct sf2_layout {
    sf2_result result = sf2_result::too_large;
    std::uint64_t file_bytes = 0;
    // The first 128 samples (those the conversion streams), in kit order,
    // each with a zone when it has a note; empty when too_large.
    std::vector<std::size_t> samples;
    std::string head;                  // empty when too_large
    std::string tail;                  // empty when too_large
};

sf2_layout sf2_instrument(const instrument_kit& kit, const std::vector<note_assignment>& notes);

}  // namespace zeverive
