// The reverb unit's program blocks as the panel holds them: what a write of each setting changes,
// the two change flags, at most one sealed block per tick, and a sealed block reaching the
// stand-in audio server through the Session.
#include <gtest/gtest.h>

#include <set>

#include "equipment/reverb/BricFactoryPresets.h"
#include "equipment/reverb/BricProgramBlocks.h"
#include "helpers/ServerSession.h"

using namespace tessivar::test;
namespace F = BricBlockFormat;
using Sent = BricProgramBlocks::Sent;

namespace
{
// Copies the block into a new vector, so a snapshot taken before a write still shows the old bytes
// after it. A block other than system is read as the preset block.
std::vector<std::uint8_t> bytesOf (const BricProgramBlocks& b, F::Block block)
{
    if (block == F::Block::system)
        return { b.getSystemBlock().begin(), b.getSystemBlock().end() };
    return { b.getPresetBlock().begin(), b.getPresetBlock().end() };
}

// Two lower-case digits per byte with no separator, so 0xF0 0x07 gives "f007". The last test
// searches the server's records for this text, so the digits' case and the lack of spaces matter.
std::string hexOf (const std::vector<std::uint8_t>& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (auto b : bytes)
    {
        // High nibble first: 0x6D gives index 6, then 13, which reads "6d".
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

/** Records what the blocks hand over. */
struct SinkLog
{
    std::vector<std::vector<std::uint8_t>> blocks;
    // The returned sink captures this, so the log has to outlive it. The bytes are copied during
    // the call because the pointer belongs to the blocks object, whose contents change with later
    // writes.
    BricProgramBlocks::Sink sink()
    {
        return [this] (const std::uint8_t* bytes, unsigned int length) { blocks.emplace_back (bytes, bytes + length); };
    }
};
} // namespace

//==============================================================================
// Each setting at its maximum changes its own data bytes only and sets only its block's flag.
TEST (ReverbBlocksTest, EverySettingWritesOnlyItsOwnBytes)
{
    for (const auto& info : F::settingMap())
    {
        SCOPED_TRACE (info.name);
        // A new object per setting, so a flag or byte left by the previous setting cannot hide a
        // mistake in this one.
        BricProgramBlocks blocks;
        const auto system = bytesOf (blocks, F::Block::system);
        const auto preset = bytesOf (blocks, F::Block::preset);

        blocks.write (info.setting, info.maximum);

        // Comparing both flags with a condition checks two things at once: the right flag is
        // raised and the other stays down.
        EXPECT_EQ (blocks.isSystemDirty(), info.block == F::Block::system);
        EXPECT_EQ (blocks.isPresetDirty(), info.block == F::Block::preset);

        // The two mix settings are written as a list index but stored, and read back, as a device
        // value: index 67 comes back as 121. The other settings come back as written.
        const bool isLevel = info.setting == BricSetting::wetMix || info.setting == BricSetting::dryMix;
        EXPECT_EQ (blocks.read (info.setting), isLevel ? 121 : info.maximum);

        // Offsets here count from the start of the block. Size, data byte 14 of the preset block,
        // owns 88 + 14 = 102 and, being two bytes wide, 103 as well.
        std::set<std::size_t> own { F::dataOffset (info.block) + (std::size_t) info.dataByte };
        if (info.twoBytes)
            own.insert (F::dataOffset (info.block) + (std::size_t) info.dataByte + 1);
        for (auto block : { F::Block::system, F::Block::preset })
        {
            const auto& before = block == F::Block::system ? system : preset;
            const auto after = bytesOf (blocks, block);
            for (std::size_t i = 0; i < after.size(); ++i)
            {
                // The setting's own bytes are left out of the comparison because its maximum may
                // equal what was there before. In the block it does not belong to, each byte is
                // compared.
                if (block != info.block || own.count (i) == 0)
                {
                    EXPECT_EQ (after[i], before[i]) << "byte " << i;
                }
            }
        }
    }
}

TEST (ReverbBlocksTest, SettingsTakeTheirDataBytes)
{
    struct Case
    {
        const char* name;
        BricSetting setting;
        int value;
        std::size_t offset;  // block offset of the first byte written
        // The length of this list decides how many bytes are compared, starting at offset.
        std::vector<std::uint8_t> bytes;
    };
    // Two-byte values are split into nibbles, high one first: 30 is 0x1E, so 01 0E, and 131 is
    // 0x83, so 08 03. Mix indices go through the device value first: 55 becomes 109, 0x6D, so 06
    // 0D. Index 70 has no row and is carried as 70, 0x46. Clamping follows what the bytes can
    // hold, not the setting's own maximum: size 300 becomes 255, although size ends at 30.
    const Case cases[] = {
        { "size 30", BricSetting::size, 30, 88 + 14, { 0x01, 0x0E } },
        { "delay level 15", BricSetting::delayLevel, 15, 88 + 44, { 0x05, 0x0F } },  // 44 keeps its 05
        { "reverb time 131", BricSetting::reverbTime, 131, 88 + 12, { 0x08, 0x03 } },
        { "wet index 2", BricSetting::wetMix, 2, 8, { 0x00, 0x03 } },
        { "wet index 67", BricSetting::wetMix, 67, 8, { 0x07, 0x09 } },
        { "wet index 55", BricSetting::wetMix, 55, 8, { 0x06, 0x0D } },
        { "wet index past the list", BricSetting::wetMix, 70, 8, { 0x04, 0x06 } },
        { "dry index 56", BricSetting::dryMix, 56, 10, { 0x06, 0x0E } },
        { "audio format mono R", BricSetting::audioFormat, 2, 13, { 0x02 } },
        // Values the bytes cannot hold are clamped: no byte may reach 0x80 inside the block.
        { "size 300", BricSetting::size, 300, 88 + 14, { 0x0F, 0x0F } },
        { "size -1", BricSetting::size, -1, 88 + 14, { 0x00, 0x00 } },
        { "delay level 16", BricSetting::delayLevel, 16, 88 + 44, { 0x05, 0x0F } },
        { "wet index 4000", BricSetting::wetMix, 4000, 8, { 0x0F, 0x0F } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        BricProgramBlocks blocks;
        // Data byte 44 is 0 in the factory row, so a write of delay level that cleared its
        // neighbour would go unnoticed. Planting 05 there makes it visible, and the expected bytes
        // start one early to include it.
        auto preset = bricFactoryPresets()[0].block();
        preset[88 + 44] = 0x05;  // a byte no setting writes
        // The planted byte no longer agrees with the CRC stored in the block, and the load still
        // has to succeed.
        ASSERT_TRUE (blocks.loadPresetBlock (preset.data(), preset.size()));

        blocks.write (c.setting, c.value);
        const auto block = bytesOf (blocks, F::settingInfo (c.setting).block);
        EXPECT_EQ (std::vector<std::uint8_t> (block.begin() + (long) c.offset, block.begin() + (long) (c.offset + c.bytes.size())),
                   c.bytes);
        // The loop leaves out the first and last bytes, 0xF0 and 0xF7, which frame the MIDI
        // message. A byte of 0x80 or more between them would be read as a status byte and break it
        // up.
        for (std::size_t i = 1; i + 1 < block.size(); ++i)
            EXPECT_LT (block[i], 0x80) << "byte " << i;
    }

    // A fresh object, so the flag can only come from the refused load. The two bytes frame a
    // message correctly but are too short for a preset block, and a refusal must leave nothing to
    // send.
    BricProgramBlocks blocks;
    const std::uint8_t shortBlock[] = { 0xF0, 0xF7 };
    EXPECT_FALSE (blocks.loadPresetBlock (shortBlock, sizeof shortBlock));
    EXPECT_FALSE (blocks.isPresetDirty());
}

//==============================================================================
TEST (ReverbBlocksTest, OneSealedBlockLeavesPerTickSystemFirst)
{
    using Step = std::function<void (BricProgramBlocks&)>;
    // The setting and value are captured by copy, because the step runs after this call has
    // returned.
    const auto write = [] (BricSetting s, int v) -> Step { return [=] (BricProgramBlocks& b) { b.write (s, v); }; };
    const Step none = [] (BricProgramBlocks&) {};

    struct Case
    {
        const char* name;
        std::vector<std::pair<Step, Sent>> ticks;  // changes before a tick, what that tick sends
    };
    // The third case shows the cost of system first: size 20 is written before the first tick, yet
    // three system blocks leave before it, since a new wet value arrives before each of those
    // ticks. The preset block goes out on the first tick with no new system change.
    const Case cases[] = {
        { "nothing changed", { { none, Sent::nothing } } },
        { "both changed",
          { { [&] (BricProgramBlocks& b) { write (BricSetting::wetMix, 40) (b); write (BricSetting::size, 20) (b); }, Sent::systemBlock },
            { none, Sent::presetBlock },
            { none, Sent::nothing } } },
        { "a wet change before every tick holds the preset block back",
          { { [&] (BricProgramBlocks& b) { write (BricSetting::size, 20) (b); write (BricSetting::wetMix, 10) (b); }, Sent::systemBlock },
            { write (BricSetting::wetMix, 11), Sent::systemBlock },
            { write (BricSetting::wetMix, 12), Sent::systemBlock },
            { none, Sent::presetBlock },
            { none, Sent::nothing } } },
        { "a change after its block left sends it again",
          { { write (BricSetting::vlf, 3), Sent::presetBlock }, { write (BricSetting::vlf, 4), Sent::presetBlock } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // One object serves all ticks of a case, because the flags left by one tick decide what
        // the next one sends.
        BricProgramBlocks blocks;
        SinkLog sink;
        std::size_t expectedBlocks = 0;
        for (std::size_t t = 0; t < c.ticks.size(); ++t)
        {
            SCOPED_TRACE (t);
            c.ticks[t].first (blocks);
            EXPECT_EQ (blocks.tick (sink.sink()), c.ticks[t].second);
            if (c.ticks[t].second != Sent::nothing)
            {
                // Stops the test if the sink was not called, so back() is not used on an empty
                // list.
                ASSERT_EQ (sink.blocks.size(), ++expectedBlocks);
                const auto& sent = sink.blocks.back();
                // A system block is 8 header bytes, 64 data bytes, 4 CRC nibbles and the end byte,
                // 77 in all. A preset block has 80 name bytes more, 157.
                EXPECT_EQ (sent.size(), c.ticks[t].second == Sent::systemBlock ? 77u : 157u);
                EXPECT_EQ (F::storedCrc (sent.data(), sent.size()), F::blockCrc (sent.data(), sent.size())) << "sealed afresh";
            }
            // Stands outside the condition so that it also catches a tick that reports nothing but
            // still calls the sink.
            EXPECT_EQ (sink.blocks.size(), expectedBlocks);
        }
    }
}

TEST (ReverbBlocksTest, ChangesBetweenTicksLeaveAsOneBlockWithTheLaterValue)
{
    BricProgramBlocks blocks;
    SinkLog sink;
    blocks.write (BricSetting::size, 10);
    blocks.write (BricSetting::diffusion, 7);
    // Size is written twice before the tick, and the block must carry 30, as 01 0E, not 10.
    // Diffusion, written in between, leaves in the same block.
    blocks.write (BricSetting::size, 30);
    EXPECT_EQ (blocks.tick (sink.sink()), Sent::presetBlock);
    EXPECT_EQ (blocks.tick (sink.sink()), Sent::nothing);
    ASSERT_EQ (sink.blocks.size(), 1u);
    EXPECT_EQ (sink.blocks[0][88 + 14], 0x01);
    EXPECT_EQ (sink.blocks[0][88 + 15], 0x0E);
    EXPECT_EQ (sink.blocks[0][88 + 19], 0x07);
}

// The flag clears when the tick hands the block over, whatever became of it.
TEST (ReverbBlocksTest, FlagClearsEvenWhenTheBlockIsDropped)
{
    for (bool nullSink : { false, true })
    {
        SCOPED_TRACE (nullSink ? "no sink" : "a sink that drops it");
        BricProgramBlocks blocks;
        blocks.write (BricSetting::dryMix, 5);
        blocks.write (BricSetting::modulation, 5);
        // The first pass uses a sink holding a function that ignores its bytes, the second an
        // empty sink with nothing to call. The tick must give the same results for both.
        const BricProgramBlocks::Sink dropping = nullSink ? BricProgramBlocks::Sink() : [] (const std::uint8_t*, unsigned int) {};
        EXPECT_EQ (blocks.tick (dropping), Sent::systemBlock);
        EXPECT_FALSE (blocks.isSystemDirty());
        EXPECT_EQ (blocks.tick (dropping), Sent::presetBlock);
        EXPECT_FALSE (blocks.isPresetDirty());

        // A working sink is connected only now. Since the flags are down and no dropped block was
        // kept, it receives nothing.
        SinkLog sink;
        EXPECT_EQ (blocks.tick (sink.sink()), Sent::nothing) << "nothing is resent later";
        EXPECT_TRUE (sink.blocks.empty());
    }
}

// The blocks a new panel sends with the host's default values: the template's data with its CRC,
// then factory row 0 unchanged.
TEST (ReverbBlocksTest, DefaultSettingsSendTheTemplateAndRowZero)
{
    BricProgramBlocks blocks;
    // Index 67 is stored as 121, the wet value the template already has, and 0 matches its dry mix
    // and audio format. The data therefore equals the template's and just the CRC differs.
    blocks.write (BricSetting::wetMix, 67);
    blocks.write (BricSetting::dryMix, 0);
    blocks.write (BricSetting::audioFormat, 0);
    const auto& row0 = *bricFactoryPresets()[0].settings;
    // The first numPresetSettings entries of the map are the preset settings, in the same order as
    // a factory row's values.
    for (int s = 0; s < F::numPresetSettings; ++s)
        blocks.write (F::settingMap()[(std::size_t) s].setting, row0[(std::size_t) s]);

    SinkLog sink;
    blocks.tick (sink.sink());
    blocks.tick (sink.sink());
    ASSERT_EQ (sink.blocks.size(), 2u);

    auto expectedSystem = F::bricSystemDefault();
    // The CRC of the template's data is 0x3411, stored one nibble per byte from offset 72.
    expectedSystem[72] = 0x03;
    expectedSystem[73] = 0x04;
    expectedSystem[74] = 0x01;
    expectedSystem[75] = 0x01;
    EXPECT_EQ (sink.blocks[0], expectedSystem);
    EXPECT_EQ (sink.blocks[1], bricFactoryPresets()[0].block());
    // Bytes 152 to 155 hold the CRC 0x0816 as 0, 8, 1, 6, and hexOf prints two digits for each.
    EXPECT_EQ (hexOf ({ sink.blocks[1].begin() + 152, sink.blocks[1].begin() + 156 }), "00080106");
}

//==============================================================================
// A sealed block through the Session reaches the stand-in, which checks it as a reverb block.
TEST (ReverbBlocksTest, SealedBlocksReachTheServerIntact)
{
    ServerSession f;
    ASSERT_TRUE (f.connect());

    BricProgramBlocks blocks;
    std::vector<std::vector<std::uint8_t>> sent;
    // Keeps a copy of what was handed over before sending it, so the server's record can be
    // compared with those exact bytes. The 7 comes back as equip_id.
    const auto toSession = [&] (const std::uint8_t* bytes, unsigned int length) {
        sent.emplace_back (bytes, bytes + length);
        f.session.sendMidi (7, 0, bytes, length);
    };
    blocks.write (BricSetting::wetMix, 30);
    blocks.write (BricSetting::lfRtMult, 56);
    // These are assertions because sent[0] and sent[1] are read below.
    ASSERT_EQ (blocks.tick (toSession), Sent::systemBlock);
    ASSERT_EQ (blocks.tick (toSession), Sent::presetBlock);

    auto spoilt = sent[1];
    // The CRC is not recalculated, so it no longer fits the data. Flipping the lowest bit keeps
    // the byte below 0x80, and the message still arrives whole to be judged bad.
    spoilt[88 + 14] ^= 0x01;  // one data byte changed after sealing
    f.session.sendMidi (7, 0, spoilt.data(), (unsigned int) spoilt.size());

    const struct
    {
        // A reference into sent or to spoilt, so nothing may be added to sent while this table is
        // in use: growth could move its elements.
        const std::vector<std::uint8_t>& bytes;
        const char* verdict;
    } expected[] = { { sent[0], "system" }, { sent[1], "preset" }, { spoilt, "bad" } };
    for (const auto& e : expected)
    {
        SCOPED_TRACE (e.verdict);
        // The hex text of the whole block is part of the search, so the three messages are told
        // apart by content. Even the spoilt one has its own record, as one byte differs.
        const auto lines = f.server.waitForRecord ({ "\"type\":\"MIDI_CMD\"", "\"data\":\"" + hexOf (e.bytes) + "\"" });
        ASSERT_EQ (lines.size(), 1u);
        EXPECT_NE (lines[0].find ("\"reverb_block\":\"" + std::string (e.verdict) + "\""), std::string::npos) << lines[0];
        EXPECT_NE (lines[0].find ("\"equip_id\":7"), std::string::npos);
    }
    f.disconnect();
}
