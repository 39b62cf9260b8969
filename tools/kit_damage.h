// Damaged kits of our own making: from an intact kit, the damage that old
// disks and broken downloads do, each kit with the truth about it (which
// samples the damage left untouched, what a file written from it may
// hold, whether a test must call it damaged). Used by the tests, the fuzz
// target's seeds and the benchmark.
#pragma once

#include "kit_builder.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace kit_damage {

using kit_builder::bytes;

enum class damage_kind {
    length_flip,     // one byte of an entry's length changed
    name_flip,       // one byte of an entry's name changed
    data_flip,       // one byte of an entry's data changed
    insert_between,  // bytes inserted between two entries
    insert_inside,   // bytes inserted inside an entry's data
    remove_between,  // bytes removed where two entries meet
    remove_inside,   // bytes removed inside an entry's data
    zero_sector,     // a 512-byte sector zeroed
    zero_block,      // a 4 KiB block zeroed
    cut,             // the file cut at some byte
    count_low,       // a count one too low
    joined,          // another kit joined on
    insert_in_head,  // 1, 2, 3, 39 or 512 bytes inserted inside an entry's head
    trailing,        // bytes after the kit: zeros, 0x1A or 0xFF padding, noise
    prefix,          // 1 KiB of another file before the kit
};
inline constexpr int damage_kinds = 15;

const char* kind_name(damage_kind kind);

struct damaged_kit {
    bytes content;
    damage_kind kind = damage_kind::cut;
    std::string description;
    // The data of every sample the damage did not touch: a recovery must
    // write each byte for byte.
    std::vector<bytes> untouched;
    // Every data a file written from the damaged kit may hold: the entries'
    // data as it stands in it (untouched or changed in place), and the
    // last sample cut by the end of the file, padded with silence.
    std::vector<bytes> allowed;
    // Every entry's data as the intact kit held it: a file holding one of
    // them exactly is whole, whatever the damage did to its head.
    std::vector<bytes> whole;
    // Damage a test must see: false where the damaged bytes are what an
    // intact kit could hold (the format has no checksum), decided from the
    // bytes: a name or data changed in place, a last length made shorter,
    // bytes added inside the last sample or after the kit.
    bool visible = true;
};

// A kit like those users bring: 10 to 50 samples of drums (decays into
// digital silence, quiet tails, noise, data that looks like names) and
// names of every kind real kits hold (empty, control characters, Windows-
// 1252, Cyrillic in UTF-8, Japanese in Shift-JIS, bytes after the NUL), and
// now and then an empty entry (a length of 0 or below).
kit_builder::kit random_kit(std::mt19937& random, int min_samples = 10, int max_samples = 50);

// The kit damaged so.
damaged_kit damage(const kit_builder::kit& kit, damage_kind kind, std::mt19937& random);

// Every 4 KiB block at `every_bytes`, 2 x, 3 x ... into the file zeroed:
// the benchmark's large damaged kit.
void zero_blocks(bytes& content, std::size_t every_bytes);

}  // namespace kit_damage
