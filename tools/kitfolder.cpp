// The kits of the player tests, and what the instrument library makes of
// them on each host:
//
//   zeverive-kitfolder kit demo|hostile|crowd|groove|layers|takes DIRECTORY
//   zeverive-kitfolder manifest demo|hostile|crowd|groove|layers|takes FILE
//   zeverive-kitfolder notemap
//
// kit: DIRECTORY (made if missing) gets the kit as NAME.drumkit, for the
// tool to convert with -i. manifest: every instrument file in one file,
// each as its path, a newline, its size, a newline and its bytes, so a
// Windows build can be compared with a native one byte for byte; the
// samples' file names in it are the ones -k gives, from the tool's own
// naming. notemap: the man page's NOTE MAP section.
#include "demo_kit.h"
#include "instrument/instrument.h"
#include "kit/kit.h"
#include "kit_builder.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace {

struct fixture_sample {
    std::string stored_name;
    kit_builder::bytes data;
};

struct fixture_kit {
    std::string name;
    std::vector<fixture_sample> samples;
};

fixture_kit demo()
{
    fixture_kit folder{"demo", {}};
    for (const kit_builder::entry& entry : kit_builder::demo_kit().entries)
        folder.samples.push_back({entry.name, entry.data});
    return folder;
}

using kit_builder::tone;

// Names that break careless writers: XML's special characters, bytes that
// are not UTF-8, control bytes, characters SFZ can't hold, names that match
// nothing and names that come twice.
fixture_kit hostile()
{
    const char* const names[] = {
        "Kick \"Big\" & <Loud>", "snare 'n' roll", "Tom 1/2", "Hi\x93Hat\x94 open", "Caf\xE9 Becken",
        "\001\002ctrl\177", "", "kick", "KICK", "kick", "drums\\808\\clap", "ride=bell$1 #x", "*splash",
        "Crash \xC3\x98 16\"", "ride\xEF\xBF\xBE", "Open Hi-Hat with a very long nam", "  conga low  ",
        "Cowbell",
    };
    fixture_kit folder{"Tom & Jerry's <\"best\"> kit \xE9\x05", {}};
    for (const char* name : names)
        folder.samples.push_back({name, tone(folder.samples.size())});
    return folder;
}

// An old sample library's kit as a General MIDI groove meets it: pad names,
// a second of several kinds, languages, and names of no drum.
fixture_kit groove()
{
    const char* const names[] = {
        "Kick_01", "Kick_02", "SN_808", "SD-Brush", "Rimshot", "Side Stick", "Clap", "Handclap",
        "HHC", "HHO", "HHP", "Tom 1", "Tom 2", "Tom 3", "Floor Tom", "Crash 16\"", "Crash 18\"",
        "Ride", "Ride Bell", "Becken \xBD", "CB", "Schellenkranz", "LC", "MC", "HC", "FX 1", "Perc 7", "Claves",
    };
    fixture_kit folder{"groove", {}};
    for (const char* name : names)
        folder.samples.push_back({name, tone(folder.samples.size(), 0.1)});
    return folder;
}

// A sample library's drums as instruments: velocity layers told by their
// words and one pair only by loudness, microphones that sound together,
// round robins, fills, chokes beyond the hats, and names of no drum or of
// a drum of no General MIDI note.
fixture_kit layers()
{
    struct layer_sample {
        const char* name;
        double amplitude;
    };
    const layer_sample samples[] = {
        {"Kick v1", 0.8}, {"Kick v2", 0.8}, {"Kick v3", 0.8}, {"Kick v4", 0.8},
        {"Snare Top Soft", 0.8}, {"Snare Bottom Soft", 0.8}, {"Snare Top Hard", 0.8}, {"Snare Bottom Hard", 0.8},
        {"HH Closed rr1", 0.8}, {"HH Closed rr2", 0.8}, {"HH Open", 0.8}, {"Tom 1", 0.8},
        // No word orders these two: the louder is the harder hit.
        {"Ride Hard", 0.8}, {"Ride", 0.25},
        {"Conga Slap", 0.8}, {"Conga Open", 0.8}, {"Tumba Open", 0.8}, {"OH L", 0.8},
        {"Triangle Mute", 0.8}, {"Triangle Open", 0.8},
    };
    fixture_kit folder{"layers", {}};
    for (const layer_sample& sample : samples)
        folder.samples.push_back({sample.name, tone(folder.samples.size(), 0.1, sample.amplitude)});
    return folder;
}

// Round robins heard by two microphones each, on instruments at several of
// Hydrogen's ids and on the notes they fill: every hit must sound both
// microphones of one turn, and the turns in step.
fixture_kit takes()
{
    const char* const names[] = {
        "Snare Top rr1", "Snare Top rr2", "Snare Bottom rr1", "Snare Bottom rr2",
        "Floor Tom Top rr1", "Floor Tom Top rr2", "Floor Tom Bottom rr1", "Floor Tom Bottom rr2",
    };
    fixture_kit folder{"takes", {}};
    for (const char* name : names)
        folder.samples.push_back({name, tone(folder.samples.size(), 0.1)});
    return folder;
}

// More samples than notes: 130 names that match nothing, the last two left
// unmapped.
fixture_kit crowd()
{
    fixture_kit folder{"crowd", {}};
    for (std::size_t i = 1; i <= 130; ++i) {
        folder.samples.push_back({"sample " + std::to_string(i), tone(i % 20, 0.02)});
    }
    return folder;
}

// The kit as a conversion with -k hands it to the instrument files: each
// sample under the file name the tool gives it in the kit's folder.
zeverive::instrument_kit description(const fixture_kit& kit)
{
    zeverive::instrument_kit description{kit.name, {}};
    std::set<std::string> names_taken;
    for (const fixture_sample& sample : kit.samples)
        description.samples.push_back({sample.stored_name,
                                       zeverive::kit_folder_file_name(sample.stored_name, zeverive::code_page::utf8, names_taken),
                                       static_cast<std::uint32_t>(sample.data.size())});
    return description;
}

struct named_bytes {
    std::string path;
    std::string content;
};

// Every instrument file of the kit; the SoundFont assembled from its three
// parts as a caller streams it.
bool instrument_files(const fixture_kit& kit, const std::string& name, std::vector<named_bytes>& files)
{
    const zeverive::instrument_kit described = description(kit);
    const zeverive::kit_instruments notes = zeverive::make_instruments(described);

    files.push_back({std::string(zeverive::hydrogen_file_name), zeverive::hydrogen_drumkit_xml(described, notes)});
    const zeverive::drumgizmo_files drumgizmo = zeverive::drumgizmo_kit(described, notes);
    files.push_back({std::string(zeverive::drumgizmo_kit_file_name), drumgizmo.kit_xml});
    files.push_back({std::string(zeverive::drumgizmo_midimap_file_name), drumgizmo.midimap_xml});
    for (const zeverive::kit_file& instrument : drumgizmo.instruments)
        files.push_back({instrument.path, instrument.content});
    files.push_back({name + ".sfz", zeverive::sfz_instrument(described, notes).content});

    const zeverive::sf2_layout sf2 = zeverive::sf2_instrument(described, notes);
    switch (sf2.result) {
    case zeverive::sf2_result::fits: break;
    case zeverive::sf2_result::too_large:
        std::fprintf(stderr, "zeverive-kitfolder: the SoundFont would be too large\n");
        return false;
    }
    std::string font = sf2.head;
    for (const std::size_t index : sf2.samples) {
        const kit_builder::bytes& data = kit.samples[index].data;
        font.append(data.begin(), data.end());
        font.append(zeverive::sf2_padding_bytes, '\0');
    }
    font += sf2.tail;
    files.push_back({name + ".sf2", font});
    files.push_back({name + ".cfg", zeverive::timidity_config(described, notes, name + ".sf2")});
    return true;
}

std::filesystem::path utf8_path(const std::string& name)
{
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

bool write_bytes(const std::filesystem::path& path, const void* data, std::size_t bytes)
{
    std::FILE* file = nullptr;
#ifdef _WIN32
    file = _wfopen(path.c_str(), L"wb");
#else
    file = std::fopen(path.c_str(), "wb");
#endif
    if (file == nullptr)
        return false;
    const bool written = bytes == 0 || std::fwrite(data, 1, bytes, file) == bytes;
    return std::fclose(file) == 0 && written;
}

// The fixture as a kit file, DIRECTORY/NAME.drumkit, for the tool to
// convert with its instrument files.
bool write_kit(const fixture_kit& kit, const std::string& directory)
{
    const std::filesystem::path folder = utf8_path(directory);
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return false;
    kit_builder::kit layout;
    for (const fixture_sample& sample : kit.samples)
        layout.entries.push_back({sample.stored_name, sample.data});
    const kit_builder::bytes content = kit_builder::build(layout);
    return write_bytes(folder / utf8_path(kit.name + ".drumkit"), content.data(), content.size());
}

bool write_manifest(const fixture_kit& kit, const std::string& path)
{
    std::vector<named_bytes> files;
    if (!instrument_files(kit, "kit", files))
        return false;
    std::string manifest;
    for (const named_bytes& file : files)
        manifest += file.path + "\n" + std::to_string(file.content.size()) + "\n" + file.content;
    return write_bytes(utf8_path(path), manifest.data(), manifest.size());
}

int usage()
{
    std::fprintf(stderr,
                 "usage: zeverive-kitfolder kit demo|hostile|crowd|groove|layers|takes DIRECTORY\n"
                 "       zeverive-kitfolder manifest demo|hostile|crowd|groove|layers|takes FILE\n"
                 "       zeverive-kitfolder notemap\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && std::string(argv[1]) == "notemap") {
        const std::string manual = zeverive::note_map_manual();
        return std::fwrite(manual.data(), 1, manual.size(), stdout) == manual.size() && std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (argc != 4)
        return usage();
    const std::string mode = argv[1];
    const std::string kind = argv[2];
    if (kind != "demo" && kind != "hostile" && kind != "crowd" && kind != "groove" && kind != "layers" &&
        kind != "takes")
        return usage();
    const fixture_kit kit = kind == "demo"      ? demo()
                            : kind == "hostile" ? hostile()
                            : kind == "groove"  ? groove()
                            : kind == "layers"  ? layers()
                            : kind == "takes"   ? takes()
                                                : crowd();
    bool written = false;
    if (mode == "kit")
        written = write_kit(kit, argv[3]);
    else if (mode == "manifest")
        written = write_manifest(kit, argv[3]);
    else
        return usage();
    if (!written) {
        std::fprintf(stderr, "zeverive-kitfolder: can't write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
