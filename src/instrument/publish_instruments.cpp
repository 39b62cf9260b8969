#include "instrument/publish.h"
#include "instrument/shared.h"

#include "platform/platform.h"

namespace zeverive {

namespace {

using publish_outcome = publish_result;

// One text file, reported once written.
publish_result publish_text(const std::string& directory, const std::string& name,
                            const std::string& content, const output_settings& settings)
{
    const publish_result result = publish_file(
        directory, name,
        [&content](output_file& file) {
            return write_output(file, content.data(), content.size()) ? parts_result::written
                                                                      : parts_result::write_failed;
        },
        settings);
    if (result == publish_result::written)
        say("+ instrument file '%s' written\n", shown(join_path(directory, name), settings).c_str());
    return result;
}

void print_unmapped(const instrument_kit& kit, const std::vector<note_assignment>& notes,
                    const output_settings& settings)
{
    for (std::size_t i = 0; i < notes.size(); ++i) {
        switch (notes[i].source) {
        case note_source::unmapped:
            say("- sample '%s' left unmapped: every MIDI note is taken.\n",
                shown(kit.samples[i].stored_name, settings).c_str());
            break;
        case note_source::no_note_left:
            say("- sample '%s' left unmapped: every note off the General MIDI map is taken.\n",
                shown(kit.samples[i].stored_name, settings).c_str());
            break;
        case note_source::chosen:
        case note_source::named:
        case note_source::second:
        case note_source::off_map:
        case note_source::pad:
            break;
        }
    }
}

void print_notes(const instrument_kit& kit, const std::vector<note_assignment>& notes,
                 const output_settings& settings)
{
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (is_mapped(notes[i]))
            say("o note %s: sample '%s'\n", note_text(notes[i]).c_str(),
                shown(kit.samples[i].stored_name, settings).c_str());
    }
}

bool stops_the_run(publish_result result)
{
    return result == publish_result::interrupted || result == publish_result::fatal;
}

publish_outcome publish_hydrogen(const instrument_request& request, const instrument_kit& kit,
                                 const std::vector<note_assignment>& notes,
                                 const output_settings& settings)
{
    const std::string content = hydrogen_drumkit_xml(kit, notes);
    return publish_text(request.folder, std::string(hydrogen_file_name), content, settings);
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
        const std::string name = instrument.path.substr(prefix.size());
        const publish_outcome outcome = publish_text(instruments, name, instrument.content, settings);
        if (stops_the_run(outcome))
            return outcome;
    }
    // The kit file last: once it is there, every file it names is.
    const publish_outcome midimap = publish_text(request.folder, std::string(drumgizmo_midimap_file_name),
                                                 files.midimap_xml, settings);
    if (stops_the_run(midimap))
        return midimap;
    return publish_text(request.folder, std::string(drumgizmo_kit_file_name), files.kit_xml, settings);
}

// The SoundFont was written as the kit was read; now that every sample is
// known, its head gets its sizes and its tail the presets.
publish_outcome publish_sf2(const instrument_kit& kit, const std::vector<note_assignment>& notes,
                            font_stream& stream, const output_settings& settings)
{
    const std::string path = join_path(stream.folder, stream.file_name);
    switch (stream.now) {
    case font_stream::state::writing:
        break;
    case font_stream::state::already_there:
    case font_stream::state::waiting:
        report_existing(path, settings);
        return publish_outcome::exists;
    case font_stream::state::unused:
    case font_stream::state::failed:
        return publish_outcome::not_written;
    }
    const sf2_layout layout = sf2_instrument(kit, notes);
    if (layout.result == sf2_result::too_large) {
        drop_font_stream(stream);
        say("- file '%s' not written: its samples don't fit a SoundFont.\n", shown(path, settings).c_str());
        return publish_outcome::not_written;
    }
    if (layout.samples != stream.samples) {
        drop_font_stream(stream);
        report_failure("can't write file '%s'!\a\n", path,
                       host_error{0, "its samples are not the kit's mapped samples"}, settings);
        return publish_outcome::fatal;
    }
    if (!write_output_at(stream.file, 0, layout.head.data(), layout.head.size())) {
        const host_error error = stream.file.error;
        drop_font_stream(stream);
        report_failure("can't write file '%s'!\a\n", path, error, settings);
        return publish_outcome::fatal;
    }
    publish_result result = write_part(stream.file, layout.tail.data(), layout.tail.size(), settings);
    if (result == publish_result::written)
        result = end_file(stream.file, settings);
    stream.now = font_stream::state::failed;  // published or dropped: nothing left to drop
    if (result == publish_result::written)
        say("+ instrument file '%s' written\n", shown(path, settings).c_str());
    return result;
}

// An SFZ file that would leave out a mapped sample is not written: a
// player would play the kit with a hole in it, and the kit fails instead.
publish_outcome publish_sfz(const instrument_request& request, const instrument_kit& kit,
                            const std::vector<note_assignment>& notes, const output_settings& settings,
                            bool& kit_failed)
{
    const std::string name = request.folder_name + ".sfz";
    const sfz_file sfz = sfz_instrument(kit, notes);
    if (!sfz.cant_name.empty() && !path_exists(join_path(request.folder, name))) {
        for (const std::size_t index : sfz.cant_name)
            say("- sample '%s' can't be named in '%s': SFZ can't hold its file name.\n",
                shown(kit.samples[index].stored_name, settings).c_str(),
                shown(join_path(request.folder, name), settings).c_str());
        kit_failed = true;
        return publish_outcome::not_written;
    }
    return publish_text(request.folder, name, sfz.content, settings);
}

// The file whose presence says the format's files were kept from an earlier
// run: for DrumGizmo its kit file, written last.
std::string format_file(instrument_format format, const instrument_request& request)
{
    switch (format) {
    case instrument_format::hydrogen:
        return join_path(request.folder, std::string(hydrogen_file_name));
    case instrument_format::drumgizmo:
        return join_path(request.folder, std::string(drumgizmo_kit_file_name));
    case instrument_format::sf2:
        return join_path(request.folder, request.folder_name + ".sf2");
    case instrument_format::sfz:
        return join_path(request.folder, request.folder_name + ".sfz");
    }
    return {};
}

bool any_file_to_write(const instrument_request& request)
{
    for (const instrument_format format : request.formats) {
        if (!path_exists(format_file(format, request)))
            return true;
    }
    return false;
}

publish_outcome publish_format(instrument_format format, const instrument_request& request,
                               const instrument_kit& kit, const std::vector<note_assignment>& notes,
                               font_stream& stream, const output_settings& settings, bool& kit_failed)
{
    switch (format) {
    case instrument_format::hydrogen:
        return publish_hydrogen(request, kit, notes, settings);
    case instrument_format::drumgizmo:
        return publish_drumgizmo(request, kit, notes, settings);
    case instrument_format::sf2:
        return publish_sf2(kit, notes, stream, settings);
    case instrument_format::sfz:
        return publish_sfz(request, kit, notes, settings, kit_failed);
    }
    return publish_outcome::fatal;
}

}  // namespace

bool instrument_format_named(const std::string& word, instrument_format& format)
{
    std::string lower = word;
    for (char& c : lower)
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    const struct {
        const char* word;
        instrument_format format;
    } known[] = {{"hydrogen", instrument_format::hydrogen},
                 {"drumgizmo", instrument_format::drumgizmo},
                 {"sf2", instrument_format::sf2},
                 {"sfz", instrument_format::sfz}};
    for (const auto& entry : known) {
        if (lower == entry.word) {
            format = entry.format;
            return true;
        }
    }
    return false;
}

outcome publish_instruments(const instrument_request& request, const instrument_kit& kit,
                            font_stream& stream, const output_settings& settings)
{
    const std::vector<note_assignment> notes =
        request.user_notes != nullptr ? kit_notes(kit, *request.user_notes) : kit_notes(kit);
    if (any_file_to_write(request))
        print_unmapped(kit, notes, settings);
    bool any_written = false;
    bool kit_failed = false;
    for (const instrument_format format : request.formats) {
        if (interrupt_requested()) {
            drop_font_stream(stream);
            return outcome::interrupted;
        }
        const publish_outcome result = publish_format(format, request, kit, notes, stream, settings, kit_failed);
        if (stops_the_run(result)) {
            drop_font_stream(stream);
            return result == publish_outcome::interrupted ? outcome::interrupted : outcome::fatal;
        }
        any_written = any_written || result == publish_outcome::written;
    }
    // What the new files play, once: a run that finds them all there says
    // nothing of notes it did not give.
    if (any_written)
        print_notes(kit, notes, settings);
    return kit_failed ? outcome::kit_failed : outcome::done;
}

}  // namespace zeverive
