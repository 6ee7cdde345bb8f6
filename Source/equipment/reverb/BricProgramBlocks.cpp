/*
 * Keeps the working copies of both program blocks and sends the changed ones. Writes only alter
 * bytes and mark a block dirty; tick later seals it and passes it to the sink, so several writes
 * between two ticks go out as one block.
 */
#include "equipment/reverb/BricProgramBlocks.h"

#include <algorithm>

#include "equipment/reverb/BricFactoryPresets.h"
#include "equipment/reverb/BricValueTexts.h"

namespace Fmt = BricBlockFormat;

BricProgramBlocks::BricProgramBlocks()
{
    const auto& system = Fmt::bricSystemDefault();
    std::copy (system.begin(), system.end(), systemBlock.begin());

    // An empty result, from a first row without settings, fails the size check and nothing is
    // copied.
    const auto preset = bricFactoryPresets().front().block();
    jassert (preset.size() == presetBlock.size());
    if (preset.size() == presetBlock.size())
        std::copy (preset.begin(), preset.end(), presetBlock.begin());
}

std::uint8_t* BricProgramBlocks::blockFor (Block block) noexcept
{
    return block == Block::system ? systemBlock.data() : presetBlock.data();
}

const std::uint8_t* BricProgramBlocks::blockFor (Block block) const noexcept
{
    return block == Block::system ? systemBlock.data() : presetBlock.data();
}

void BricProgramBlocks::write (BricSetting setting, int value)
{
    const auto& info = Fmt::settingInfo (setting);
    // These two arrive as list indices but are stored as device values, so read returns the device
    // value for them and not the index written.
    if (setting == BricSetting::wetMix || setting == BricSetting::dryMix)
        value = wetDryDeviceValue (value);

    Fmt::writeSetting (blockFor (info.block), info, value);
    (info.block == Block::system ? systemDirty : presetDirty) = true;
}

int BricProgramBlocks::read (BricSetting setting) const
{
    const auto& info = Fmt::settingInfo (setting);
    return Fmt::readSetting (blockFor (info.block), info);
}

bool BricProgramBlocks::loadPresetBlock (const std::uint8_t* bytes, std::size_t length)
{
    if (bytes == nullptr || length != presetBlock.size())
        return false;
    // The CRC in the given bytes needn't be right, as tick computes it again before sending.
    std::copy_n (bytes, length, presetBlock.begin());
    presetDirty = true;
    return true;
}

BricProgramBlocks::Sent BricProgramBlocks::tick (const Sink& sink)
{
    const auto send = [&sink] (auto& block) {
        Fmt::sealBlock (block.data(), block.size());
        if (sink)
            sink (block.data(), (unsigned int) block.size());
    };

    // At most one block goes out per call, the system block first; with both dirty, the preset
    // block waits for the next tick.
    if (systemDirty)
    {
        send (systemBlock);
        systemDirty = false;
        return Sent::systemBlock;
    }
    if (presetDirty)
    {
        send (presetBlock);
        presetDirty = false;
        return Sent::presetBlock;
    }
    return Sent::nothing;
}
