/*
 * Tells whether a name is a Windows device by uppercasing a copy of its base and testing that
 * against the fixed names, then against COM or LPT with a digit.
 */
#include "platform.h"

namespace zeverive {

bool is_windows_device_name(std::string_view utf8)
{
    std::string base(utf8.substr(0, utf8.find('.')));
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    for (char& c : base)
        c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (base == "CON" || base == "PRN" || base == "AUX" || base == "NUL" || base == "CONIN$" ||
        base == "CONOUT$")
        return true;
    // A base under three bytes compares unequal here, so substr(3) below stays in range.
    if (base.compare(0, 3, "COM") != 0 && base.compare(0, 3, "LPT") != 0)
        return false;
    const std::string digit = base.substr(3);
    if (digit.size() == 1)
        return digit[0] >= '1' && digit[0] <= '9';
    // U+00B9, U+00B2 and U+00B3 in UTF-8.
    return digit == "\xC2\xB9" || digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

}  // namespace zeverive
