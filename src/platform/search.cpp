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

}  // namespace zeverive
