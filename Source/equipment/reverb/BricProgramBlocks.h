#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "equipment/reverb/BricBlockFormat.h"

/** The reverb unit's two program blocks as the panel holds them: the 77-byte system block and the
    157-byte preset block, each with a flag that says it changed since it last left.

    A write of a setting changes only that setting's data bytes and sets only its block's flag; it
    never sends anything. tick(), called by the panel's 1500 ms timer, seals at most one changed
    block with a fresh CRC and hands it to the sink, the system block first, then clears that
    block's flag whatever the sink did with it. Changes made between two ticks therefore leave as
    one block carrying all of them.

    Wet Mix and Dry Mix are written as knob indices; the system block carries the device value the
    wet/dry list pairs with the index (the index itself when the list has no such row).

    Owned by the reverb panel for its lifetime; not copied between panels. [message] everything
    runs on the message thread; no locking.

    @code
    BricProgramBlocks blocks;                        // template system block, factory row 0
    blocks.write (BricSetting::size, 30);            // preset block changed
    blocks.tick ([&] (const std::uint8_t* bytes, unsigned int length) {
        session.sendMidi (equip->id, 0, bytes, length);
    });
    @endcode
*/
class BricProgramBlocks
{
public:
    using Block = BricBlockFormat::Block;
    using Sink = std::function<void (const std::uint8_t* bytes, unsigned int length)>;
    using SystemBytes = std::array<std::uint8_t, BricBlockFormat::systemBlockSize>;
    using PresetBytes = std::array<std::uint8_t, BricBlockFormat::presetBlockSize>;

    enum class Sent
    {
        nothing,
        systemBlock,
        presetBlock
    };

    /** The system block from its template, the preset block from factory row 0; neither flag set. */
    BricProgramBlocks();

    //==============================================================================
    // [message]
    /** Writes one setting's data bytes and sets its block's flag. Values beyond what the bytes can
        hold are clamped, so every byte between F0 and F7 stays below 0x80. */
    void write (BricSetting setting, int value);

    /** The value a setting's bytes hold (Wet Mix and Dry Mix: the device value). */
    int read (BricSetting setting) const;

    /** Copies a whole 157-byte preset block (a factory program's) over the preset block and sets
        the preset flag. Returns false, changing nothing, for a block of another length. */
    bool loadPresetBlock (const std::uint8_t* bytes, std::size_t length);

    /** Sends at most one changed block, system first; see the class comment. A null sink drops
        the block, and its flag still clears. */
    Sent tick (const Sink& sink);

    //==============================================================================
    bool isSystemDirty() const noexcept { return systemDirty; }
    bool isPresetDirty() const noexcept { return presetDirty; }
    const SystemBytes& getSystemBlock() const noexcept { return systemBlock; }
    const PresetBytes& getPresetBlock() const noexcept { return presetBlock; }

private:
    std::uint8_t* blockFor (Block block) noexcept;
    const std::uint8_t* blockFor (Block block) const noexcept;

    SystemBytes systemBlock {};
    PresetBytes presetBlock {};
    bool systemDirty = false;
    bool presetDirty = false;
};
