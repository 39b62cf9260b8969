// The page's one call into the tool beside main(): a kit's stored name read
// in a code page, as its kit folder reads it, for the table the page shows
// beside the files. The listing prints stored names by the rule of 1.0, so
// the page takes their bytes from a plain listing and asks here.
#include "names/names.h"

#include <emscripten.h>

#include <string>
#include <string_view>

extern "C" EMSCRIPTEN_KEEPALIVE const char* zeverive_name_in_code_page(const char* stored, int stored_bytes,
                                                                       const char* code_page_word)
{
    // Valid until the next call: the page copies it out at once.
    static std::string read;
    zeverive::code_page page = zeverive::code_page::utf8;
    if (stored_bytes < 0 || !zeverive::code_page_named(code_page_word, page))
        return nullptr;
    read = zeverive::display_name(std::string_view(stored, static_cast<std::size_t>(stored_bytes)), page);
    return read.c_str();
}
