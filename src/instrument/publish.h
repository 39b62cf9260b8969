// Writing a converted kit's instrument files into its folder, with the same
// promises as its WAV files: never over anything, complete or absent.
#pragma once

#include "instrument/instrument.h"
#include "publish/publish.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zeverive {

enum class instrument_format { hydrogen, drumgizmo, sf2, sfz, timidity };

struct instrument_request {
    std::string folder;       // the kit's folder, where its WAV files are
    std::string folder_name;  // its last part, which names NAME.sf2 and NAME.sfz
    std::vector<instrument_format> formats;  // each once, in the order of the enum
    const note_map* user_notes = nullptr;    // -m: before the table; none when null
};

struct instrument_job;

// One format: the word -i knows it by, the file in the kit's folder whose
// presence says the format's files were kept from an earlier run (written
// last), the writer of its files, and the format whose file it refers to,
// which asking for it asks for too.
struct instrument_format_entry {
    instrument_format format;
    std::string_view word;
    std::string (*file_name)(const instrument_request& request);
    publish_result (*write)(instrument_job& job);
    std::optional<instrument_format> implies;
};

// Every format, once, in the order of the enum: the one list the words,
// the help and the writing are made from.
std::span<const instrument_format_entry> instrument_formats();

const instrument_format_entry& instrument_format_of(instrument_format format);

// A table word, in any case; false for any other word.
bool instrument_format_named(const std::string& word, instrument_format& format);

// The words in table order, ", " between them and `last_separator` before
// the last ("hydrogen, ... or sfz").
std::string instrument_format_words(std::string_view last_separator);

// The SoundFont written while the kit is read: each of its samples' data
// goes into the file as the conversion passes it, so the kit is read once
// and no sample is read back from a WAV file that may not be ours. The file
// starts at its first sample, with a head whose sizes are filled in at the
// end, and is published after the other formats' files, in their order.
struct font_stream {
    enum class state { unused, waiting, writing, already_there, failed };
    state now = state::unused;
    std::string folder;
    std::string file_name;
    std::string kit_name;
    output_settings settings;
    output_file file;
    // What is still to be written: the file leaves in writes of about
    // font_stream_write_bytes, not two a sample.
    std::string pending;
    std::vector<std::size_t> samples;  // taken, in kit order
    // The loudness of each sample the conversion passed, by its number:
    // only where the samples can't be read again by their number in the
    // kit (a recovery), else the kit's samples whose layers it orders are
    // read once more after the conversion.
    bool measure_loudness = false;
    std::vector<std::optional<double>> loudness;
};

// A stream for the kit's SoundFont when the request asks for one; unused
// otherwise. measure_loudness: every sample's loudness is taken as it
// passes.
font_stream start_font_stream(const instrument_request& request, const std::string& kit_name,
                              const output_settings& settings, bool measure_loudness);

// The samples, as the kit is read: numbered in kit order, those with data
// only, from 0; their data 16-bit mono PCM, as the kit stores it.
//
// Whether the stream takes the sample's data: it measures every sample's
// loudness, or the sample is one of those the SoundFont holds
// (sf2_streams) and the kit's SoundFont is still to be written.
bool font_wants_sample(font_stream& stream, std::size_t sample);

// Measures the sample's loudness where the stream does, and puts the data of a sample the
// SoundFont holds into the file, the file begun at its first sample; fatal:
// the file could not be made or written (its line is printed).
outcome font_take_sample(font_stream& stream, std::size_t sample, const unsigned char* data,
                         std::uint32_t data_bytes);

// Writes what the stream holds back; fatal: it could not be written (its
// line is printed, the file dropped).
outcome flush_font_stream(font_stream& stream);

// Drops whatever the stream has written: the kit did not convert.
void drop_font_stream(font_stream& stream);

// A line for each line of the user's map that matched no sample of the kit,
// and for each sample a line matched that got another note.
void print_map_notices(const instrument_kit& kit, const kit_instruments& instruments, const note_map& map,
                       const output_settings& settings);

// Prints a line for every file and for every sample that no note or format
// can hold, and, when any file was written, a line for each sample's note;
// kit_failed: a format can't hold a mapped sample, and its file is not
// written; the SoundFont comes from `stream`. `kit` holds the kit's samples
// in kit order, `instruments` what make_instruments made of them under the
// request's map.
outcome publish_instruments(const instrument_request& request, const instrument_kit& kit,
                            const kit_instruments& instruments, font_stream& stream, const output_settings& settings);

}  // namespace zeverive
