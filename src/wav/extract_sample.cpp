#include "wav.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace zeverive {

namespace {

extract_result skip_existing(const std::string& path, input_file& kit,
                             std::uint32_t data_bytes, const output_settings& settings)
{
    report_existing(path, settings);
    return skip_input(kit, data_bytes) ? extract_result::skipped
                                       : extract_result::skipped_kit_cut_short;
}

extract_result report_fatal(const char* format, const std::string& path, const host_error& error,
                            const output_settings& settings)
{
    report_failure(format, path, error, settings);
    return extract_result::fatal;
}

}  // namespace

extract_result extract_sample(const std::string& name, input_file& kit,
                              std::uint32_t data_bytes, std::uint32_t rate_hz,
                              const output_settings& settings)
{
    const std::string path = join_path(settings.directory, name);
    if (path_exists(path))
        return skip_existing(path, kit, data_bytes, settings);

    // Header and data go out in one write, and the buffer exists before the
    // file does: running out of memory leaves no header-only file behind.
    const std::size_t file_bytes = wav_header_bytes + data_bytes;
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[file_bytes]);
    if (!buffer) {
        std::printf("- out of memory!\a\n");
        return extract_result::fatal;
    }

    output_file file;
    switch (create_output_file(settings.directory, name, file)) {
    case create_result::created:
        break;
    case create_result::exists:
        return skip_existing(path, kit, data_bytes, settings);
    case create_result::failed:
        return report_fatal("can't create file '%s'!\a\n", path, file.error, settings);
    }

    const auto header = wav_header(data_bytes, rate_hz);
    std::memcpy(buffer.get(), header.data(), header.size());
    unsigned char* data = buffer.get() + wav_header_bytes;
    const std::int64_t kit_bytes_left = kit.size_bytes - kit.position_bytes;
    const std::size_t delivered = read_input(kit, data, data_bytes);
    // Fewer bytes than the kit holds: a read error (a dropped share, an
    // unplugged stick). A file made of them would be skipped by every later
    // run as done, so none is made.
    if (delivered < data_bytes && static_cast<std::int64_t>(delivered) < kit_bytes_left) {
        abandon_output(file);
        if (kit.error.code == 0 && kit.error.text == nullptr)
            kit.error.text = "the kit's file gave fewer bytes than its size";
        return extract_result::read_failed;
    }
    // A kit cut short still yields a file of the announced size; its missing
    // tail is silence, never whatever the heap held.
    if (delivered < data_bytes)
        std::memset(data + delivered, 0, data_bytes - delivered);

    if (!write_output(file, buffer.get(), file_bytes)) {
        const host_error error = file.error;
        abandon_output(file);
        return report_fatal("can't write file '%s'!\a\n", path, error, settings);
    }
    if (interrupt_requested()) {
        abandon_output(file);
        return extract_result::interrupted;
    }
    switch (finish_output(file)) {
    case finish_result::finished:
        break;
    case finish_result::exists:
        // The name appeared while we wrote; what stands there wins.
        report_existing(path, settings);
        return delivered < data_bytes ? extract_result::skipped_kit_cut_short
                                      : extract_result::skipped;
    case finish_result::name_refused:
        return report_fatal("can't create file '%s'!\a\n", path, file.error, settings);
    case finish_result::failed:
        return report_fatal("can't write file '%s'!\a\n", path, file.error, settings);
    }
    return delivered < data_bytes ? extract_result::kit_cut_short : extract_result::written;
}

}  // namespace zeverive
