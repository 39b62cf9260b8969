/*
 * Builds a SoundFont file piece by piece as samples arrive, and can measure each sample's loudness
 * on the same pass. The state in stream.now steers everything: the first accepted sample turns
 * waiting into writing, while already_there and failed turn later font data away. Bytes gather in
 * stream.pending and leave through write_pending, so start_font_stream comes first, then the
 * samples in file order, then flush_font_stream for the rest.
 */
#include "instrument/publish.h"

namespace zeverive {

namespace {

bool font_wants(font_stream& stream, std::size_t sample)
{
    if (!sf2_streams(sample))
        return false;
    // The disk is looked at only while waiting: once writing, the state alone decides.
    if (stream.now == font_stream::state::waiting &&
        path_exists(join_path(stream.folder, stream.file_name)))
        stream.now = font_stream::state::already_there;
    return stream.now == font_stream::state::waiting || stream.now == font_stream::state::writing;
}

// Small against the memory a run may take beyond its largest sample, large
// against a drum sample: a kit's font leaves in a few writes.
constexpr std::size_t font_stream_write_bytes = std::size_t{1} << 17;

outcome failed(font_stream& stream)
{
    stream.now = font_stream::state::failed;
    stream.pending = std::string();
    return outcome::fatal;
}

outcome write_pending(font_stream& stream)
{
    if (write_part(stream.file, stream.pending.data(), stream.pending.size(), stream.settings) !=
        publish_result::written)
        return failed(stream);
    // Emptied only after the write succeeded, so the next bytes follow on in the file without
    // repeats.
    stream.pending.clear();
    return outcome::done;
}

// The head as it will be, with the sizes still open; its length depends on
// the kit's name alone.
std::string placeholder_head(const std::string& kit_name)
{
    const instrument_kit kit{kit_name, {}};
    return sf2_instrument(kit, {}).head;
}

outcome begin(font_stream& stream)
{
    switch (begin_file(stream.folder, stream.file_name, stream.file, stream.settings)) {
    case publish_result::written:
        break;
    // A file that exists is no failure: the outcome is done, so callers must check stream.now too
    // before adding data.
    case publish_result::exists:
        stream.now = font_stream::state::already_there;
        return outcome::done;
    case publish_result::not_written:
    case publish_result::interrupted:
    case publish_result::fatal:
        return failed(stream);
    }
    stream.now = font_stream::state::writing;
    const std::string head = placeholder_head(stream.kit_name);
    stream.pending.reserve(font_stream_write_bytes);
    // The head is only held here; it goes out ahead of the first sample's data.
    stream.pending.assign(head);
    return outcome::done;
}

}  // namespace

font_stream start_font_stream(const instrument_request& request, const std::string& kit_name,
                              const output_settings& settings, bool measure_loudness)
{
    font_stream stream;
    for (const instrument_format format : request.formats) {
        if (format == instrument_format::sf2)
            stream.now = font_stream::state::waiting;
    }
    // Loudness is measured for a request of any format, even where no SoundFont is asked for.
    stream.measure_loudness = measure_loudness && !request.formats.empty();
    stream.folder = request.folder;
    stream.file_name = instrument_format_of(instrument_format::sf2).file_name(request);
    stream.kit_name = kit_name;
    stream.settings = settings;
    return stream;
}

// Where the stream measures, every sample's loudness, for the layers it
// may be one of, whether or not its WAV file is there.
bool font_wants_sample(font_stream& stream, std::size_t sample)
{
    // Asked before the || so that its change to already_there happens even when loudness alone
    // would give the answer.
    const bool font = font_wants(stream, sample);
    return stream.measure_loudness || font;
}

outcome font_take_sample(font_stream& stream, std::size_t sample, const unsigned char* data,
                         std::uint32_t data_bytes)
{
    if (stream.measure_loudness) {
        // Samples may skip indices; the gap is filled with default entries.
        if (stream.loudness.size() <= sample)
            stream.loudness.resize(sample + 1);
        stream.loudness[sample] = loudness_of(data, data_bytes);
    }
    if (!font_wants(stream, sample))
        return outcome::done;
    if (stream.now == font_stream::state::waiting) {
        const outcome begun = begin(stream);
        if (begun != outcome::done || stream.now != font_stream::state::writing)
            return begun;
    }
    if (stream.now != font_stream::state::writing)
        return outcome::done;
    // Silence up to the minimum length plus the padding: at 2 bytes a point, 60 data bytes need 96
    // - 60 + 92 = 128 zeros, 1000 bytes just 92.
    const std::size_t silence_bytes = sf2_point_bytes * std::size_t{sf2_sample_points(data_bytes)} - data_bytes +
                                      sf2_padding_bytes;
    // A sample larger than what is held back goes on in its own write.
    if (stream.pending.size() + data_bytes > font_stream_write_bytes && write_pending(stream) != outcome::done)
        return outcome::fatal;
    // With 100000 bytes held, a 200000-byte sample first forces those out, then is written
    // directly, which keeps the file's order; its silence starts the next batch.
    if (data_bytes >= font_stream_write_bytes) {
        if (write_part(stream.file, data, data_bytes, stream.settings) != publish_result::written)
            return failed(stream);
    } else {
        stream.pending.append(reinterpret_cast<const char*>(data), data_bytes);
    }
    stream.pending.append(silence_bytes, '\0');
    // Listed in file order, once the sample's bytes are written or held.
    stream.samples.push_back(sample);
    return outcome::done;
}

outcome flush_font_stream(font_stream& stream)
{
    if (stream.now != font_stream::state::writing || stream.pending.empty())
        return outcome::done;
    return write_pending(stream);
}

void drop_font_stream(font_stream& stream)
{
    if (stream.now == font_stream::state::writing)
        drop_file(stream.file);
    // Set from any state, so font_wants refuses all later samples.
    stream.now = font_stream::state::failed;
    stream.pending = std::string();
}

}  // namespace zeverive
