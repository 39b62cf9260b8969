// The CRC-32 of the zip's entries, for the page's worker: it runs on the
// bytes of each write while they are still in the module's memory, so no
// byte is read again for it, at about twice the speed of the same loop in
// JavaScript. Sixteen tables, sixteen bytes a step ("slicing by 16").
#include <array>
#include <cstddef>
#include <cstdint>

namespace {

using crc_tables = std::array<std::array<std::uint32_t, 256>, 16>;

crc_tables make_tables()
{
    crc_tables tables{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) != 0 ? 0xedb88320u ^ (c >> 1) : c >> 1;
        tables[0][n] = c;
    }
    for (std::size_t n = 0; n < 256; ++n)
        for (std::size_t table = 1; table < tables.size(); ++table)
            tables[table][n] = tables[0][tables[table - 1][n] & 0xffu] ^ (tables[table - 1][n] >> 8);
    return tables;
}

const crc_tables tables = make_tables();

std::uint32_t word_at(const unsigned char* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

}  // namespace

// crc: that of the bytes before these, to go on from (0 to start).
extern "C" std::uint32_t zeverive_page_crc32(std::uint32_t crc, const unsigned char* bytes, std::size_t length)
{
    const auto& t = tables;
    crc = ~crc;
    for (; length >= 16; length -= 16, bytes += 16) {
        const std::uint32_t first = word_at(bytes) ^ crc;
        const std::uint32_t second = word_at(bytes + 4);
        const std::uint32_t third = word_at(bytes + 8);
        const std::uint32_t fourth = word_at(bytes + 12);
        crc = t[15][first & 0xffu] ^ t[14][(first >> 8) & 0xffu] ^ t[13][(first >> 16) & 0xffu] ^ t[12][first >> 24] ^
              t[11][second & 0xffu] ^ t[10][(second >> 8) & 0xffu] ^ t[9][(second >> 16) & 0xffu] ^ t[8][second >> 24] ^
              t[7][third & 0xffu] ^ t[6][(third >> 8) & 0xffu] ^ t[5][(third >> 16) & 0xffu] ^ t[4][third >> 24] ^
              t[3][fourth & 0xffu] ^ t[2][(fourth >> 8) & 0xffu] ^ t[1][(fourth >> 16) & 0xffu] ^ t[0][fourth >> 24];
    }
    for (; length > 0; --length, ++bytes)
        crc = t[0][(crc ^ *bytes) & 0xffu] ^ (crc >> 8);
    return ~crc;
}
