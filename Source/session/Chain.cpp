/*
 * Builds chain records from a wire message or from plain values; both ways cap the rows, share the
 * caller's unit map and finish by marking the first unit.
 */
#include "session/Chain.h"

#include "ClientAudioMsgs.h"
#include "log/LogText.h"

std::shared_ptr<Chain> Chain::create (const ClientAudio::chain_info& info, EquipSnapshot equipMap)
{
    auto chain = std::make_shared<Chain>();
    chain->id = info.chain_id();
    chain->name = LogText::fromUntrustedUTF8 (info.name());
    chain->category = LogText::fromUntrustedUTF8 (info.category());
    // A null snapshot becomes an empty map, so markFirstUnit and later readers can search it
    // without a null check.
    chain->equipment = equipMap != nullptr ? std::move (equipMap) : std::make_shared<const EquipMap>();

    const int numRows = juce::jmin (maxRows, info.rows_size());
    chain->rows.reserve ((size_t) numRows);
    for (int i = 0; i < numRows; ++i)
        chain->rows.emplace_back (info.rows (i).left_id(), info.rows (i).right_id());

    chain->markFirstUnit();
    return chain;
}

std::shared_ptr<Chain> Chain::create (int id, const juce::String& name, const juce::String& category,
                                      const std::vector<std::pair<int, int>>& rows, EquipSnapshot equipMap)
{
    auto chain = std::make_shared<Chain>();
    chain->id = id;
    chain->name = name;
    chain->category = category;
    chain->equipment = equipMap != nullptr ? std::move (equipMap) : std::make_shared<const EquipMap>();
    // The cap is applied before the iterator is advanced: 12 rows give 9, while 4 rows give all 4.
    chain->rows.assign (rows.begin(), rows.begin() + (std::ptrdiff_t) juce::jmin ((size_t) maxRows, rows.size()));
    chain->markFirstUnit();
    return chain;
}

void Chain::markFirstUnit()
{
    if (rows.empty())
        return;

    // The map is const but its units are not, so the mark shows in every holder of that unit.
    if (const auto unit = equipment->find (rows.front().first); unit != equipment->end() && unit->second != nullptr)
        unit->second->chainStart = true;
}
