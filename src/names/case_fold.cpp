// Case folding of our own: two names that differ only in case are one file
// on Windows, on macOS and on a USB stick, so the tool numbers them apart on
// every host, by this table rather than the host's, to make the same names
// everywhere. The note map matches its patterns by it too: a pattern fits a
// name in any case exactly where the kit folders call them one name.
#include "names/text.h"
#include "names/utf8.h"

#include <array>
#include <cstdint>

namespace zeverive {

namespace {

// A run of capitals and what each folds to: the character `offset` on, or,
// for `pairs`, the next one (capital and small letter alternate, the
// capital first, as in most of Latin Extended and Cyrillic).
struct fold_range {
    char32_t first;
    char32_t last;
    std::int32_t offset;
    bool pairs = false;
};

constexpr fold_range range(char32_t first, char32_t last, std::int32_t offset)
{
    return {first, last, offset, false};
}

constexpr fold_range pairs(char32_t first, char32_t last)
{
    return {first, last, 1, true};
}

constexpr fold_range single(char32_t capital, char32_t small)
{
    return {capital, capital, static_cast<std::int32_t>(small) - static_cast<std::int32_t>(capital), false};
}

// The simple case folding of Unicode for these scripts, in order of code
// point; a character in no range folds to itself.
constexpr std::array folds = {
    range(0x0041, 0x005A, 32),              // Basic Latin
    range(0x00C0, 0x00D6, 32),              // Latin-1: À to Ö
    range(0x00D8, 0x00DE, 32),              //          Ø to Þ
    pairs(0x0100, 0x012F),                  // Latin Extended-A
    pairs(0x0132, 0x0137),
    pairs(0x0139, 0x0148),
    pairs(0x014A, 0x0177),
    single(0x0178, 0x00FF),                 // Ÿ
    pairs(0x0179, 0x017E),
    single(0x017F, 0x0073),                 // long s
    single(0x0181, 0x0253),                 // Latin Extended-B
    pairs(0x0182, 0x0185),
    single(0x0186, 0x0254),
    pairs(0x0187, 0x0188),
    single(0x0189, 0x0256),
    single(0x018A, 0x0257),
    pairs(0x018B, 0x018C),
    single(0x018E, 0x01DD),
    single(0x018F, 0x0259),
    single(0x0190, 0x025B),
    pairs(0x0191, 0x0192),
    single(0x0193, 0x0260),
    single(0x0194, 0x0263),
    single(0x0196, 0x0269),
    single(0x0197, 0x0268),
    pairs(0x0198, 0x0199),
    single(0x019C, 0x026F),
    single(0x019D, 0x0272),
    single(0x019F, 0x0275),
    pairs(0x01A0, 0x01A5),
    single(0x01A6, 0x0280),
    pairs(0x01A7, 0x01A8),
    single(0x01A9, 0x0283),
    pairs(0x01AC, 0x01AD),
    single(0x01AE, 0x0288),
    pairs(0x01AF, 0x01B0),
    single(0x01B1, 0x028A),
    single(0x01B2, 0x028B),
    pairs(0x01B3, 0x01B6),
    single(0x01B7, 0x0292),
    pairs(0x01B8, 0x01B9),
    pairs(0x01BC, 0x01BD),
    single(0x01C4, 0x01C6),                 // DŽ, Dž, dž
    single(0x01C5, 0x01C6),
    single(0x01C7, 0x01C9),
    single(0x01C8, 0x01C9),
    single(0x01CA, 0x01CC),
    single(0x01CB, 0x01CC),
    pairs(0x01CD, 0x01DC),
    pairs(0x01DE, 0x01EF),
    single(0x01F1, 0x01F3),
    single(0x01F2, 0x01F3),
    pairs(0x01F4, 0x01F5),
    single(0x01F6, 0x0195),
    single(0x01F7, 0x01BF),
    pairs(0x01F8, 0x021F),
    single(0x0220, 0x019E),
    pairs(0x0222, 0x0233),
    single(0x023A, 0x2C65),
    pairs(0x023B, 0x023C),
    single(0x023D, 0x019A),
    single(0x023E, 0x2C66),
    pairs(0x0241, 0x0242),
    single(0x0243, 0x0180),
    single(0x0244, 0x0289),
    single(0x0245, 0x028C),
    pairs(0x0246, 0x024F),
    pairs(0x0370, 0x0373),                  // Greek
    pairs(0x0376, 0x0377),
    single(0x037F, 0x03F3),
    single(0x0386, 0x03AC),
    range(0x0388, 0x038A, 37),
    single(0x038C, 0x03CC),
    range(0x038E, 0x038F, 63),
    range(0x0391, 0x03A1, 32),
    range(0x03A3, 0x03AB, 32),
    single(0x03C2, 0x03C3),                 // final sigma is sigma
    single(0x03CF, 0x03D7),
    pairs(0x03D8, 0x03EF),
    single(0x03F4, 0x03B8),
    pairs(0x03F7, 0x03F8),
    single(0x03F9, 0x03F2),
    pairs(0x03FA, 0x03FB),
    range(0x03FD, 0x03FF, -130),
    range(0x0400, 0x040F, 80),              // Cyrillic
    range(0x0410, 0x042F, 32),
    pairs(0x0460, 0x0481),
    pairs(0x048A, 0x04BF),
    single(0x04C0, 0x04CF),
    pairs(0x04C1, 0x04CE),
    pairs(0x04D0, 0x052F),
    range(0x0531, 0x0556, 48),              // Armenian
    range(0x10A0, 0x10C5, 0x2D00 - 0x10A0), // Georgian
    single(0x10C7, 0x2D27),
    single(0x10CD, 0x2D2D),
    pairs(0x1E00, 0x1E95),                  // Latin Extended Additional
    single(0x1E9E, 0x00DF),                 // capital sharp s
    pairs(0x1EA0, 0x1EFF),
    range(0x1F08, 0x1F0F, -8),              // Greek Extended
    range(0x1F18, 0x1F1D, -8),
    range(0x1F28, 0x1F2F, -8),
    range(0x1F38, 0x1F3F, -8),
    range(0x1F48, 0x1F4D, -8),
    single(0x1F59, 0x1F51),
    single(0x1F5B, 0x1F53),
    single(0x1F5D, 0x1F55),
    single(0x1F5F, 0x1F57),
    range(0x1F68, 0x1F6F, -8),
    range(0x1FB8, 0x1FB9, -8),
    range(0x1FBA, 0x1FBB, -74),
    range(0x1FC8, 0x1FCB, -86),
    range(0x1FD8, 0x1FD9, -8),
    range(0x1FDA, 0x1FDB, -100),
    range(0x1FE8, 0x1FE9, -8),
    range(0x1FEA, 0x1FEB, -112),
    single(0x1FEC, 0x1FE5),
    range(0x1FF8, 0x1FF9, -128),
    range(0x1FFA, 0x1FFB, -126),
    single(0x2126, 0x03C9),                 // Ohm sign
    single(0x212A, 0x006B),                 // Kelvin sign
    single(0x212B, 0x00E5),                 // Angstrom sign
    single(0x2132, 0x214E),
    range(0x2160, 0x216F, 16),              // Roman numerals
    pairs(0x2183, 0x2184),
    range(0x24B6, 0x24CF, 26),              // circled letters
    range(0x2C00, 0x2C2F, 48),              // Glagolitic
    pairs(0x2C60, 0x2C61),                  // Latin Extended-C
    single(0x2C62, 0x026B),
    single(0x2C63, 0x1D7D),
    single(0x2C64, 0x027D),
    pairs(0x2C67, 0x2C6C),
    single(0x2C6D, 0x0251),
    single(0x2C6E, 0x0271),
    single(0x2C6F, 0x0250),
    single(0x2C70, 0x0252),
    pairs(0x2C72, 0x2C73),
    pairs(0x2C75, 0x2C76),
    range(0x2C7E, 0x2C7F, -10815),
    pairs(0x2C80, 0x2CE3),                  // Coptic
    pairs(0xA640, 0xA66D),                  // Cyrillic Extended-B
    pairs(0xA680, 0xA69B),
    pairs(0xA722, 0xA72F),                  // Latin Extended-D
    pairs(0xA732, 0xA76F),
    pairs(0xA779, 0xA77C),
    single(0xA77D, 0x1D79),
    pairs(0xA77E, 0xA787),
    pairs(0xA78B, 0xA78C),
    single(0xA78D, 0x0265),
    pairs(0xA790, 0xA793),
    pairs(0xA796, 0xA7A9),
    range(0xFF21, 0xFF3A, 32),              // fullwidth Latin
    range(0x10400, 0x10427, 40),            // Deseret
};

// The search below stops at the first range past the character.
constexpr bool in_order()
{
    for (std::size_t i = 1; i < folds.size(); ++i) {
        if (folds[i].first <= folds[i - 1].last)
            return false;
    }
    return true;
}
static_assert(in_order());

}  // namespace

char32_t folded(char32_t code)
{
    for (const fold_range& r : folds) {
        if (code < r.first)
            break;
        if (code > r.last)
            continue;
        if (r.pairs)
            return (code - r.first) % 2 == 0 ? code + 1 : code;
        return static_cast<char32_t>(static_cast<std::int32_t>(code) + r.offset);
    }
    return code;
}

std::string fold_case(std::string_view utf8_name)
{
    std::string out;
    out.reserve(utf8_name.size());
    for (std::size_t at = 0; at < utf8_name.size();) {
        const utf8::character c = utf8::character_at(utf8_name, at);
        if (c.is_utf8)
            utf8::append(out, folded(c.code));
        else
            out.push_back(utf8_name[at]);
        at += c.bytes;
    }
    return out;
}

}  // namespace zeverive
