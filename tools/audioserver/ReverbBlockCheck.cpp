/*
 * Sorts a block by its length once framing, data bytes and checksum have passed, cheapest tests
 * first; the length test also keeps the later offsets within the data.
 */
#include "ReverbBlockCheck.h"

#include <cstdint>

namespace audioserver
{
namespace
{
// Bitwise CRC, lowest bit first, starting from 0 with no final inversion. The text "123456789"
// gives 0xBB3D.
uint16_t crcArc (const unsigned char* data, size_t length)
{
    uint16_t crc = 0;
    while (length-- > 0)
    {
        crc ^= *data++;
        for (int bit = 0; bit < 8; ++bit)
            crc = (uint16_t) ((crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1);
    }
    return crc;
}
} // namespace

std::string classifyReverbBlock (const std::string& data)
{
    const auto length = data.size();
    if (length != 77 && length != 157)
        return "bad";

    const auto* bytes = reinterpret_cast<const unsigned char*> (data.data());
    if (bytes[0] != 0xF0 || bytes[length - 1] != 0xF7)
        return "bad";
    for (size_t i = 1; i + 1 < length; ++i)
        if (bytes[i] >= 0x80)
            return "bad";

    // For 77 bytes this is 72: the CRC covers offsets 8 to 71 and its nibbles fill 72 to 75. They
    // go highest first, so 0xBB3D is stored as 0B 0B 03 0D.
    const size_t crcAt = length - 5;
    const auto crc = crcArc (bytes + 8, crcAt - 8);
    const unsigned char expected[] = { (unsigned char) (crc >> 12), (unsigned char) ((crc >> 8) & 0x0F),
                                       (unsigned char) ((crc >> 4) & 0x0F), (unsigned char) (crc & 0x0F) };
    for (size_t i = 0; i < 4; ++i)
        if (bytes[crcAt + i] != expected[i])
            return "bad";

    return length == 77 ? "system" : "preset";
}
} // namespace audioserver
