#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

/** The byte format of the reverb unit's two system-exclusive program blocks.

    The unit takes its whole setting as two blocks: a 77-byte system block (wet and dry levels,
    audio format and the unit's other system values) and a 157-byte preset block (an 80-byte
    program name and the program's values). Both start with F0, end with F7 and carry every value
    in 4-bit pieces, one piece per byte, so no byte between the ends reaches 0x80. Each block ends
    with a CRC-16/ARC of its name and data bytes, one nibble per byte, most significant first.

    This header names the offsets, the data bytes of every setting (the setting map), the nibble
    encoding, the CRC and the system block's template. Everything here is constant data or a pure
    function, safe on any thread.

    @code
    auto block = BricBlockFormat::bricSystemDefault();
    BricBlockFormat::writeSetting (block.data(), BricBlockFormat::settingInfo (BricSetting::dryMix), 109);
    BricBlockFormat::sealBlock (block.data(), block.size());
    @endcode
*/
enum class BricSetting
{
    // Preset block, in data-byte order
    reverbTime,
    size,
    preDelay,
    diffusion,
    density,
    modulation,
    rolloff,
    hfRtMult,
    hfRtXover,
    lfRtMult,
    lfRtXover,
    vlf,
    erlyRvbMix,
    earlyRolloff,
    earlySelect,
    delayLevel,
    delayTime,
    delayMod,
    // System block
    wetMix,
    dryMix,
    audioFormat
};

namespace BricBlockFormat
{
enum class Block
{
    system,
    preset
};

//==============================================================================
inline constexpr std::size_t systemBlockSize = 77;
inline constexpr std::size_t presetBlockSize = 157;
inline constexpr std::size_t headerSize = 8;         ///< F0, five fixed bytes, the block type, 00
inline constexpr std::size_t numDataBytes = 64;
inline constexpr std::size_t nameFieldOffset = 8;    ///< preset block only
inline constexpr std::size_t nameFieldSize = 80;     ///< ASCII, blank-filled, no terminator
inline constexpr std::size_t systemDataOffset = 8;
inline constexpr std::size_t presetDataOffset = 88;
inline constexpr std::size_t numCrcBytes = 4;

inline constexpr std::uint8_t startOfExclusive = 0xF0;
inline constexpr std::uint8_t endOfExclusive = 0xF7;
inline constexpr std::uint8_t systemBlockType = 0x02;
inline constexpr std::uint8_t presetBlockType = 0x01;
/** Bytes 1 to 5 of both blocks. */
inline constexpr std::array<std::uint8_t, 5> fixedHeader { 0x00, 0x62, 0x63, 0x70, 0x08 };

inline constexpr int numPresetSettings = 18;
inline constexpr int numSettings = 21;

constexpr std::size_t blockSize (Block b) noexcept { return b == Block::system ? systemBlockSize : presetBlockSize; }
constexpr std::size_t dataOffset (Block b) noexcept { return b == Block::system ? systemDataOffset : presetDataOffset; }
/** The CRC covers the bytes from offset 8 up to the four CRC bytes: the system block's 64 data
    bytes, the preset block's name field and 64 data bytes. */
constexpr std::size_t crcOffset (Block b) noexcept { return blockSize (b) - 1 - numCrcBytes; }

//==============================================================================
/** Where one setting lives. A two-byte setting holds 0 to 255 as high nibble then low nibble in
    data bytes dataByte and dataByte + 1; a one-byte setting holds 0 to 15 in the low nibble of
    dataByte alone, and the byte before it is never written. */
struct SettingInfo
{
    BricSetting setting;
    /** The host parameter's setting name (after "BRIC_M7_1: "), blanks included. */
    const char* name;
    Block block;
    int dataByte;
    bool twoBytes;
    /** The largest value of the setting: the knob or menu index (Wet Mix and Dry Mix: the list
        index, not the device value the block carries). */
    int maximum;
};

/** All 21 settings in the order of BricSetting: the 18 preset settings, then Wet Mix, Dry Mix and
    Audio Format. */
const std::array<SettingInfo, numSettings>& settingMap() noexcept;
const SettingInfo& settingInfo (BricSetting setting) noexcept;

/** Writes value into the setting's data byte(s) of a whole block of the setting's kind. A value
    outside what the form can hold (0 to 255, or 0 to 15) is clamped, so every byte stays a nibble. */
void writeSetting (std::uint8_t* block, const SettingInfo& info, int value) noexcept;
/** Reads a setting back: 16 * (first byte & 0x0F) + (second byte & 0x0F), or (byte & 0x0F). */
int readSetting (const std::uint8_t* block, const SettingInfo& info) noexcept;

//==============================================================================
/** CRC-16/ARC: reflected polynomial 0xA001, initial value 0, no final exclusive-or. */
std::uint16_t crc16Arc (const std::uint8_t* data, std::size_t length) noexcept;

/** The CRC of a whole block of 77 or 157 bytes over the bytes it covers. */
std::uint16_t blockCrc (const std::uint8_t* block, std::size_t blockLength) noexcept;

/** Computes the block's CRC and stores it in its four CRC bytes. A length other than 77 or 157
    leaves the bytes as they are. */
void sealBlock (std::uint8_t* block, std::size_t blockLength) noexcept;

/** The four CRC bytes of a block as one number. */
std::uint16_t storedCrc (const std::uint8_t* block, std::size_t blockLength) noexcept;

//==============================================================================
/** The template of the system block: Wet Mix "Full", Dry Mix "Off", Audio Format "Stereo" and the
    unit's other system values; its stored CRC bytes are 00 00 00 00 (the CRC is computed afresh
    at every send). Built on first use, never changed. */
const std::vector<std::uint8_t>& bricSystemDefault();
} // namespace BricBlockFormat
