#include "wav/wav.h"

#include <cstring>
#include <new>

namespace zeverive {

bool allocate_sample_buffer(sample_buffer& buffer, std::uint32_t data_bytes)
{
    buffer.bytes.reset(new (std::nothrow) unsigned char[wav_header_bytes + data_bytes]);
    buffer.data_bytes = data_bytes;
    return buffer.bytes != nullptr;
}

publish_result write_wav(const std::string& directory, const std::string& name,
                         sample_buffer& buffer, const output_settings& settings)
{
    const auto header = wav_header(buffer.data_bytes);
    std::memcpy(buffer.bytes.get(), header.data(), header.size());
    // Header and data in one write.
    return publish_to_free_name(
        directory, name,
        [&buffer](output_file& file) {
            return write_output(file, buffer.bytes.get(), wav_header_bytes + buffer.data_bytes)
                       ? parts_result::written
                       : parts_result::write_failed;
        },
        settings);
}

}  // namespace zeverive
