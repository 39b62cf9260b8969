// The floor for a folder per kit with instrument files (-i): what
// floor_folders does for the WAV files, then each instrument file of the
// formats asked for, with the tool's own bytes (from the same pure writers),
// published the same way: one unnamed file, one write, one linkat. The
// SoundFont is assembled in memory from the one reading of the kit, so it
// too leaves in one write.
//
//   zeverive-floor-instruments FORMAT[,FORMAT]... KIT...
#include "walk.h"

#include "instrument/instrument.h"

#include <sys/stat.h>

#include <vector>

namespace {

void publish_file(const std::string& folder, const std::string& name, const unsigned char* bytes,
                  std::size_t size)
{
    floor_walk::publish_unnamed(folder, name, bytes, size);
}

void publish_text(const std::string& folder, const std::string& name, const std::string& text)
{
    publish_file(folder, name, reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

bool wanted(const std::string& formats, const char* format)
{
    return ("," + formats + ",").find("," + std::string(format) + ",") != std::string::npos;
}

void write_instruments(const std::string& formats, const std::string& folder,
                       const zeverive::instrument_kit& kit, const std::vector<std::string>& data)
{
    const auto notes = zeverive::make_instruments(kit);
    if (wanted(formats, "hydrogen"))
        publish_text(folder, "drumkit.xml", zeverive::hydrogen_drumkit_xml(kit, notes));
    if (wanted(formats, "drumgizmo")) {
        const zeverive::drumgizmo_files files = zeverive::drumgizmo_kit(kit, notes);
        const std::string instruments = folder + "/instruments";
        if (::mkdir(instruments.c_str(), 0777) != 0)
            floor_walk::fail("can't make the folder", instruments);
        for (const zeverive::kit_file& file : files.instruments)
            publish_text(instruments, file.path.substr(file.path.find('/') + 1), file.content);
        publish_text(folder, "midimap.xml", files.midimap_xml);
        publish_text(folder, "drumgizmo.xml", files.kit_xml);
    }
    if (wanted(formats, "sf2")) {
        const zeverive::sf2_layout layout = zeverive::sf2_instrument(kit, notes);
        // One buffer for every kit's font: it grows to the largest and is
        // never faulted in again.
        static std::string font;
        font.reserve(layout.file_bytes);
        font = layout.head;
        for (const std::size_t index : layout.samples) {
            font += data[index];
            font.append(2 * zeverive::sf2_sample_points(kit.samples[index].data_bytes) -
                            kit.samples[index].data_bytes + zeverive::sf2_padding_bytes,
                        '\0');
        }
        font += layout.tail;
        publish_text(folder, folder + ".sf2", font);
    }
    if (wanted(formats, "sfz"))
        publish_text(folder, folder + ".sfz", zeverive::sfz_instrument(kit, notes).content);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        floor_walk::fail("usage: zeverive-floor-instruments FORMAT[,FORMAT]... KIT...", "");
    const std::string formats = argv[1];
    floor_walk::buffer work;
    for (int i = 2; i < argc; ++i) {
        std::string folder = argv[i];
        folder = folder.substr(folder.rfind('/') + 1);
        folder = folder.substr(0, folder.size() - (folder.size() >= 8 ? 8 : 0));
        if (::mkdir(folder.c_str(), 0777) != 0)
            floor_walk::fail("can't make the folder", folder);
        // The generated kits' names are plain: a file is its stored name
        // and ".wav".
        zeverive::instrument_kit kit{folder, {}};
        std::vector<std::string> data;
        floor_walk::convert_kit(argv[i], work, [&](const std::string& name, const unsigned char* bytes,
                                                   std::size_t size) {
            publish_file(folder, name, bytes, size);
            const std::size_t data_bytes = size - floor_walk::wav_header_bytes;
            kit.samples.push_back({name.substr(0, name.size() - 4), name, static_cast<std::uint32_t>(data_bytes)});
            data.emplace_back(zeverive::sf2_streams(data.size())
                                  ? std::string(reinterpret_cast<const char*>(bytes) + floor_walk::wav_header_bytes,
                                                data_bytes)
                                  : std::string());
        });
        write_instruments(formats, folder, kit, data);
    }
    return 0;
}
