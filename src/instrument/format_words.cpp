/*
 * Looks up an instrument format by its word and lists the known words as text, both from the table
 * instrument_formats() returns.
 */
#include "instrument/publish.h"

namespace zeverive {

bool instrument_format_named(const std::string& word, instrument_format& format)
{
    // Without a match, format keeps its old value.
    for (const instrument_format_entry& entry : instrument_formats()) {
        if (same_but_ascii_case(word, entry.word)) {
            format = entry.format;
            return true;
        }
    }
    return false;
}

std::string instrument_format_words(std::string_view last_separator)
{
    const std::span<const instrument_format_entry> formats = instrument_formats();
    std::string words;
    for (std::size_t i = 0; i < formats.size(); ++i) {
        // With " or " as last_separator, three words give "a, b or c".
        if (i > 0)
            words += i + 1 == formats.size() ? last_separator : std::string_view(", ");
        words += formats[i].word;
    }
    return words;
}

}  // namespace zeverive
