#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "session/Equip.h"

namespace ClientAudio
{
class chain_info;
} // namespace ClientAudio

/** A chain of units that the server offers as one choice: its name, its category words, its
    first rows and the units as they stood when it was made.

    Made with create() once per granted connection, after every unit record of the same reply
    is in the unit map, and held by std::shared_ptr: by the Session's chainMap and by copies of
    that map handed to the user interface. Written once on the Session thread, then only read.
    The chains of one reply share one unchanging snapshot of the unit map: a reply with many
    chains costs one map, not one per chain. */
class Chain
{
public:
    /** Rows beyond this many are not taken. */
    static constexpr int maxRows = 9;

    using EquipMap = std::map<int, std::shared_ptr<Equip>>;
    using EquipSnapshot = std::shared_ptr<const EquipMap>;

    // [network] the Session thread
    /** A snapshot of the unit map to share among the chains of one reply. */
    static EquipSnapshot snapshot (const EquipMap& equipMap) { return std::make_shared<const EquipMap> (equipMap); }

    /** A new chain record from one chain_info, sharing the snapshot of the unit map (and so its
        unit records). The unit named by the first row's left id, when the map holds it, is
        marked as a chain start. */
    static std::shared_ptr<Chain> create (const ClientAudio::chain_info& info, EquipSnapshot equipMap);

    /** The same from plain values: rows as (left id, right id). */
    static std::shared_ptr<Chain> create (int id, const juce::String& name, const juce::String& category,
                                          const std::vector<std::pair<int, int>>& rows, EquipSnapshot equipMap);

    int id = 0;
    juce::String name;
    juce::String category;
    std::vector<std::pair<int, int>> rows;  ///< (left id, right id) of the first maxRows rows
    EquipSnapshot equipment;                ///< the unit map as it stood when the chain was made; never null

private:
    void markFirstUnit();
};
