#include "driver.h"

#include "kit/format.h"
#include "kit/kit.h"
#include "names/names.h"
#include "platform/platform.h"
#include "report/events.h"
#include "wav/wav.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>
#include <vector>

namespace zeverive {

namespace {

// The tally of the run, summed from what each kit reports back.
struct run_state {
    std::int32_t failed_kits = 0;
    std::int32_t skipped_files = 0;
    std::int32_t skipped_samples = 0;
    std::int32_t listed_samples = 0;
    std::int64_t listed_bytes = 0;
    std::int32_t tested_samples = 0;
    std::int64_t tested_bytes = 0;
    std::int32_t recovered_kits = 0;     // kits that needed recovering
    std::int32_t recovered_samples = 0;  // what those kits yielded
    std::int32_t unchecked_samples = 0;  // of those, the ones whose end meets damage
    std::set<std::string> kit_folders_taken;  // folded names of this run's kit folders
};

void count_failed_kit(run_state& state)
{
    ++state.failed_kits;
    ++state.skipped_files;
}

// What one pattern named, taken before the first kit is converted, so that
// no pattern can match files the run itself has written.
struct pattern_matches {
    std::string pattern;
    std::string prefix;
    directory_search search;
    find_entry first;
    bool matched = false;
};

std::vector<pattern_matches> search_all(const std::vector<std::string>& patterns)
{
    std::vector<pattern_matches> all;
    for (const std::string& pattern : patterns) {
        pattern_matches matches;
        matches.pattern = pattern;
        matches.prefix = directory_prefix(pattern);
        matches.matched = search_start(pattern, matches.search, matches.first) ==
                          search_result::found;
        all.push_back(std::move(matches));
    }
    return all;
}

enum class pattern_result { searched, interrupted, fatal };

pattern_result pattern_result_of(outcome result)
{
    switch (result) {
    case outcome::done:
    case outcome::kit_failed:
        break;
    case outcome::interrupted:
        return pattern_result::interrupted;
    case outcome::fatal:
        return pattern_result::fatal;
    }
    return pattern_result::searched;
}

// The kit's samples go to its SoundFont as the conversion passes them.
sample_sink font_sink(font_stream& stream)
{
    sample_sink sink;
    sink.wants = [&stream](std::size_t sample) { return font_wants_sample(stream, sample); };
    sink.take = [&stream](std::size_t sample, const unsigned char* data, std::uint32_t data_bytes) {
        return font_take_sample(stream, sample, data, data_bytes);
    };
    return sink;
}

// The kit's instruments; where the samples can be read again by their
// number (in kit order, those with data only), the loudness of those whose
// layers' order it gives is read from the kit first. The names are read
// once where no layer's order needs it, as in most kits.
kit_instruments measured_instruments(const std::string& path, instrument_kit& kit, const note_map& user_notes,
                                     bool read_again)
{
    kit_instruments made = make_instruments(kit, user_notes);
    const std::vector<bool>& needed = made.loudness_needed;
    if (!read_again || std::find(needed.begin(), needed.end(), true) == needed.end())
        return made;
    std::vector<loudness_sum> sums(kit.samples.size());
    read_sample_parts(path, needed, [&sums](std::size_t sample, const unsigned char* part, std::size_t bytes) {
        if (sample < sums.size())
            add_to_loudness(sums[sample], part, bytes);
    });
    for (std::size_t sample = 0; sample < kit.samples.size(); ++sample) {
        if (needed[sample])
            kit.samples[sample].loudness = loudness_of(sums[sample]);
    }
    return make_instruments(kit, user_notes);
}

// A kit's instrument files, once it is converted completely: a kit that
// fails is never offered to a player in part.
outcome write_instruments(const std::string& path, const std::string& kit_file_name,
                          const instrument_request& request, const kit_settings& settings,
                          const kit_outcome& converted, font_stream& stream)
{
    if (converted.result != outcome::done) {
        drop_font_stream(stream);
        if (converted.result == outcome::kit_failed)
            emit(event_id::no_instruments_incomplete, {text_field("why", "not converted completely")});
        return outcome::done;
    }
    if (converted.samples.empty()) {
        drop_font_stream(stream);
        emit(event_id::no_instruments_empty, {text_field("why", "no samples")});
        return outcome::done;
    }
    if (converted.recovered)
        emit(event_id::instruments_recovered_only,
             {number_field("samples", static_cast<std::int64_t>(converted.samples.size()))});
    instrument_kit kit{kit_stem(kit_file_name), {}, settings.output.names_code_page};
    for (const converted_sample& sample : converted.samples) {
        const std::size_t index = kit.samples.size();
        kit.samples.push_back({sample.stored_name, sample.file_name, sample.data_bytes,
                               index < stream.loudness.size() ? stream.loudness[index] : std::nullopt});
    }
    // A sound kit's samples are read again by their number: the few whose
    // loudness matters, instead of every sample as it passed.
    const kit_instruments instruments =
        measured_instruments(path, kit, *request.user_notes, !stream.measure_loudness);
    return publish_instruments(request, kit, instruments, stream, settings.output);
}

void add_to_tally(const kit_outcome& outcome, run_state& state)
{
    state.skipped_samples += outcome.skipped_samples;
    state.listed_samples += outcome.listed_samples;
    state.listed_bytes += outcome.listed_bytes;
    state.tested_samples += outcome.tested_samples;
    state.tested_bytes += outcome.tested_bytes;
    if (outcome.recovered) {
        ++state.recovered_kits;
        state.recovered_samples += outcome.recovered_samples;
        state.unchecked_samples += outcome.unchecked_samples;
    }
}

// The fifth field of a listing with -i: each sample's note, from the whole
// kit's names and the names its folder would give them, which are UTF-8 on
// every host, as the conversion's are.
std::vector<std::string> listed_notes(const std::string& path, const std::string& kit_file_name,
                                      const note_map& user_notes, code_page page)
{
    instrument_kit kit{kit_stem(kit_file_name), {}, page};
    std::set<std::string> taken;
    for (const std::string& name : sample_names(path))
        kit.samples.push_back({name, kit_folder_file_name(name, page, taken), 2});
    // The data only of the samples whose layers' order their loudness gives.
    const kit_instruments instruments = measured_instruments(path, kit, user_notes, true);
    std::vector<std::string> fields;
    for (std::size_t sample = 0; sample < kit.samples.size(); ++sample)
        fields.push_back(sample_note_text(instruments, sample));
    return fields;
}

std::string kit_end_word(const kit_outcome& converted, outcome written)
{
    const outcome last = stops_the_run(written) ? written : converted.result;
    switch (last) {
    case outcome::done:
        break;
    case outcome::kit_failed:
        // A test's damaged kit is read through: no failure of the tool's.
        return converted.damaged ? "damaged" : "failed";
    case outcome::interrupted:
        return "interrupted";
    case outcome::fatal:
        return "fatal";
    }
    if (written == outcome::kit_failed)
        return "failed";
    return converted.recovered ? "recovered" : "done";
}

// What a script reads at each kit's end: the text has said it line by line.
void say_kit_end(const std::string& path, const kit_outcome& converted, outcome written,
                 const output_settings& output)
{
    emit_to_scripts(event_id::kit_end,
                    {path_field("path", path, output), text_field("outcome", kit_end_word(converted, written)),
                     number_field("skipped", converted.skipped_samples),
                     number_field("recovered", converted.recovered_samples),
                     number_field("unchecked", converted.unchecked_samples)});
}

pattern_result convert_matches(pattern_matches& matches, const command_line& command, const note_map& user_notes,
                               const kit_settings& run_settings, run_state& state)
{
    find_entry entry = matches.first;
    search_result next = search_result::found;
    while (next == search_result::found) {
        if (interrupt_requested())
            return pattern_result::interrupted;
        const std::string path = matches.prefix + entry.name;
        if ((entry.attributes & directory_attribute) != 0) {
            emit(event_id::directory_passed, {path_field("path", path, run_settings.output)});
            next = search_next(matches.search, entry);
            continue;
        }
        kit_settings settings = run_settings;
        const std::string kit_file_name = entry.name;
        std::string folder_name;
        if (command.kit_folders) {
            const folder_naming naming{run_settings.output.names_code_page, command.recover};
            settings.folder = choose_kit_folder(path, kit_file_name, command.output_directory, naming,
                                                state.kit_folders_taken);
            folder_name = settings.folder.name;
            settings.output.directory = join_path(command.output_directory, folder_name);
        }
        next = search_next(matches.search, entry);
        const instrument_request request{settings.output.directory, folder_name, command.instruments,
                                         &user_notes};
        // Under JSON a conversion names each sample's note as the listing
        // does, where the kit can't be finished too: one run tells it all.
        if ((command.list || command.json) && !command.instruments.empty())
            settings.note_fields = listed_notes(path, kit_file_name, user_notes, settings.output.names_code_page);
        font_stream stream;
        sample_sink sink;
        if (settings.collect_samples) {
            stream = start_font_stream(request, kit_stem(kit_file_name), settings.output, command.recover);
            sink = font_sink(stream);
            settings.sink = &sink;
        }
        const kit_outcome converted = convert_kit(path, settings);
        add_to_tally(converted, state);
        outcome written = outcome::done;
        if (settings.collect_samples) {
            written = write_instruments(path, kit_file_name, request, settings, converted, stream);
            // A kit whose files can't hold a sample fails as a whole.
            if (written == outcome::kit_failed)
                count_failed_kit(state);
        }
        say_kit_end(path, converted, written, settings.output);
        if (stops_the_run(written))
            return pattern_result_of(written);
        // A kit that needed recovering is not a kit converted completely.
        if (converted.result == outcome::kit_failed || converted.recovered)
            count_failed_kit(state);
        if (stops_the_run(converted.result))
            return pattern_result_of(converted.result);
    }
    if (next == search_result::failed) {
        // The kits after the last name read may be missing from the run.
        emit(event_id::directory_unread, {path_field("path", matches.pattern, run_settings.output)});
        report_reason(matches.search.error, run_settings.output);
        count_failed_kit(state);
    }
    return pattern_result::searched;
}

std::vector<event_field> all_field(const run_state& state)
{
    return {json_only("all", state.failed_kits > 0 ? "false" : "true")};
}

// The log of an interrupted run ends here, instead of the closing report;
// every file it names as written is on disk and whole.
void print_interrupted()
{
    emit(event_id::interrupted);
}

// Only when some kit needed it: over intact kits -r prints what a
// conversion prints.
void print_recovered(const command_line& command, const run_state& state)
{
    if (command.recover && state.recovered_kits > 0)
        emit(event_id::recovered_tally, {number_field("samples", state.recovered_samples)});
    if (command.recover && state.unchecked_samples > 0)
        emit(event_id::unchecked_tally, {number_field("samples", state.unchecked_samples)});
}

void print_closing_report(const command_line& command, const run_state& state)
{
    emit(state.failed_kits > 0 ? event_id::converted_some_failed : event_id::converted_all, all_field(state));
    emit(event_id::skipped_tally,
         {number_field("skipped_files", state.skipped_files), number_field("skipped_samples", state.skipped_samples)});
    print_recovered(command, state);
    emit(event_id::thanks, {text_field("contact", ZEVERIVE_CONTACT), text_field("homepage", ZEVERIVE_HOMEPAGE)});
}

void print_listing_report(const command_line& command, const run_state& state)
{
    emit(state.failed_kits > 0 ? event_id::listed_some_failed : event_id::listed_all, all_field(state));
    emit(event_id::listed_tally, {number_field("skipped_files", state.skipped_files),
                                  number_field("samples", state.listed_samples), number_field("bytes", state.listed_bytes),
                                  text_field("seconds", seconds_text(state.listed_bytes))});
    print_recovered(command, state);
}

void print_test_report(const run_state& state)
{
    emit(state.failed_kits > 0 ? event_id::tested_some_damaged : event_id::tested_all, all_field(state));
    emit(event_id::tested_tally, {number_field("damaged_files", state.skipped_files),
                                  number_field("samples", state.tested_samples), number_field("bytes", state.tested_bytes),
                                  text_field("seconds", seconds_text(state.tested_bytes))});
}

kit_settings settings_for(const command_line& command)
{
    kit_settings settings;
    settings.action = command.test ? kit_action::test
                      : command.list ? kit_action::list
                                     : kit_action::convert;
    settings.recover = command.recover;
    settings.output.directory = command.output_directory;
    settings.output.whole_names = command.kit_folders;
    settings.output.names_code_page = command.names_code_page;
    // Listing writes nothing, instrument files included.
    settings.collect_samples = !command.instruments.empty() && settings.action == kit_action::convert;
    settings.output.show_reasons = command.verbose;
    settings.output.on_terminal = standard_output_is_terminal();
    return settings;
}

exit_status run_batch(const command_line& command)
{
    // The largest block the run allocates: a sample's WAV file, whole.
    prepare_host(static_cast<int>(exit_status::interrupted), wav_header_bytes + kit_format::max_data_bytes);
    note_map user_notes;
    if (!command.note_map_path.empty() && read_note_map(command.note_map_path, command.names_code_page, user_notes) == note_map_read::refused)
        return exit_status::usage;
    const kit_settings settings = settings_for(command);
    // A shell that expands wildcards hands over many names: each is a
    // pattern of its own, all in one run with one tally.
    std::vector<pattern_matches> all = search_all(command.patterns);
    if (all.size() == 1 && !all.front().matched) {
        print_usage("no file matches the pattern");
        return exit_status::usage;
    }
    run_state state;
    for (pattern_matches& matches : all) {
        if (!matches.matched) {
            emit(event_id::not_opened, {path_field("path", matches.pattern, settings.output)});
            const host_error nothing_matched{0, "no name matches the pattern"};
            report_reason(matches.search.error.code != 0 ? matches.search.error : nothing_matched,
                          settings.output);
            count_failed_kit(state);
            continue;
        }
        switch (convert_matches(matches, command, user_notes, settings, state)) {
        case pattern_result::searched:
            break;
        case pattern_result::interrupted:
            print_interrupted();
            return exit_status::fatal;
        case pattern_result::fatal:
            return exit_status::fatal;
        }
    }
    if (interrupt_requested()) {
        print_interrupted();
        return exit_status::fatal;
    }

    if (command.test)
        print_test_report(state);
    else if (command.list)
        print_listing_report(command, state);
    else
        print_closing_report(command, state);
    return state.failed_kits > 0 ? exit_status::some_kits_failed : exit_status::success;
}

exit_status run_command(const command_line& command)
{
    if (command.action == command_action::usage_error) {
        emit(event_id::usage_error, {text_field("message", command.message)});
        return exit_status::usage;
    }
    if (command.patterns.empty()) {
        print_usage("no pattern given");
        return exit_status::usage;
    }
    return run_batch(command);
}

}  // namespace

std::string directory_prefix(const std::string& pattern)
{
    return pattern.substr(0, directory_part_bytes(pattern));
}

exit_status run(int argument_count, char** arguments)
{
    if (argument_count < 2) {
        print_usage("no pattern given");
        return exit_status::usage;
    }
    const command_line command = parse_command_line(host_arguments(argument_count, arguments));
    // Kit folders carry the kits' names as UTF-8 wherever the log goes.
    choose_output_text(command.kit_folders ? output_text::kit_names : output_text::host_names);
    switch (command.action) {
    case command_action::help:
        print_help();
        return exit_status::success;
    case command_action::version:
        print_version(command.names_code_page);
        return exit_status::success;
    case command_action::usage_error:
    case command_action::run:
        break;
    }
    // Help and version are words for a user, whoever asked; JSON is UTF-8
    // with LF on every host.
    if (command.json) {
        choose_output_text(output_text::json_lines);
        choose_report_form(report_form::json_lines);
    }
    const exit_status status = run_command(command);
    // An interrupted run ends by its signal: a script is told the status a
    // shell gives for Ctrl-C.
    end_report(static_cast<int>(interrupt_requested() ? exit_status::interrupted : status));
    return status;
}

}  // namespace zeverive
