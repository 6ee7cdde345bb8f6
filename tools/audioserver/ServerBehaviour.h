#pragma once

#include "FaultSpec.h"
#include "ServerOptions.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace audioserver
{
/** The server's behaviour that the control channel may change while it runs: refusal, ping
    delays, unit processing and the faults given to new connections. Starts from the command line.
    Owned by main(); shared by reference with the server, its connections and the control input.
    Every member function is thread-safe. */
class ServerBehaviour
{
public:
    explicit ServerBehaviour (const ServerOptions& options);

    // [any]
    std::optional<std::string> getRefusal() const;
    void setRefusal (std::optional<std::string> reason);

    /** The delay for a connection's ping number `index` (from 0) of the current delay list;
        `generation` changes whenever the list is replaced, so a connection can start counting
        again from the first entry. */
    int getPingDelay (int index, uint64_t& generation) const;
    void setPingDelays (std::vector<int> delaysMs);

    bool isProcessing() const;
    void setProcessing (bool on);

    /** Whether the balance falls by the rack's hourly cost as time passes (on by default). */
    bool isCharging() const;
    void setCharging (bool on);

    std::vector<FaultSpec> getConnectionFaults() const;

    int getMinVersion() const;
    void setMinVersion (int version);

    /** The opening balance of connections made from now on. */
    double getCredits() const;
    void setCredits (double credits);

    const std::string serverName;
    const std::string news;
    const int statusPeriodMs;
    const bool meters;
    const int queueReportMs;
    const double queueMs;
    const bool holdUntilStart;
    const bool holdWhileStopped;
    const bool queueChangesAtOnce;
    const std::string offlineDir;

    // Offline uploads: the answer's delay (-1: never), the slow read, the drop mid-upload (-1: no).
    int getOfflineAnswerMs() const;
    void setOfflineAnswerMs (int ms);
    int getOfflineReadDelayMs() const;
    void setOfflineReadDelayMs (int ms);
    int getOfflineDropAfter() const;
    void setOfflineDropAfter (int count);
    // Offline results: the pace and the fault of the sending.
    bool isOfflineRealTime() const;
    void setOfflineRealTime (bool realTime);
    std::string getOfflineResultFault() const;
    void setOfflineResultFault (const std::string& fault, int fromResult = 1);
    /** A client's first result number that the fault bends (earlier ones go out right). */
    int getOfflineResultFaultFrom() const;

private:
    mutable std::mutex lock;
    std::optional<std::string> refusal;
    std::vector<int> pingDelays;
    uint64_t pingGeneration = 0;
    bool processing = false;
    bool charging = true;
    std::vector<FaultSpec> faults;
    int minVersion = 0;
    double credits = 100.0;
    int offlineAnswerMs = 0, offlineReadDelayMs = 0, offlineDropAfter = -1;
    bool offlineRealTime = false;
    std::string offlineResultFault;
    int offlineResultFaultFrom = 1;
};
} // namespace audioserver
