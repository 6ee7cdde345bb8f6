/*
 * Keeps one set of unit ids per client under a single lock and counts changes, so a watcher can
 * compare numbers instead of sets.
 */
#include "RackRegistry.h"

namespace audioserver
{
void RackRegistry::setRack (int client, std::set<int> equipIds)
{
    std::lock_guard<std::mutex> guard (lock);
    // A new client starts with an empty set here, so giving it an empty rack leaves the generation
    // as it was.
    auto& rack = racks[client];
    if (rack == equipIds)
        return;
    rack = std::move (equipIds);
    ++generation;
}

void RackRegistry::remove (int client)
{
    std::lock_guard<std::mutex> guard (lock);
    if (racks.erase (client) > 0)
        ++generation;
}

bool RackRegistry::isUsedByOther (int client, int equipId) const
{
    std::lock_guard<std::mutex> guard (lock);
    for (const auto& [other, ids] : racks)
        if (other != client && ids.count (equipId) > 0)
            return true;
    return false;
}

uint64_t RackRegistry::getGeneration() const
{
    std::lock_guard<std::mutex> guard (lock);
    return generation;
}
} // namespace audioserver
