/*
 * Turns setting values into the bytes of the two program blocks and back, driven by one table that
 * says where each setting lives. A caller fills a whole block with writeSetting and then calls
 * sealBlock, because the CRC covers the data bytes and is out of date after a later write. Block
 * kinds are told apart by length alone, so the CRC functions first check for one of the two known
 * sizes. Apart from the template, which is built once, nothing here keeps state.
 */
#include "equipment/reverb/BricBlockFormat.h"

#include <algorithm>

namespace BricBlockFormat
{
namespace
{
using B = Block;

// Rows in the order of BricSetting; the names are those of the host parameters.
constexpr std::array<SettingInfo, numSettings> settingRows { {
    { BricSetting::reverbTime,   "Reverb Time",   B::preset, 12, true,  136 },
    { BricSetting::size,         "Size",          B::preset, 14, true,  30 },
    { BricSetting::preDelay,     "Pre Delay",     B::preset, 16, true,  85 },
    { BricSetting::diffusion,    "Diffusion",     B::preset, 19, false, 10 },
    { BricSetting::density,      "Density",       B::preset, 21, false, 10 },
    { BricSetting::modulation,   "Modulation",    B::preset, 23, false, 11 },
    { BricSetting::rolloff,      "Rolloff",       B::preset, 24, true,  70 },
    { BricSetting::hfRtMult,     "HF RT Mult",    B::preset, 26, true,  16 },
    { BricSetting::hfRtXover,    "HF RT Xover",   B::preset, 28, true,  36 },
    { BricSetting::lfRtMult,     "LF RT Mult",    B::preset, 30, true,  56 },
    { BricSetting::lfRtXover,    "LF RT Xover",   B::preset, 32, true,  26 },
    { BricSetting::vlf,          "VLF",           B::preset, 34, true,  20 },
    { BricSetting::erlyRvbMix,   "Erly Rvb Mix",  B::preset, 36, true,  40 },
    { BricSetting::earlyRolloff, "Early Rolloff", B::preset, 38, true,  70 },
    { BricSetting::earlySelect,  "Early Select",  B::preset, 40, true,  31 },
    { BricSetting::delayLevel,   "Delay Level",   B::preset, 45, false, 15 },
    { BricSetting::delayTime,    "Delay Time",    B::preset, 46, true,  112 },
    { BricSetting::delayMod,     "Delay Mod",     B::preset, 51, false, 11 },
    { BricSetting::wetMix,       "Wet Mix    ",   B::system, 0,  true,  67 },
    { BricSetting::dryMix,       "Dry Mix    ",   B::system, 2,  true,  67 },
    { BricSetting::audioFormat,  "Audio Format",  B::system, 5,  false, 2 },
} };

bool isBlockLength (std::size_t length) noexcept
{
    return length == systemBlockSize || length == presetBlockSize;
}

// Call only after isBlockLength has passed: a length that is not the system size is taken as a
// preset block.
Block blockOfLength (std::size_t length) noexcept
{
    return length == systemBlockSize ? Block::system : Block::preset;
}
} // namespace

const std::array<SettingInfo, numSettings>& settingMap() noexcept
{
    return settingRows;
}

const SettingInfo& settingInfo (BricSetting setting) noexcept
{
    // The enum value is used directly as the row index, so a new setting needs its enum entry and
    // its row at the same position.
    return settingRows[(std::size_t) setting];
}

void writeSetting (std::uint8_t* block, const SettingInfo& info, int value) noexcept
{
    // dataByte counts from the start of the 64 data bytes, not of the block: Reverb Time at data
    // byte 12 lands at offset 88 + 12 = 100 of the preset block.
    auto* data = block + dataOffset (info.block) + info.dataByte;
    if (info.twoBytes)
    {
        // Clamping keeps the high piece within a nibble. For example, 109 is 0x6D and is stored as
        // 06 0D, while 300 becomes 255 and is stored as 0F 0F.
        const auto v = std::clamp (value, 0, 255);
        data[0] = (std::uint8_t) (v >> 4);
        data[1] = (std::uint8_t) (v & 0x0F);
    }
    else
    {
        data[0] = (std::uint8_t) std::clamp (value, 0, 15);
    }
}

int readSetting (const std::uint8_t* block, const SettingInfo& info) noexcept
{
    // The high nibble of each stored byte is masked off, so 06 0D reads back as 6 * 16 + 13 = 109
    // and a stray upper bit cannot change the result.
    const auto* data = block + dataOffset (info.block) + info.dataByte;
    if (info.twoBytes)
        return ((data[0] & 0x0F) << 4) | (data[1] & 0x0F);
    return data[0] & 0x0F;
}

//==============================================================================
std::uint16_t crc16Arc (const std::uint8_t* data, std::size_t length) noexcept
{
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < length; ++i)
    {
        crc ^= data[i];
        // Works from the lowest bit up: a 1 shifted out folds in the polynomial, a 0 only shifts.
        // The single byte 0x01 gives 0xC0C1.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) != 0 ? (std::uint16_t) ((crc >> 1) ^ 0xA001) : (std::uint16_t) (crc >> 1);
    }
    return crc;
}

std::uint16_t blockCrc (const std::uint8_t* block, std::size_t blockLength) noexcept
{
    if (! isBlockLength (blockLength))
        return 0;
    // Starts after the header and stops before the CRC bytes, so the result doesn't depend on what
    // they hold: 72 - 8 = 64 bytes for a system block, 152 - 8 = 144 for a preset block.
    return crc16Arc (block + headerSize, crcOffset (blockOfLength (blockLength)) - headerSize);
}

void sealBlock (std::uint8_t* block, std::size_t blockLength) noexcept
{
    if (! isBlockLength (blockLength))
        return;
    const auto crc = blockCrc (block, blockLength);
    auto* out = block + crcOffset (blockOfLength (blockLength));
    // Splits the number into nibbles, highest first, so that each stays below 0x80 between F0 and
    // F7: 0xC0C1 is stored as 0C 00 0C 01. storedCrc joins them in the same order.
    out[0] = (std::uint8_t) (crc >> 12);
    out[1] = (std::uint8_t) ((crc >> 8) & 0x0F);
    out[2] = (std::uint8_t) ((crc >> 4) & 0x0F);
    out[3] = (std::uint8_t) (crc & 0x0F);
}

std::uint16_t storedCrc (const std::uint8_t* block, std::size_t blockLength) noexcept
{
    if (! isBlockLength (blockLength))
        return 0;
    const auto* in = block + crcOffset (blockOfLength (blockLength));
    return (std::uint16_t) (((in[0] & 0x0F) << 12) | ((in[1] & 0x0F) << 8) | ((in[2] & 0x0F) << 4) | (in[3] & 0x0F));
}

//==============================================================================
const std::vector<std::uint8_t>& bricSystemDefault()
{
    static const std::vector<std::uint8_t> block = [] {
        std::vector<std::uint8_t> b (systemBlockSize, 0);
        const std::uint8_t start[] = {
            0xF0, 0x00, 0x62, 0x63, 0x70, 0x08, 0x02, 0x00, 0x07, 0x09, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
            0x00, 0x01, 0x00, 0x02, 0x00, 0x02, 0x01, 0x00, 0x00, 0x0C,
        };
        // Only the first 26 bytes are listed; the rest stay 0 up to the closing F7. The first two
        // data bytes, 07 09, are Wet Mix as a device value: 7 * 16 + 9 = 121.
        std::copy (std::begin (start), std::end (start), b.begin());
        b.back() = endOfExclusive;
        return b;
    }();
    return block;
}
} // namespace BricBlockFormat
