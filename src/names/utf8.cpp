/*
 * Converts between UTF-8 bytes and code points. character_at measures with sequence_bytes first
 * and calls decode only on a length above 0, since decode checks nothing itself; append goes the
 * other way.
 */
#include "names/utf8.h"

namespace zeverive::utf8 {

std::size_t sequence_bytes(std::string_view bytes, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[at + i]); };
    const std::size_t left = bytes.size() - at;
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char second_low = 0x80;
    unsigned char second_high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // After 0xE0 a lower second byte would be an overlong form, after 0xED a higher one a
        // surrogate.
        second_low = lead == 0xE0 ? 0xA0 : 0x80;
        second_high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // Likewise 0xF0 bars overlong forms and 0xF4 bars code points above U+10FFFF.
        second_low = lead == 0xF0 ? 0x90 : 0x80;
        second_high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        // Continuation bytes, 0xC0, 0xC1 and 0xF5 upwards can't lead.
        return 0;
    }
    // The length test comes first, so a cut-off sequence is refused before byte(1) is read.
    if (left < length || byte(1) < second_low || byte(1) > second_high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (!is_continuation(byte(i)))
            return 0;
    }
    return length;
}

char32_t decode(std::string_view bytes, std::size_t at, std::size_t length)
{
    const auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(bytes[at + i])); };
    if (length == 1)
        return byte(0);
    // The shift leaves the lead's payload bits: 0x1F, 0x0F or 0x07 for lengths 2 to 4. E2 82 AC
    // goes 0x2, 0x82, 0x20AC.
    char32_t code = byte(0) & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i)
        code = (code << 6) | (byte(i) & 0x3F);
    return code;
}

character character_at(std::string_view bytes, std::size_t at)
{
    const std::size_t length = sequence_bytes(bytes, at);
    if (length == 0)
        return {static_cast<unsigned char>(bytes[at]), 1, false};
    return {decode(bytes, at, length), length, true};
}

void append(std::string& out, char32_t code)
{
    const auto put = [&](char32_t bits) { out.push_back(static_cast<char>(bits)); };
    if (code < 0x80) {
        put(code);
    } else if (code < 0x800) {
        put(0xC0 | (code >> 6));
        put(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        put(0xE0 | (code >> 12));
        put(0x80 | ((code >> 6) & 0x3F));
        put(0x80 | (code & 0x3F));
    } else {
        put(0xF0 | (code >> 18));
        put(0x80 | ((code >> 12) & 0x3F));
        put(0x80 | ((code >> 6) & 0x3F));
        put(0x80 | (code & 0x3F));
    }
}

}  // namespace zeverive::utf8
