#include "driver.h"

#include "kit/kit.h"
#include "platform/platform.h"
#include "wav/wav.h"

#include <cstdint>
#include <cstdio>

namespace zeverive {

namespace {

struct run_state {
    std::int32_t failed_kits = 0;
    std::int32_t skipped_files = 0;
};

void count_failed_kit(run_state& state)
{
    ++state.failed_kits;
    ++state.skipped_files;
}

enum class pattern_result { searched, matched_nothing, fatal };

pattern_result convert_matches(const std::string& pattern, run_state& state)
{
    const std::string prefix = directory_prefix(pattern);
    directory_search search;
    find_entry entry;
    if (search_start(pattern, search, entry) == search_result::none_left)
        return pattern_result::matched_nothing;

    search_result next = search_result::found;
    while (next == search_result::found) {
        const std::string path = prefix + entry.name;
        if ((entry.attributes & directory_attribute) != 0) {
            std::printf("'%s' = dir\n", path.c_str());
            next = search_next(search, entry);
            continue;
        }
        next = search_next(search, entry);
        switch (convert_kit(path)) {
        case kit_result::converted:
            break;
        case kit_result::failed:
            count_failed_kit(state);
            break;
        case kit_result::fatal:
            return pattern_result::fatal;
        }
    }
    return pattern_result::searched;
}

void print_closing_report(const run_state& state)
{
    if (state.failed_kits > 0)
        std::printf("- some files could not be converted!\n");
    else
        std::printf("+ all kits converted successfully.\n");
    std::printf("o skipped files: %i   skipped samples: %i\n",
                static_cast<int>(state.skipped_files), static_cast<int>(skipped_samples));
    std::printf("thanks for using ZEVERIVE!\n");
    std::printf("%s   %s\n", ZEVERIVE_CONTACT, ZEVERIVE_HOMEPAGE);
}

}  // namespace

std::string directory_prefix(const std::string& pattern)
{
    for (std::size_t end = pattern.size(); end > 0; --end) {
        if (is_path_separator(pattern[end - 1]))
            return pattern.substr(0, end);
    }
    return {};
}

exit_status run(int argument_count, char** arguments)
{
    if (argument_count < 2) {
        print_usage();
        return exit_status::usage;
    }

    prepare_host();
    // A shell that expands wildcards hands over many names: each is a
    // pattern of its own, all in one run with one tally.
    const bool single_pattern = argument_count == 2;
    run_state state;
    for (int i = 1; i < argument_count; ++i) {
        const std::string pattern = arguments[i];
        switch (convert_matches(pattern, state)) {
        case pattern_result::searched:
            break;
        case pattern_result::matched_nothing:
            if (single_pattern) {
                print_usage();
                return exit_status::usage;
            }
            std::printf("- can't open file '%s'!\n", pattern.c_str());
            count_failed_kit(state);
            break;
        case pattern_result::fatal:
            return exit_status::fatal;
        }
    }

    print_closing_report(state);
    return state.failed_kits > 0 ? exit_status::some_kits_failed : exit_status::success;
}

}  // namespace zeverive
