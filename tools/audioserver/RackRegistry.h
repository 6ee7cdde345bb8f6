#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <set>

namespace audioserver
{
/** Which units each connection has in its rack, so that a unit in one client's rack shows as
    in use elsewhere to every other client. Every change raises a generation number that the
    connections watch to send their status on change.
    Owned by the Server; shared by reference with its connections. Thread-safe. */
class RackRegistry
{
public:
    // [any]
    void setRack (int client, std::set<int> equipIds);
    void remove (int client);
    bool isUsedByOther (int client, int equipId) const;
    uint64_t getGeneration() const;

private:
    mutable std::mutex lock;
    std::map<int, std::set<int>> racks;
    uint64_t generation = 0;
};
} // namespace audioserver
