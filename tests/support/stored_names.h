// Names as the systems of every language store them in a kit, and the
// UTF-8 names the tool must make of them in that code page: one table for
// the unit tests, the end-to-end suite (natively and under wine) and the
// page's kits, so every host is held to the same reading.
#pragma once

#include "kit_builder.h"

#include <string>
#include <vector>

namespace kit_builder {

struct stored_name {
    std::string code_page;  // as -c takes it: "1251", "932", "utf-8"
    std::string stored;     // the bytes the kit holds
    std::string utf8;       // the name the tool reads of them
    std::string what;
};

// In groups of one code page each. No name of a group is another's but
// for case, and none holds what a kit folder's file name replaces, so
// each one's file under -k is its UTF-8 name and ".wav".
const std::vector<stored_name>& stored_names();

// The code pages of the table, each once, in its order.
std::vector<std::string> stored_name_code_pages();

// The names of one code page, in the table's order.
std::vector<stored_name> stored_names_in(const std::string& code_page);

// A kit of one sample for each of those names, in that order, each of
// pcm(2 + i, i + 1) for the i-th; its file is code_page_kit_file(code_page).
kit code_page_kit(const std::string& code_page);
std::string code_page_kit_file(const std::string& code_page);

}  // namespace kit_builder
