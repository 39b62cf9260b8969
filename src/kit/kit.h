// What the tool does with one kit file: convert, list, test or recover it,
// name its samples, and choose the folder its files go to. All of it reads
// the kit through the one reader and its plain walk (reader.h).
#pragma once

#include "report/report.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace zeverive {

enum class kit_action {
    convert,  // write each sample as a WAV file
    list,     // print a line about each sample and pass over its data
    test,     // read every byte, write nothing, say whether the kit is intact
};

// What a conversion hands on of each sample's data as it passes, so that
// the SoundFont takes its samples from the one reading of the kit. Samples
// are numbered in kit order, those with data only, from 0.
struct sample_sink {
    std::function<bool(std::size_t sample)> wants;
    std::function<outcome(std::size_t sample, const unsigned char* data, std::uint32_t data_bytes)> take;
};

// The folder a kit's files go to in a folder per kit, and the first one
// passed over because it holds WAV files the kit doesn't write (names made
// under another code page, or by hand): the run says why it isn't used.
struct kit_folder_choice {
    std::string name;
    std::string foreign;  // empty when none was passed over so
};

// How the kit's samples are named in its folder.
struct folder_naming {
    code_page page = code_page::utf8;
    // A recovery writes samples a plain walk of the kit never reaches, so
    // only the files of the kit's names can tell its folder from another's.
    bool recovering = false;
};

struct kit_settings {
    kit_action action = kit_action::convert;
    // Converting or listing, go on past damage and past the count, and take
    // only the entries that the chain of entries shows to be whole.
    bool recover = false;
    bool collect_samples = false;  // note every sample whose file is there, for instrument files
    // Where this kit's files go and how they are named. A kit folder is
    // made, parents and all, when its first file is written.
    output_settings output;
    const sample_sink* sink = nullptr;
    // A listing's fifth field for each sample with data, in kit order (its
    // note), which a conversion under JSON gives its samples too; none when
    // empty.
    std::vector<std::string> note_fields;
    kit_folder_choice folder;  // with a folder per kit
};

// A sample whose file the conversion wrote or found already there.
struct converted_sample {
    std::string stored_name;
    std::string file_name;  // the file's name in its folder, in UTF-8 as the tool's paths are
    std::uint32_t data_bytes = 0;
};

// What one kit adds to the run's tally.
struct kit_outcome {
    outcome result = outcome::kit_failed;
    std::vector<converted_sample> samples;  // when collected, in kit order
    std::int32_t skipped_samples = 0;  // their file already existed
    std::int32_t listed_samples = 0;
    std::int64_t listed_bytes = 0;
    std::int32_t tested_samples = 0;
    std::int64_t tested_bytes = 0;
    bool damaged = false;  // a test read the kit through and found damage
    // Recovering: the kit needed it (damage, or entries past its count),
    // and the samples it yielded.
    bool recovered = false;
    std::int32_t recovered_samples = 0;
    std::int32_t unchecked_samples = 0;  // written, their end meeting damage
};

// Converts, lists, tests or recovers the kit, as the settings say,
// printing every step.
kit_outcome convert_kit(const std::string& path, const kit_settings& settings);

// The file name a sample gets in its kit's folder, in UTF-8 and the same
// on every host: its whole name, read in the code page, made safe and
// numbered apart from the names in `taken` (the kit's samples before it).
std::string kit_folder_file_name(const std::string& stored_name, code_page page, std::set<std::string>& taken);

// The folder of `output_directory` that the kit's files go to in a folder
// per kit: the first of NAME, "NAME (2)", ... that this run hasn't taken
// and that is free or the kit's own: every file in it that the kit would
// write holds the bytes the kit would write there (a folder holding none of
// them is its own too), and it holds no WAV file the kit doesn't write. A
// file where a folder should be, a folder named so but for case, a folder
// of another kit or of another naming: passed over. The name is added to
// `taken_this_run`.
kit_folder_choice choose_kit_folder(const std::string& kit_path, const std::string& kit_file_name,
                                    const std::string& output_directory, const folder_naming& naming,
                                    std::set<std::string>& taken_this_run);

// The stored names of the kit's samples that hold data, in kit order, as
// far as the kit can be read; nothing is printed. A listing shows each
// sample's note, and a note depends on the whole kit.
std::vector<std::string> sample_names(const std::string& path);

// Hands on the data of the kit's samples that `wanted` marks (by their
// number: in kit order, those with data only, from 0), a part at a time as
// the walk reaches it, each part a whole number of frames; the other
// samples' data is passed over unread. Nothing is printed: where the kit
// can't be read, the parts stop.
void read_sample_parts(const std::string& path, const std::vector<bool>& wanted,
                       const std::function<void(std::size_t sample, const unsigned char* part, std::size_t bytes)>& take);

// Seconds of the samples' sound (wav/pcm.h) in so many bytes, with three
// decimals.
std::string seconds_text(std::int64_t data_bytes);

}  // namespace zeverive
