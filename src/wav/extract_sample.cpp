#include "wav.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace zeverive {

std::int32_t skipped_samples = 0;

namespace {

void report_existing(const std::string& name)
{
    std::printf("- file '%s' already exists! skipping file.\n", name.c_str());
    ++skipped_samples;
}

extract_result skip_existing(const std::string& name, input_file& kit,
                             std::uint32_t data_bytes)
{
    report_existing(name);
    return skip_input(kit, data_bytes) ? extract_result::skipped
                                       : extract_result::kit_cut_short;
}

}  // namespace

extract_result extract_sample(const std::string& name, input_file& kit,
                              std::uint32_t data_bytes, std::uint32_t rate_hz)
{
    if (path_exists(name))
        return skip_existing(name, kit, data_bytes);

    // Header and data go out in one write, and the buffer exists before the
    // file does: running out of memory leaves no header-only file behind.
    const std::size_t file_bytes = wav_header_bytes + data_bytes;
    std::unique_ptr<unsigned char[]> buffer(new (std::nothrow) unsigned char[file_bytes]);
    if (!buffer) {
        std::printf("- out of memory!\a\n");
        return extract_result::fatal;
    }

    output_file file;
    switch (create_output_file(name, file)) {
    case create_result::created:
        break;
    case create_result::exists:
        return skip_existing(name, kit, data_bytes);
    case create_result::failed:
        std::printf("can't create file '%s'!\a\n", name.c_str());
        return extract_result::fatal;
    }

    const auto header = wav_header(data_bytes, rate_hz);
    std::memcpy(buffer.get(), header.data(), header.size());
    unsigned char* data = buffer.get() + wav_header_bytes;
    const std::size_t delivered = read_input(kit, data, data_bytes);
    // A kit cut short still yields a file of the announced size; its missing
    // tail is silence, never whatever the heap held.
    if (delivered < data_bytes)
        std::memset(data + delivered, 0, data_bytes - delivered);

    if (!write_output(file, buffer.get(), file_bytes)) {
        abandon_output(file);
        std::printf("can't write file '%s'!\a\n", name.c_str());
        return extract_result::fatal;
    }
    switch (finish_output(file)) {
    case finish_result::finished:
        break;
    case finish_result::exists:
        // The name appeared while we wrote; what stands there wins.
        report_existing(name);
        return delivered < data_bytes ? extract_result::kit_cut_short
                                      : extract_result::skipped;
    case finish_result::name_refused:
        std::printf("can't create file '%s'!\a\n", name.c_str());
        return extract_result::fatal;
    case finish_result::failed:
        std::printf("can't write file '%s'!\a\n", name.c_str());
        return extract_result::fatal;
    }
    return delivered < data_bytes ? extract_result::kit_cut_short : extract_result::written;
}

}  // namespace zeverive
