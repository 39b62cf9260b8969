/*
 * Cuts a UTF-8 name down to its base, then compares that with the fixed device names and, failing
 * those, with a port word and its digit.
 */
#include "names/text.h"

namespace zeverive {

bool is_windows_device_name(std::string_view utf8)
{
    std::string_view base = utf8.substr(0, utf8.find('.'));
    while (!base.empty() && base.back() == ' ')
        base.remove_suffix(1);
    for (const std::string_view device : {"con", "prn", "aux", "nul", "conin$", "conout$"}) {
        if (same_but_ascii_case(base, device))
            return true;
    }
    const std::string_view port = base.substr(0, 3);
    if (!same_but_ascii_case(port, "com") && !same_but_ascii_case(port, "lpt"))
        return false;
    // Can't throw: the port test has already proved three bytes. "com" leaves an empty digit and
    // is no device.
    const std::string_view digit = base.substr(3);
    if (digit.size() == 1)
        return digit[0] >= '1' && digit[0] <= '9';
    // U+00B9, U+00B2 and U+00B3 in UTF-8.
    return digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

}  // namespace zeverive
