#pragma once

#include "equipment/reverb/BricBlockFormat.h"
#include "equipment/reverb/BricReverbRoad.h"
#include "helpers/UnitsServer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tessivar::test
{
/** One MIDI block as the stand-in recorded it: its bytes and the stand-in's verdict ("system",
    "preset" or "bad"). */
struct RecordedBlock
{
    std::vector<std::uint8_t> bytes;
    std::string verdict;

    int dataByte (std::size_t n) const
    {
        const auto offset = verdict == "system" ? BricBlockFormat::systemDataOffset : BricBlockFormat::presetDataOffset;
        return offset + n < bytes.size() ? bytes[offset + n] : -1;
    }

    /** The preset block's name field without its blank padding. */
    std::string name() const
    {
        if (bytes.size() != BricBlockFormat::presetBlockSize)
            return {};
        std::string s (bytes.begin() + BricBlockFormat::nameFieldOffset,
                       bytes.begin() + BricBlockFormat::nameFieldOffset + BricBlockFormat::nameFieldSize);
        return s.substr (0, s.find_last_not_of (' ') + 1);
    }

    /** The four CRC bytes as hex digits ("03040101"). */
    std::string crc() const
    {
        std::string out;
        if (bytes.size() < 5)
            return out;
        for (std::size_t i = bytes.size() - 5; i + 1 < bytes.size(); ++i)
        {
            out += "0123456789abcdef"[bytes[i] >> 4];
            out += "0123456789abcdef"[bytes[i] & 0x0F];
        }
        return out;
    }
};

inline std::string textField (const std::string& line, const std::string& name)
{
    const auto key = "\"" + name + "\":\"";
    const auto at = line.find (key);
    if (at == std::string::npos)
        return {};
    const auto from = at + key.size();
    return line.substr (from, line.find ('"', from) - from);
}

/** Every MIDI block the stand-in recorded for an equipment id, in arrival order. */
inline std::vector<RecordedBlock> recordedBlocks (ProcessorServer& f, int equipId)
{
    std::vector<RecordedBlock> blocks;
    for (const auto& line : f.server.recordLinesWith ({ "\"type\":\"MIDI_CMD\"", "\"equip_id\":" + std::to_string (equipId) + "," }))
    {
        RecordedBlock b;
        const auto hex = textField (line, "data");
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
            b.bytes.push_back ((std::uint8_t) std::stoi (hex.substr (i, 2), nullptr, 16));
        b.verdict = textField (line, "reverb_block");
        blocks.push_back (std::move (b));
    }
    return blocks;
}

/** Waits until the stand-in holds `count` blocks of the unit (or a while), then returns them all. */
inline std::vector<RecordedBlock> waitForBlocks (ProcessorServer& f, int equipId, std::size_t count)
{
    f.server.waitForRecord ({ "\"type\":\"MIDI_CMD\"", "\"equip_id\":" + std::to_string (equipId) + "," }, count);
    UnitsServer::settle (150);
    return recordedBlocks (f, equipId);
}

/** The stand-in's units of the reverb tests, with the road of "BRIC_M7_1" driven by hand. */
struct ReverbUnits : UnitsServer
{
    ReverbUnits() : UnitsServer ("reverb.txt")
    {
        if (auto* keeper = f.processor.getControlKeeper())
            road = BricReverbRoad::findFor (*keeper, "BRIC_M7_1");
        if (road != nullptr)
            road->setTicking (false);
        first = unit ("BRIC_M7_1");
    }

    /** Sets a reverb parameter to a value in its own range, as the host does. */
    void automate (int control, float value)
    {
        auto* p = f.param ("BRIC_M7_1", control);
        ProcessorServer::automate (p, p->convertTo0to1 (value));
    }

    float stored (int control) { return f.plainValue ("BRIC_M7_1", control); }

    BricReverbRoad* road = nullptr;
    std::shared_ptr<Equip> first;
};
} // namespace tessivar::test
