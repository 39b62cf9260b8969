#include "platform.h"

namespace zeverive {

// Every host collects its matches when the search starts; handing them out
// is the same everywhere.
search_result search_next(directory_search& search, find_entry& entry)
{
    if (search.next_match >= search.matches.size())
        return search.read_to_end ? search_result::none_left : search_result::failed;
    entry = search.matches[search.next_match++];
    return search_result::found;
}

// Iterative match with one backtrack point: linear in practice and never
// recursive, so a hostile pattern can't exhaust the stack.
bool wildcard_match(std::string_view pattern, std::string_view name)
{
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t star = std::string_view::npos;
    std::size_t star_name = 0;

    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            star_name = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++star_name;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

}  // namespace zeverive
