// The lines the tool prints, and the one outcome that travels from a sample
// up to the exit status. Every line goes out through `say`.
#pragma once

#include "names/code_page.h"
#include "platform/platform.h"

#include <string>

namespace zeverive {

enum class event_id;  // events.h

// What a piece of work ended in, from one sample up to the whole run.
enum class outcome {
    done,         // finished; whatever failed in it was reported and counted
    kit_failed,   // the kit ends here, its reason printed; the run goes on
    interrupted,  // the user stopped the run; nothing is left half written
    fatal,        // the run must end: its message has been printed
};

// Whether the run must end here.
bool stops_the_run(outcome result);

// How the run writes and reports its files; made once from the command
// line and handed down.
struct output_settings {
    std::string directory;      // where the files go; empty for the current directory
    bool whole_names = false;   // a folder per kit: names made safe and whole, printed as UTF-8
    // What the kits' stored names are read in for the names the run makes
    // of them (under whole_names); what it prints of them keeps the utf8 rule.
    code_page names_code_page = code_page::utf8;
    bool show_reasons = false;  // the host's reason after each failure line
    bool on_terminal = false;   // standard output is a terminal
};

// One formatted write to standard output ("%s", "%i" and the like).
[[gnu::format(printf, 1, 2)]] void say(const char* format, ...);

// A name or path as it may be printed: under whole_names as UTF-8 (bytes
// that are not UTF-8 read as Windows-1252); on a terminal with every
// control character as '?', so a kit can't send escape sequences or split
// lines there; anywhere else, byte for byte.
std::string shown(const std::string& text, const output_settings& settings);

// Prints the host's reason for a failure on a line of its own, when the
// run asked for reasons.
void report_reason(const host_error& error, const output_settings& settings);

// Prints the line for a file that stands under the name already.
void report_existing(const std::string& path, const output_settings& settings);

// Says a failure that names a path and, when the run asked for reasons,
// the host's reason after it.
void report_failure(event_id failure, const std::string& path, const host_error& error,
                    const output_settings& settings);

// The kit ended before the walk did, or could not be read: the reason goes
// with the line only when the host gave one (a read error).
void report_cut_short(const host_error& error, const output_settings& settings);

}  // namespace zeverive
