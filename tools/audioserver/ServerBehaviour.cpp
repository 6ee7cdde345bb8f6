/*
 * Holds the settings that can change at run time, copied from the options at the start. Each
 * getter returns a copy taken under the one lock and each setter replaces the value under it, so a
 * reader never sees a half-written string or list. A change is not announced: users notice it when
 * they next ask. The public const members never change after construction and so need no lock.
 */
#include "ServerBehaviour.h"

#include <algorithm>

namespace audioserver
{
// Charging, the ping generation and the first faulty result number have no option here and start
// from the defaults in the class.
ServerBehaviour::ServerBehaviour (const ServerOptions& o)
    : serverName (o.serverName),
      news (o.news),
      statusPeriodMs (o.statusPeriodMs),
      meters (o.meters),
      queueReportMs (o.queueReportMs),
      queueMs (o.queueMs),
      holdUntilStart (o.holdUntilStart),
      holdWhileStopped (o.holdWhileStopped),
      queueChangesAtOnce (o.queueChangesAtOnce),
      offlineDir (o.offlineDir),
      refusal (o.refuseReason),
      pingDelays (o.pingDelaysMs),
      processing (o.process),
      faults (o.faults),
      minVersion (o.minVersion),
      credits (o.credits),
      offlineAnswerMs (o.offlineAnswerMs),
      offlineReadDelayMs (o.offlineReadDelayMs),
      offlineDropAfter (o.offlineDropAfter),
      offlineRealTime (o.offlineRealTime),
      offlineResultFault (o.offlineResultFault)
{
}

std::optional<std::string> ServerBehaviour::getRefusal() const
{
    std::lock_guard<std::mutex> guard (lock);
    return refusal;
}

// An optional without a value clears the stored reason.
void ServerBehaviour::setRefusal (std::optional<std::string> reason)
{
    std::lock_guard<std::mutex> guard (lock);
    refusal = std::move (reason);
}

// The delay and the generation are read under one lock, so they belong to the same list. A caller
// that sees a new generation restarts its index and asks again to get the first entry.
int ServerBehaviour::getPingDelay (int index, uint64_t& generation) const
{
    std::lock_guard<std::mutex> guard (lock);
    generation = pingGeneration;
    if (pingDelays.empty() || index < 0)
        return 0;
    // The last entry repeats: with 40, 50, 60, index 1 gives 50 and index 7 gives 60. The empty
    // check above keeps size() - 1 from wrapping round.
    return pingDelays[std::min ((size_t) index, pingDelays.size() - 1)];
}

// The generation rises even when the new list equals the old one, which restarts the count. An
// empty list is allowed and means no delay.
void ServerBehaviour::setPingDelays (std::vector<int> delaysMs)
{
    std::lock_guard<std::mutex> guard (lock);
    pingDelays = std::move (delaysMs);
    ++pingGeneration;
}

bool ServerBehaviour::isCharging() const
{
    std::lock_guard<std::mutex> guard (lock);
    return charging;
}

void ServerBehaviour::setCharging (bool on)
{
    std::lock_guard<std::mutex> guard (lock);
    charging = on;
}

bool ServerBehaviour::isProcessing() const
{
    std::lock_guard<std::mutex> guard (lock);
    return processing;
}

void ServerBehaviour::setProcessing (bool on)
{
    std::lock_guard<std::mutex> guard (lock);
    processing = on;
}

// A copy, so the caller can walk it without the lock.
std::vector<FaultSpec> ServerBehaviour::getConnectionFaults() const
{
    std::lock_guard<std::mutex> guard (lock);
    return faults;
}
int ServerBehaviour::getMinVersion() const
{
    std::lock_guard<std::mutex> guard (lock);
    return minVersion;
}

// Stored as given: the range check for text is in ServerOptions::parseVersion.
void ServerBehaviour::setMinVersion (int version)
{
    std::lock_guard<std::mutex> guard (lock);
    minVersion = version;
}

double ServerBehaviour::getCredits() const
{
    std::lock_guard<std::mutex> guard (lock);
    return credits;
}

void ServerBehaviour::setCredits (double c)
{
    std::lock_guard<std::mutex> guard (lock);
    credits = c;
}
int ServerBehaviour::getOfflineAnswerMs() const
{
    std::lock_guard<std::mutex> guard (lock);
    return offlineAnswerMs;
}

void ServerBehaviour::setOfflineAnswerMs (int ms)
{
    std::lock_guard<std::mutex> guard (lock);
    offlineAnswerMs = ms;
}

int ServerBehaviour::getOfflineReadDelayMs() const
{
    std::lock_guard<std::mutex> guard (lock);
    return offlineReadDelayMs;
}

void ServerBehaviour::setOfflineReadDelayMs (int ms)
{
    std::lock_guard<std::mutex> guard (lock);
    offlineReadDelayMs = ms;
}

int ServerBehaviour::getOfflineDropAfter() const
{
    std::lock_guard<std::mutex> guard (lock);
    return offlineDropAfter;
}

void ServerBehaviour::setOfflineDropAfter (int count)
{
    std::lock_guard<std::mutex> guard (lock);
    offlineDropAfter = count;
}

bool ServerBehaviour::isOfflineRealTime() const
{
    std::lock_guard<std::mutex> guard (lock);
    return offlineRealTime;
}

void ServerBehaviour::setOfflineRealTime (bool realTime)
{
    std::lock_guard<std::mutex> guard (lock);
    offlineRealTime = realTime;
}

std::string ServerBehaviour::getOfflineResultFault() const
{
    std::lock_guard<std::mutex> guard (lock);
    return offlineResultFault;
}

// The fault and its starting number change together under one lock. Leaving out the number sets it
// back to 1 instead of keeping the previous one.
void ServerBehaviour::setOfflineResultFault (const std::string& fault, int fromResult)
{
    std::lock_guard<std::mutex> guard (lock);
    offlineResultFault = fault;
    offlineResultFaultFrom = fromResult;
}

int ServerBehaviour::getOfflineResultFaultFrom() const
{
    std::lock_guard<std::mutex> guard (lock);
    return offlineResultFaultFrom;
}
} // namespace audioserver
