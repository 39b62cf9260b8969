// One kit's job: the kit, what to do with it and what has been done so far,
// and the steps that converting, listing, testing and recovering share.
#pragma once

#include "kit/explain.h"
#include "kit/kit.h"
#include "kit/reader.h"
#include "report/events.h"
#include "wav/wav.h"

#include <set>
#include <string>

namespace zeverive {

// What a test makes of a kit, as its verdict event carries it.
struct kit_verdict {
    bool intact = true;
    std::int64_t damages = 0;  // the damages the path found, each said on its line
    std::int64_t missing = 0;  // the count's entries not found
    bool missing_known = true;
    // False where the test could not read the kit through: its failure said
    // why, and the rest tells nothing of damage.
    bool read = true;
};
struct kit_job {
    kit_reader& reader;
    const kit_settings& settings;
    kit_outcome outcome;
    std::set<std::string> names_taken;  // folded names of the kit's files
    std::size_t samples_seen = 0;       // entries with data so far
    bool folder_ready = false;
    // The kit's own folder, made for it now: no name its files take (each
    // its own) stands there before them.
    bool names_free = false;
    // A test's verdict, once it has one; a kit a test can't read through is no intact kit.
    kit_verdict verdict{false, 0, 0, false, false};
    bool verdict_given = false;
};

// The count as the kit stores it: "+ N samples".
void say_sample_count(const kit_reader& reader);

// The line a conversion ends a kit with where its walk stops for this
// reason (a read error's with the host's reason); nothing for ok.
void say_stop(const kit_job& job, read_result why);

// Prints why the kit can't go on, as say_stop does; the kit has failed.
outcome fail_kit(const kit_job& job, read_result why);

// The file name an entry's sample gets, as the run names files.
std::string file_name_for(kit_job& job, const std::string& sample_name);

// The line a listing prints for a sample, and its share of the tally.
void list_line(kit_job& job, const kit_entry& entry, const std::string& path);
void count_listed(kit_job& job, const kit_entry& entry);

// The line a conversion prints before it writes a sample.
void sample_line(const kit_job& job, const kit_entry& entry, const std::string& path);

// Makes the kit's folder when its first file is written; false: reported.
bool ready_folder(kit_job& job);

enum class sample_read {
    whole,
    cut_short,      // the kit ends inside the data: the rest is silence
    failed,         // a read error: no file may be made of it
    out_of_memory,  // reported; the run must end
};

// The sample's data, read into a file's buffer.
sample_read read_sample(kit_job& job, sample_buffer& buffer, const kit_entry& entry);

// Writes the sample's file from the buffer: done (written, or there
// already and counted as skipped), fatal or interrupted.
outcome write_sample_file(kit_job& job, const std::string& name, sample_buffer& buffer);

// Whether the SoundFont takes the data of the kit's sample of this index.
bool sink_wants(const kit_job& job, std::size_t sample);

// Notes a sample the kit has, for the instrument files.
void note_sample(kit_job& job, const kit_entry& entry, const std::string& name);

// Notes a sample whose file is there and hands its data to the SoundFont,
// when that takes it.
outcome hand_on(kit_job& job, const kit_entry& entry, const std::string& name, std::size_t sample,
                const unsigned char* data);

std::vector<event_field> verdict_fields(const kit_verdict& verdict);

// The line that ends a kit the job went through completely.
void print_kit_end(const kit_job& job);

// The kit's bytes as the model of damaged kits reads them: through the
// reader, at offsets, asking the run whether to stop.
explain_source explain_source_of(kit_reader& reader);

// An entry of the model's path as the reader would hand it out.
kit_entry entry_of(const path_step& step);

// The lines of the kit's head as the model found it: where it stands when
// not at byte 0, and the count; the failure a conversion prints where no
// kit's head stands (the kit has failed).
outcome say_kit_start(kit_job& job, const kit_start& start);

// Tests or recovers one open kit, printing its lines to its last.
outcome test_entries(kit_job& job);
outcome recover_entries(kit_job& job);

}  // namespace zeverive
