#include "instrument/publish.h"

#include "platform/platform.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <new>

namespace zeverive {

namespace {

enum class publish_outcome { written, exists, not_written, interrupted, fatal };

enum class parts_result { written, write_failed, read_failed };

using part_writer = std::function<parts_result(output_file&)>;

publish_outcome report_fatal(const char* format, const std::string& path, const host_error& error,
                             const output_settings& settings)
{
    report_failure(format, path, error, settings);
    return publish_outcome::fatal;
}

// One file through the tool's own publishing path: under its name only once
// it is whole, and never over anything that stands there.
publish_outcome publish(const std::string& directory, const std::string& name,
                        const part_writer& write_parts, const output_settings& settings)
{
    const std::string path = join_path(directory, name);
    if (path_exists(path)) {
        report_existing(path, settings);
        return publish_outcome::exists;
    }
    output_file file;
    switch (create_output_file(directory, name, file)) {
    case create_result::created:
        break;
    case create_result::exists:
        report_existing(path, settings);
        return publish_outcome::exists;
    case create_result::failed:
        return report_fatal("can't create file '%s'!\a\n", path, file.error, settings);
    }
    switch (write_parts(file)) {
    case parts_result::written:
        break;
    case parts_result::write_failed: {
        const host_error error = file.error;
        abandon_output(file);
        return report_fatal("can't write file '%s'!\a\n", path, error, settings);
    }
    case parts_result::read_failed:
        abandon_output(file);
        return publish_outcome::not_written;
    }
    if (interrupt_requested()) {
        abandon_output(file);
        return publish_outcome::interrupted;
    }
    switch (finish_output(file)) {
    case finish_result::finished:
        std::printf("+ instrument file '%s' written\n", shown(path, settings).c_str());
        return publish_outcome::written;
    case finish_result::exists:
        report_existing(path, settings);
        return publish_outcome::exists;
    case finish_result::name_refused:
        return report_fatal("can't create file '%s'!\a\n", path, file.error, settings);
    case finish_result::failed:
        return report_fatal("can't write file '%s'!\a\n", path, file.error, settings);
    }
    return publish_outcome::fatal;
}

part_writer text(const std::string& content)
{
    return [&content](output_file& file) {
        return write_output(file, content.data(), content.size()) ? parts_result::written
                                                                  : parts_result::write_failed;
    };
}

// The SoundFont's samples come from the kit itself, read a block at a time:
// a kit may hold gigabytes, and a skipped sample's WAV file may not be ours.
parts_result write_sf2(output_file& file, const sf2_layout& layout, const instrument_request& request,
                       const instrument_kit& kit, const std::vector<std::int64_t>& data_offsets,
                       const output_settings& settings)
{
    constexpr std::size_t block_bytes = 1 << 20;
    std::unique_ptr<unsigned char[]> block(new (std::nothrow) unsigned char[block_bytes]);
    if (!block) {
        file.error.text = "out of memory";
        return parts_result::write_failed;
    }
    if (!write_output(file, layout.head.data(), layout.head.size()))
        return parts_result::write_failed;
    input_file input;
    if (open_input_file(request.kit_path, read_pattern::whole_kit, input) != open_result::opened) {
        std::printf("- can't open file '%s'!\n", shown(request.kit_path, settings).c_str());
        report_reason(input.error, settings);
        return parts_result::read_failed;
    }
    const unsigned char padding[sf2_padding_bytes] = {};
    parts_result result = parts_result::written;
    for (const std::size_t index : layout.samples) {
        std::int64_t left_bytes = kit.samples[index].data_bytes;
        if (!skip_input(input, data_offsets[index] - input.position_bytes)) {
            result = parts_result::read_failed;
            break;
        }
        while (left_bytes > 0 && result == parts_result::written) {
            const std::size_t wanted = static_cast<std::size_t>(
                std::min<std::int64_t>(left_bytes, static_cast<std::int64_t>(block_bytes)));
            if (read_input(input, block.get(), wanted) != wanted)
                result = parts_result::read_failed;
            else if (!write_output(file, block.get(), wanted))
                result = parts_result::write_failed;
            left_bytes -= static_cast<std::int64_t>(wanted);
        }
        if (result != parts_result::written)
            break;
        if (!write_output(file, padding, sizeof padding)) {
            result = parts_result::write_failed;
            break;
        }
    }
    if (result == parts_result::read_failed) {
        std::printf("- unexpected end of file! file must be corrupt!\n");
        if (input.error.code != 0 || input.error.text != nullptr)
            report_reason(input.error, settings);
    }
    close_input(input);
    if (result == parts_result::written && !write_output(file, layout.tail.data(), layout.tail.size()))
        result = parts_result::write_failed;
    return result;
}

bool stops_the_run(publish_outcome outcome)
{
    return outcome == publish_outcome::interrupted || outcome == publish_outcome::fatal;
}

publish_outcome publish_hydrogen(const instrument_request& request, const instrument_kit& kit,
                                 const std::vector<note_assignment>& notes,
                                 const output_settings& settings)
{
    const std::string content = hydrogen_drumkit_xml(kit, notes);
    return publish(request.folder, std::string(hydrogen_file_name), text(content), settings);
}

publish_outcome publish_drumgizmo(const instrument_request& request, const instrument_kit& kit,
                                  const std::vector<note_assignment>& notes,
                                  const output_settings& settings)
{
    const drumgizmo_files files = drumgizmo_kit(kit, notes);
    const std::string instruments = join_path(request.folder, std::string(drumgizmo_instrument_directory));
    host_error error;
    if (make_directories(instruments, error) != directory_result::ready) {
        report_failure("can't create directory '%s'!\a\n", instruments, error, settings);
        return publish_outcome::fatal;
    }
    const std::string prefix = std::string(drumgizmo_instrument_directory) + "/";
    for (const kit_file& instrument : files.instruments) {
        const std::string name = host_name_from_utf8(instrument.path.substr(prefix.size()));
        const publish_outcome outcome = publish(instruments, name, text(instrument.content), settings);
        if (stops_the_run(outcome))
            return outcome;
    }
    // The kit file last: once it is there, every file it names is.
    const publish_outcome midimap = publish(request.folder, std::string(drumgizmo_midimap_file_name),
                                            text(files.midimap_xml), settings);
    if (stops_the_run(midimap))
        return midimap;
    return publish(request.folder, std::string(drumgizmo_kit_file_name), text(files.kit_xml), settings);
}

publish_outcome publish_sf2(const instrument_request& request, const instrument_kit& kit,
                            const std::vector<std::int64_t>& data_offsets,
                            const std::vector<note_assignment>& notes, const output_settings& settings)
{
    const std::string name = request.folder_name + ".sf2";
    const sf2_layout layout = sf2_instrument(kit, notes);
    switch (layout.result) {
    case sf2_result::fits:
        break;
    case sf2_result::too_large:
        std::printf("- file '%s' not written: its samples don't fit a SoundFont.\n",
                    shown(join_path(request.folder, name), settings).c_str());
        return publish_outcome::not_written;
    }
    return publish(request.folder, name,
                   [&](output_file& file) {
                       return write_sf2(file, layout, request, kit, data_offsets, settings);
                   },
                   settings);
}

publish_outcome publish_sfz(const instrument_request& request, const instrument_kit& kit,
                            const std::vector<note_assignment>& notes, const output_settings& settings)
{
    const std::string name = request.folder_name + ".sfz";
    const sfz_file sfz = sfz_instrument(kit, notes);
    for (const std::size_t index : sfz.left_out)
        std::printf("- sample '%s' left out of '%s': SFZ can't name its file.\n",
                    shown(kit.samples[index].stored_name, settings).c_str(),
                    shown(join_path(request.folder, name), settings).c_str());
    return publish(request.folder, name, text(sfz.content), settings);
}

publish_outcome publish_format(instrument_format format, const instrument_request& request,
                               const instrument_kit& kit, const std::vector<std::int64_t>& data_offsets,
                               const std::vector<note_assignment>& notes,
                               const output_settings& settings)
{
    switch (format) {
    case instrument_format::hydrogen:
        return publish_hydrogen(request, kit, notes, settings);
    case instrument_format::drumgizmo:
        return publish_drumgizmo(request, kit, notes, settings);
    case instrument_format::sf2:
        return publish_sf2(request, kit, data_offsets, notes, settings);
    case instrument_format::sfz:
        return publish_sfz(request, kit, notes, settings);
    }
    return publish_outcome::fatal;
}

}  // namespace

bool instrument_format_named(const std::string& word, instrument_format& format)
{
    const struct {
        const char* word;
        instrument_format format;
    } known[] = {{"hydrogen", instrument_format::hydrogen},
                 {"drumgizmo", instrument_format::drumgizmo},
                 {"sf2", instrument_format::sf2},
                 {"sfz", instrument_format::sfz}};
    for (const auto& entry : known) {
        if (word == entry.word) {
            format = entry.format;
            return true;
        }
    }
    return false;
}

instruments_result publish_instruments(const instrument_request& request,
                                       const instrument_kit& kit,
                                       const std::vector<std::int64_t>& data_offsets,
                                       const output_settings& settings)
{
    const std::vector<note_assignment> notes = kit_notes(kit);
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (notes[i].source == note_source::unmapped)
            std::printf("- sample '%s' left unmapped: every MIDI note is taken.\n",
                        shown(kit.samples[i].stored_name, settings).c_str());
    }
    for (const instrument_format format : request.formats) {
        if (interrupt_requested())
            return instruments_result::interrupted;
        switch (publish_format(format, request, kit, data_offsets, notes, settings)) {
        case publish_outcome::written:
        case publish_outcome::exists:
        case publish_outcome::not_written:
            break;
        case publish_outcome::interrupted:
            return instruments_result::interrupted;
        case publish_outcome::fatal:
            return instruments_result::fatal;
        }
    }
    return instruments_result::done;
}

}  // namespace zeverive
