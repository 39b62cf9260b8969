// Which folder a kit's files go to in a folder per kit. A folder of the
// kit's name may hold another kit of that name, converted earlier (two
// collections both have a rock.drumkit): then this kit must not resume in
// it, or its samples would be skipped as "already there" and lost.
#include "kit/kit.h"

#include "kit/reader.h"
#include "names/names.h"
#include "wav/wav.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace zeverive {

namespace {

// A foreign folder is another's by its files' names, other by their bytes
// or its own name.
enum class folder_state { free, own, other, foreign };

// Whether the file holds exactly what the conversion would write for the
// entry whose data comes next in the kit.
bool holds_the_sample(kit_reader& kit, const kit_entry& entry, const std::string& path)
{
    input_file file;
    if (open_input_file(path, read_pattern::whole_kit, file) != open_result::opened)
        return false;
    bool same = file.size_bytes == static_cast<std::int64_t>(wav_header_bytes + entry.data_bytes);
    const auto header = wav_header(entry.data_bytes);
    unsigned char head[wav_header_bytes];
    same = same && read_input(file, head, sizeof head) == sizeof head &&
           std::memcmp(head, header.data(), sizeof head) == 0;
    constexpr std::size_t block_bytes = 64 * 1024;
    std::unique_ptr<unsigned char[]> theirs(new (std::nothrow) unsigned char[block_bytes]);
    std::unique_ptr<unsigned char[]> ours(new (std::nothrow) unsigned char[block_bytes]);
    same = same && theirs && ours;
    for (std::uint32_t left = entry.data_bytes; same && left > 0;) {
        const std::size_t wanted = left < block_bytes ? left : block_bytes;
        // A kit cut short reads as its file was written: the rest silence.
        // A kit that can't be read can't show the folder is its own.
        const read_result read = read_entry_data(kit, ours.get(), wanted);
        same = (read == read_result::ok || read == read_result::cut_short) &&
               read_input(file, theirs.get(), wanted) == wanted &&
               std::memcmp(ours.get(), theirs.get(), wanted) == 0;
        left -= static_cast<std::uint32_t>(wanted);
    }
    close_input(file);
    return same;
}

// Whether the folder holds a WAV file under none of the kit's names, which
// come folded, as a case-blind disk takes them. A folder that can't be
// listed shows none: writing into it then fails with its own message.
bool holds_other_wav_files(const std::string& folder, const std::set<std::string>& folded)
{
    std::vector<std::string> names_there;
    list_directory(folder, names_there);
    for (const std::string& there : names_there) {
        if (ends_in_wav(there) && folded.count(fold_case(there)) == 0 && !is_directory(join_path(folder, there)))
            return true;
    }
    return false;
}

// Goes through the kit as a conversion would, comparing each file the
// folder already holds under one of the kit's names; then looks for WAV
// files of other names. A kit cut short names the samples a conversion of
// it writes, so its folder is told the same way.
folder_state state_of_folder(const std::string& kit_path, const std::string& folder, const folder_naming& naming)
{
    kit_reader kit;
    // A kit that can't be read as far as its first sample writes nothing:
    // any folder will do.
    if (open_kit(kit_path, read_pattern::heads_only, kit) != open_result::opened)
        return folder_state::own;
    folder_state state = folder_state::own;
    std::set<std::string> names_taken;
    while (state == folder_state::own) {
        const walk_event event = next_event(kit);
        if (event == walk_event::end || event == walk_event::stopped)
            break;
        if (event != walk_event::entry)
            continue;
        const std::string path = join_path(folder, kit_folder_file_name(kit.entry.name, naming.page, names_taken));
        if (path_exists(path) && !holds_the_sample(kit, kit.entry, path))
            state = folder_state::other;
    }
    close_kit(kit);
    if (state == folder_state::own && !naming.recovering &&
        holds_other_wav_files(folder, names_taken))
        state = folder_state::foreign;
    return state;
}

// What stands in the output directory under the candidate's name: nothing,
// a directory of that very name, or anything else: a file, or a name that
// differs only in case, which a case-blind disk takes for the same.
folder_state state_of_name(const std::string& output_directory, const std::string& candidate,
                           const std::vector<std::string>& names_there)
{
    const std::string key = fold_case(candidate);
    bool exact = false;
    for (const std::string& there : names_there) {
        if (fold_case(there) != key)
            continue;
        if (there != candidate)
            return folder_state::other;
        exact = true;
    }
    const std::string path = join_path(output_directory, candidate);
    if (!exact && !path_exists(path))
        return folder_state::free;
    return is_directory(path) ? folder_state::own : folder_state::other;
}

}  // namespace

kit_folder_choice choose_kit_folder(const std::string& kit_path, const std::string& kit_file_name,
                                    const std::string& output_directory, const folder_naming& naming,
                                    std::set<std::string>& taken_this_run)
{
    // NAME.sf2 and NAME.sfz must fit beside the folder's name in it.
    constexpr std::size_t instrument_ending_bytes = 4;
    const std::string base = kit_folder_name(kit_file_name);
    std::vector<std::string> names_there;
    list_directory(output_directory.empty() ? std::string(".") : output_directory, names_there);
    std::set<std::string> tried = taken_this_run;
    kit_folder_choice choice;
    for (;;) {
        const std::string candidate = unique_name(base, tried, instrument_ending_bytes);
        folder_state state = state_of_name(output_directory, candidate, names_there);
        if (state == folder_state::own)
            state = state_of_folder(kit_path, join_path(output_directory, candidate), naming);
        if (state == folder_state::foreign && choice.foreign.empty())
            choice.foreign = candidate;
        if (state == folder_state::free || state == folder_state::own) {
            taken_this_run.insert(fold_case(candidate));
            choice.name = candidate;
            return choice;
        }
    }
}

}  // namespace zeverive
