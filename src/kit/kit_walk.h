// What the users of the reader in this folder share while they walk one
// kit: the walk's state and the steps of writing or listing a sample.
#pragma once

#include "kit/kit.h"
#include "kit/reader.h"
#include "wav/wav.h"

#include <set>
#include <string>

namespace zeverive {

// One kit's walk: the kit, what to do, and what the walk has seen so far.
struct kit_walk {
    kit_reader& reader;
    const kit_settings& settings;
    kit_outcome outcome;
    std::set<std::string> names_taken;  // folded names of the kit's files
    std::size_t samples_seen = 0;       // entries with data so far
    bool folder_ready = false;
};

// Prints that the kit ended or could not be read; the kit has failed.
outcome cut_short(const kit_walk& walk);

// Prints that an entry's length is above the limit; the kit has failed.
outcome too_long();

// The file name an entry's sample gets, as the run names files.
std::string file_name_for(kit_walk& walk, const std::string& sample_name);

// The line a listing prints for a sample, and its share of the tally.
void list_line(kit_walk& walk, const kit_entry& entry, const std::string& path);
void count_listed(kit_walk& walk, const kit_entry& entry);

// The line a conversion prints before it writes a sample.
void sample_line(const kit_walk& walk, const kit_entry& entry, const std::string& path);

// Makes the kit's folder when its first file is written; false: reported.
bool ready_folder(kit_walk& walk);

enum class sample_read {
    whole,
    cut_short,      // the kit ends inside the data: the rest is silence
    failed,         // a read error: no file may be made of it
    out_of_memory,  // reported; the run must end
};

// The sample's data, read into a file's buffer.
sample_read read_sample(kit_walk& walk, sample_buffer& buffer, const kit_entry& entry);

// Writes the sample's file from the buffer: done (written, or there
// already and counted as skipped), fatal or interrupted.
outcome write_sample_file(kit_walk& walk, const std::string& name, sample_buffer& buffer);

// Whether the SoundFont takes the data of the kit's sample of this index.
bool sink_wants(const kit_walk& walk, std::size_t sample);

// Notes a sample the kit has, for the instrument files.
void note_sample(kit_walk& walk, const kit_entry& entry, const std::string& name);

// Notes a sample whose file is there and hands its data to the SoundFont,
// when that takes it.
outcome hand_on(kit_walk& walk, const kit_entry& entry, const std::string& name, std::size_t sample,
                const unsigned char* data);

// The magic and the count, read and printed as a conversion does; done, or
// the kit failed with its line printed.
outcome walk_kit_head(kit_walk& walk);

// The line that ends a kit the walk went through completely.
void print_kit_end(const kit_walk& walk);

// Tests or recovers one open kit, printing its lines to its last.
outcome test_entries(kit_walk& walk);
outcome recover_entries(kit_walk& walk);

}  // namespace zeverive
