#pragma once

#include "helpers/RenderProbe.h"
#include "rack/TitleComp.h"

#include <chrono>
#include <thread>
#include <utility>
#include <vector>

namespace tessivar::test
{
/** A stand-in audio server serving the units of one fixture file of tests/panels/units, with
    the plug-in's processor connected to it and every unit in the rack, so that the panels' control
    changes reach it. Message thread only; the server stops with the object. */
struct UnitsServer
{
    static juce::String unitsFile (const char* name)
    {
        return juce::String (TESSIVAR_SOURCE_DIR) + "/tests/panels/units/" + name;
    }

    /** Long enough for the control keeper's 100-ms flush to reach the stand-in's record. */
    static void settle (int ms = 350) { std::this_thread::sleep_for (std::chrono::milliseconds (ms)); }

    explicit UnitsServer (const char* fixture) : f ({ "--units", unitsFile (fixture).toStdString() })
    {
        installed = installTestArtwork();
        connected = f.connect();
        std::vector<std::pair<int, int>> rows;
        for (const auto& [id, u] : f.session().getEquipList())
            rows.push_back ({ id, id });
        f.putInRack (rows);
        f.drain();
    }

    /** The unit record of a short name, or null. */
    std::shared_ptr<Equip> unit (const juce::String& shortName)
    {
        for (const auto& [id, u] : f.session().getEquipList())
            if (u->shortName == shortName)
                return u;
        return nullptr;
    }

    /** A factory-built panel of a unit, placed and visible. */
    RenderProbe probe (const std::shared_ptr<Equip>& u)
    {
        return RenderProbe (f, u, std::shared_ptr<EquipComp> (TitleComp::createEquipComp (f.context(), u)));
    }

    /** Every SET_CONTROL the stand-in received since the units entered the rack, for any unit. */
    size_t allControlRecords() { return f.controlRecords (-1).size(); }

    ProcessorServer f;
    bool installed = false, connected = false;
};
} // namespace tessivar::test
