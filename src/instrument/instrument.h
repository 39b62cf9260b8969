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
    // The root mean square of its 16-bit values, where it was measured
    // (kit_instruments::loudness_needed): it orders velocity layers whose
    // words don't.
    std::optional<double> loudness;
};

struct instrument_kit {
    std::string name;  // the kit's file name without .drumkit; bytes as stored_name
    // In kit order; at least one: a drumkit of no instrument is none.
    std::vector<instrument_sample> samples;
    // What the samples' stored names are read in (the kit's own name, a
    // file's on the disk, keeps the utf8 rule).
    code_page names_code_page = code_page::utf8;
};

// ---- notes -------------------------------------------------------------------

// Only the first 128 instruments in kit order get notes: there are no more.
inline constexpr std::size_t max_mapped_instruments = 128;

enum class note_source {
    chosen,        // the note a line of the user's note map gives it
    named,         // the note of the General MIDI drum map that its name asks for
    second,        // its kind's note is an earlier instrument's: another note of its kind
    off_map,       // no drum, or none of its kind's notes left: a note no General MIDI part plays
    pad,           // no name of the kit means a drum: the pads' layout from 36 upward
    no_note_left,  // every note it may take is taken
    unmapped,      // beyond the first 128 instruments: no note
};

struct note_assignment {
    note_source source = note_source::unmapped;
    std::uint8_t note = 0;  // 0 to 127; means nothing when no_note_left or unmapped
};

// The note the map gives a name, before other samples of the kit are looked
// at; none when no line of the map gives one. Layer words are no part of
// the drum: "Kick v2" asks for what "Kick" asks for. The bytes are read by
// the utf8 rule: a name read in another code page comes as its UTF-8.
std::optional<std::uint8_t> named_note(std::string_view stored_name);

// What one instrument asks for: a note from the user's map, else one its
// name asks for, else none.
struct note_request {
    std::optional<std::uint8_t> chosen;
    std::optional<std::uint8_t> named;
    // A drum with no General MIDI note (a cajon, a conga's slap): a note off
    // the map, and the kit is no pad controller's.
    bool drum_off_map = false;
    // A microphone of the whole kit (an overhead, a room): a note off the
    // map in any layout, never a drum's.
    bool overhead = false;
};

// What the table asks for one name.
note_request table_request(std::string_view stored_name);

// One assignment per instrument, in kit order, so that a General MIDI part
// never plays a sample that is not meant for it: chosen notes first, then
// named ones, each to the first instrument in kit order that asks; then the
// second instruments of a kind take the free note of their kind nearest
// their own (a second kick 35, a second snare 40, a tom a free tom's); what
// is left, like names of no drum, takes notes no General MIDI part plays,
// 88 upward, then 26 downward, then the General MIDI 2 notes (27 to 34, 82
// to 87) that no instrument has and no fill plays, in kit order. A kit in
// which nothing asks for a note keeps the pads' layout instead: 36 upward,
// then 35 downward. No note is given twice.
std::vector<note_assignment> assign_notes(const std::vector<note_request>& requests);

// assign_notes of names read by the table alone, one instrument each.
std::vector<note_assignment> assign_notes(const std::vector<std::string>& stored_names);

// The notes each instrument fills: a note of a kind that fills (kick 35/36,
// snare 38/40, the toms, crash 49/57, ride 51/59, shaker 70/82) that no
// instrument has plays the instrument of its kind nearest in note number,
// the lower of two as near; instruments off the map and pads fill nothing.
std::vector<std::vector<std::uint8_t>> fill_notes(const std::vector<note_assignment>& notes);

// ---- the user's note map ----------------------------------------------------

// A user's note map: lines of a note and a wildcard pattern.
struct note_map_line {
    std::uint8_t note = 0;
    std::string pattern;     // UTF-8; '*' any run of characters, '?' one
    std::size_t number = 0;  // its line in the file, from 1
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

// The text of a map file as UTF-8: read in its byte order mark's encoding
// (UTF-8, UTF-16 LE or BE); without one, as UTF-8 when it is valid UTF-8 as
// a whole, else wholly in the code page the kits' names are read in
// (under utf8 as Windows-1252).
std::string note_map_text(std::string_view file_bytes, code_page page);

// The first line whose pattern matches the name (UTF-8) as a whole, in any
// case as the kit folders fold it (fold_case), as an index into the map;
// none when no line matches.
std::optional<std::size_t> matching_line(const note_map& map, std::string_view name);

// Its note.
std::optional<std::uint8_t> chosen_note(const note_map& map, std::string_view name);

// ---- the instrument model --------------------------------------------------

// Samples whose names differ only by a layer word and name the same drum
// are one instrument: its velocity layers (soft, med, hard; v1 to v9;
// vel 64; ghost, accent; pp to fff), ordered by their words or else by
// loudness; the round robins of a layer (rr1, take 2, alt), which take
// turns; and its microphones (in, out, top, bottom, sub after a kick, close
// but after a hat), which sound together.
struct layer_member {
    std::size_t sample = 0;          // into the kit's samples
    std::size_t velocity_layer = 0;  // from 0, the softest
    std::size_t round_robin = 0;     // from 0, its turn in its layer
    std::size_t microphone = 0;      // into the instrument's microphones
};

struct kit_instrument {
    note_assignment note;
    std::vector<std::uint8_t> fills;  // the other notes it plays, ascending
    std::string name;                 // what the players show: UTF-8, never empty
    std::size_t velocity_layers = 1;
    std::vector<std::size_t> round_robins;  // the length of each velocity layer's turns
    // Their layer words, or one "" for an instrument of one microphone.
    std::vector<std::string> microphones;
    // By velocity layer, then round robin, then microphone.
    std::vector<layer_member> members;
    // 0: it cuts nothing off; else a number from 1 shared by the notes
    // whose sounds cut each other off (the hi-hats; mute and open
    // triangle, cuica, whistle, guiro, surdo).
    unsigned choke = 0;
};

// What a user's note map did that its lines don't show: a line that
// matched no sample, or a sample a line matched that got another note
// (an earlier line had given that note).
struct note_map_notice {
    std::size_t line = 0;  // into the map
    std::optional<std::size_t> sample;  // none: the line matched no sample
};

struct kit_instruments {
    std::vector<kit_instrument> instruments;  // in kit order of their first sample
    std::vector<std::size_t> of_sample;       // each sample's instrument
    std::vector<note_map_notice> notices;     // in the map's line order
    // Which samples' loudness the order of their layers depends on: those
    // of velocity layers whose words give no order. The groups don't
    // depend on it, so instruments made before it was measured say the
    // same; made again after, they have their order.
    std::vector<bool> loudness_needed;
};

// The kit's instruments, their notes and fills: the user's map first (the
// first line that names a note gives it to the samples whose first
// matching line it is; matched against each file's name without ".wav",
// the name -k gives it), then the table.
kit_instruments make_instruments(const instrument_kit& kit, const note_map& map = {});

// The root mean square of 16-bit little-endian values, of a sample's data
// at once or added up a part at a time (each an even number of bytes).
struct loudness_sum {
    std::uint64_t squares = 0;
    std::uint64_t values = 0;
};

void add_to_loudness(loudness_sum& sum, const unsigned char* data, std::size_t data_bytes);
double loudness_of(const loudness_sum& sum);
double loudness_of(const unsigned char* data, std::uint32_t data_bytes);

// A layer's even share of the velocity range 0 to 127.
struct velocity_range {
    std::uint8_t low = 0;
    std::uint8_t high = 127;
};

velocity_range layer_velocities(std::size_t layer, std::size_t layers);

bool is_mapped(const note_assignment& assignment);

// The General MIDI name of a drum note ("Acoustic Snare"), empty outside 35
// to 81; with general_midi_2, the names General MIDI 2 adds below and above
// (27 to 34, 82 to 87) too.
std::string_view general_midi_name(std::uint8_t note, bool general_midi_2 = false);

// "38 Acoustic Snare", "82" for a note off the map, "-" for none.
std::string note_text(const note_assignment& assignment);

// A sample's note and its place among its instrument's layers:
// "38 Acoustic Snare, layer 2 of 3".
std::string sample_note_text(const kit_instruments& instruments, std::size_t sample);

// The man page's NOTE MAP section, from its ".SH" line to its last line,
// made from the same tables the map uses.
std::string note_map_manual();

// ---- names ---------------------------------------------------------------------

// What the players show for a sample: its display name in the code page
// without a trailing ".wav"; when that leaves nothing, its file name
// without ".wav".
std::string sample_display_name(const instrument_sample& sample, code_page page);

// For XML text and attribute values: & < > " ' as entities.
std::string xml_escaped(std::string_view utf8);

// Each name made unique in order: a name met before (but for case, by the
// one folding table of names.h, as Windows and macOS file systems ignore it) gets " (2)", " (3)", ... appended.
std::vector<std::string> unique_names(const std::vector<std::string>& names);

// ---- Hydrogen 1.2 ----------------------------------------------------------------

inline constexpr std::string_view hydrogen_file_name = "drumkit.xml";

// A drumkit_info valid against Hydrogen's drumkit.xsd: an instrument per
// instrument, a layer per sample with its velocity range, a component per
// microphone, round robins taken in turn. Instrument ids follow Hydrogen's
// own General MIDI kit, so that its General MIDI songs play the parts
// meant: ids 0 to 17 are that kit's roles (kick, stick, snare, ... bell),
// each the instrument meant for its note, or the one that fills it, or an
// instrument without a layer; the other instruments follow in kit order,
// then one for each other note an instrument fills. A kit in the pads'
// layout keeps kit order. Each instrument's midiOutNote is its note, which
// Hydrogen plays from MIDI input when "Use output note as input note" is
// set in its MIDI preferences; each choke pair shares a mute group.
std::string hydrogen_drumkit_xml(const instrument_kit& kit, const kit_instruments& instruments);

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
    std::string midimap_xml;  // midimap.xml: a line per note an instrument plays
    // One per instrument, in kit order, each in instruments/: named after
    // its first sample's WAV file without ".wav", made unique; each
    // references "../FILE_NAME".
    std::vector<kit_file> instruments;
};

// A channel per microphone of each instrument, named like the WAV file of
// its first sample, up to DrumGizmo's limit of 16 channels: the 16th
// carries the 16th and all after it. A <sample> per velocity layer and
// round robin, with a power that puts DrumGizmo's choice of layer where
// the even shares of the velocity range are, normalized so that it plays
// softer for a softer note; an <audiofile> per microphone. Instrument names
// are the instruments' names made unique (the midimap refers to them);
// each choke pair forms a group, so one cuts another.
drumgizmo_files drumgizmo_kit(const instrument_kit& kit, const kit_instruments& instruments);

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

// One <region> per sample of each mapped instrument and each note it
// plays, in kit order: key=NOTE, one-shot, lovel/hivel for its velocity
// layer, seq_length/seq_position for its round robin (microphones are
// regions of one key that sound together), each choke pair in an off
// group, sample= last on its line; each preceded by a comment with the
// sample's display name. Only SFZ 1 opcodes.
sfz_file sfz_instrument(const instrument_kit& kit, const kit_instruments& instruments);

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
// bytes, then `tail`. The head's size depends on the kit's name alone.
// One preset (bank 128, preset 0, and the same as bank 0, program 0)
// holding one instrument with a zone per mapped sample and note it plays,
// its velocity layer's range where it has several; microphones are zones
// of one key that sound together. A round robin can't be said: only each
// layer's first plays.
struct sf2_layout {
    sf2_result result = sf2_result::too_large;
    std::uint64_t file_bytes = 0;
    // The samples the conversion streams (sf2_streams), in kit order, each
    // with zones when it plays; empty when too_large.
    std::vector<std::size_t> samples;
    std::string head;                  // empty when too_large
    std::string tail;                  // empty when too_large
    bool round_robins_left_out = false;  // a round robin but the first was left out
};

// Whether the conversion hands the sample's data to the SoundFont: the
// first 128 samples in kit order.
bool sf2_streams(std::size_t sample);

sf2_layout sf2_instrument(const instrument_kit& kit, const kit_instruments& instruments);

// The keys of the SoundFont that have a zone.
std::vector<bool> sf2_keys(const instrument_kit& kit, const kit_instruments& instruments);

// ---- TiMidity++ ----------------------------------------------------------------

// A configuration that plays the SoundFont `font_file_name` (in the same
// folder) as drum set 0: every note 0 to 127 named, those no zone plays
// pointing at a key that has none, so that no drum of the system's own
// set plays in the kit's place; the path quoted, relative to the folder
// TiMidity++ is started in.
std::string timidity_config(const instrument_kit& kit, const kit_instruments& instruments,
                            std::string_view font_file_name);

}  // namespace zeverive
