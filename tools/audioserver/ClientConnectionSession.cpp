// The live session of one connection beside the echo: rack tracking, unit and slot meters,
// queue reports and the account status.

#include "ClientConnection.h"

#include "Fixture.h"
#include "RackRegistry.h"
#include "ServerBehaviour.h"
#include "ServerMessages.h"

#include <cmath>

namespace audioserver
{
namespace
{
using Msg = ClientAudio::msg_base;

// A right ID with this value means that the row's left unit also serves the right side: 13:200
// puts unit 13 on every output.
constexpr int loneMonoRight = 200;
constexpr int rackSlots = 10;                 // slot meters go for slots 0 to 9 only
constexpr double meterPeriodSeconds = 0.05;   // unit and slot meters per 50 ms of audio

// Gives 0 dB for a peak of 1.0 and about -6 dB for 0.5. Peaks up to 1.0e-5, which is -100 dB, all
// give the floor, so silence never reaches the logarithm of zero.
double levelDb (float peak)
{
    return peak > 1.0e-5f ? 20.0 * std::log10 ((double) peak) : -100.0;
}
} // namespace

//==============================================================================
void ClientConnection::applyRackToEcho (const std::vector<std::pair<int, int>>& rows)
{
    // Kept for rackUnitsPerOutput(), which builds an offline job's chains from the same rows.
    rackRows = rows;
    std::vector<std::vector<EchoPath::Stage>> perOutput ((size_t) std::max (numOutputs, 1));
    for (size_t slot = 0; slot < rows.size(); ++slot)
    {
        const auto [left, right] = rows[slot];
        const int rightId = right == loneMonoRight ? left : right;
        // Output 0 takes the left unit and every further output the right one. An ID the fixture
        // doesn't know adds no stage, but the slot stays the row's index, so later units keep
        // their own slot numbers in the meters.
        for (size_t o = 0; o < perOutput.size(); ++o)
            if (const auto* unit = fixture.findUnit (o == 0 ? left : rightId))
                perOutput[o].push_back ({ (int) slot, unit->equipId, unit->processing });
    }
    echo.setProcessing (std::move (perOutput));
}

// Chooses units by the same rule as applyRackToEcho(). The two have to change together, or an
// offline result would pass other units than the live echo does.
std::vector<std::vector<UnitProcessing>> ClientConnection::rackUnitsPerOutput() const
{
    std::vector<std::vector<UnitProcessing>> perOutput ((size_t) std::max (numOutputs, 1));
    for (const auto& [left, right] : rackRows)
    {
        const int rightId = right == loneMonoRight ? left : right;
        for (size_t o = 0; o < perOutput.size(); ++o)
            if (const auto* unit = fixture.findUnit (o == 0 ? left : rightId))
                perOutput[o].push_back (unit->processing);
    }
    return perOutput;
}

void ClientConnection::startOfflineResult (const ClientAudio::msg_offline& offline, JsonLine& line)
{
    OfflineResults::Job job;
    // Counts from 1. With a fault set from number 3, results 1 and 2 have no fault assigned and
    // result 3 is the first that does.
    job.resultNumber = ++offlineResultCount;
    job.outputRate = offline.output_rate() > 0 ? offline.output_rate() : 48000;
    job.numOutputs = numOutputs;
    job.units = rackUnitsPerOutput();
    job.processing = behaviour.isProcessing();
    job.realTime = behaviour.isOfflineRealTime();
    if (job.resultNumber >= behaviour.getOfflineResultFaultFrom())
        job.fault = OfflineResults::parseFault (behaviour.getOfflineResultFault());
    // The outcome goes only into the record line; the job is started whether or not an upload is
    // held.
    const bool held = offlineUploads.getHeld (job.upload, job.captureRate);
    line.add ("result", job.resultNumber).add ("held_upload", held);
    // The job is moved from here, so its fields have to be read before this call.
    offlineResults.start (std::move (job));
}

void ClientConnection::noteRack (const std::vector<std::pair<int, int>>& rows)
{
    // The set merges repeats, so a row 11:11 gives one entry and unit 11 is charged once. IDs
    // without a unit in the fixture are left out.
    std::set<int> ids;
    for (const auto& [left, right] : rows)
        for (int id : { left, right })
            if (fixture.findUnit (id) != nullptr)
                ids.insert (id);
    // Called before stateLock is taken; the status code also leaves that lock before it asks the
    // registry anything. The IDs are moved away only afterwards.
    racks.setRack (number, ids);
    {
        std::lock_guard<std::mutex> guard (stateLock);
        rackIds = std::move (ids);
        // Set under the lock, so a wake that comes while the status thread isn't waiting is not
        // lost: the flag is still there on its next pass.
        statusWanted = true;
    }
    statusWake.notify_all();
}

void ClientConnection::queueMeters (JsonLine& line)
{
    // At 48000 samples per second this waits for 2400 metered samples. Until then the peaks stay
    // in the echo.
    if (! behaviour.meters || echo.getMeteredSamples() < (int) (echo.getSampleRate() * meterPeriodSeconds))
        return;

    const auto meters = echo.takeMeters();
    int indicators = 0, slotMeters = 0;
    for (const auto& [id, peaks] : meters.unitPeaks)
    {
        const auto* unit = fixture.findUnit (id);
        if (unit == nullptr)
            continue;
        // Indicator 0: output level; 1: the unit's gain change; further ones: input level (dB).
        for (int index = 0; index < unit->numIndicators; ++index)
        {
            // With an input peak of 0.5 and an output peak of 0.25, indicator 0 shows about -12
            // dB, indicator 1 about -6 dB and the further ones about -6 dB.
            const double value = index == 0 ? levelDb (peaks[1])
                                 : index == 1 ? levelDb (peaks[1]) - levelDb (peaks[0])
                                              : levelDb (peaks[0]);
            replies.push_back ({ ServerMessages::indicator (id, index, value), 0, true, std::nullopt });
            ++indicators;
        }
    }
    for (const auto& [slot, peaks] : meters.slotPeaks)
    {
        if (slot >= rackSlots)
            continue;
        // With a single output the right side repeats the left.
        const float right = numOutputs > 1 ? peaks[1] : peaks[0];
        replies.push_back (
            { ServerMessages::slotMeter (slot, peaks[0], right, peaks[0] >= 1.0f, right >= 1.0f), 0, true, std::nullopt });
        ++slotMeters;
    }
    // The meter replies are marked quiet, so these two counts are what the record shows of them.
    line.add ("indicators", indicators).add ("slot_meters", slotMeters);
}

void ClientConnection::queueQueueReport (bool force)
{
    const auto fills = echo.getQueueMs();
    {
        std::lock_guard<std::mutex> guard (stateLock);
        // Stored before the early returns below, so reportUnderflow() has the latest fills even
        // when periodic reports are off or not yet due.
        lastQueueMs = fills;
    }
    if (behaviour.queueReportMs <= 0)
        return;
    const auto now = std::chrono::steady_clock::now();
    // The first report of a connection goes out with its first audio; later ones at most once a
    // period.
    if (! force && lastQueueReport.has_value() && now - *lastQueueReport < std::chrono::milliseconds (behaviour.queueReportMs))
        return;
    // A forced report also restarts the period. With 500 ms, a report at 0 holds back a call at
    // 300; one at 510 goes out, and the next is due from 1010.
    lastQueueReport = now;

    JsonLine details;
    details.addDoubles ("fill_ms", fills);
    replies.push_back ({ ServerMessages::queueSize (fills, false), 0, false, details });
}

//==============================================================================
void ClientConnection::statusLoop()
{
    // The lock is held for the whole loop except around the registry call and sendStatus(). The
    // latter locks the same non-recursive mutex and would deadlock otherwise.
    std::unique_lock<std::mutex> guard (stateLock);
    auto lastSent = std::chrono::steady_clock::now();
    uint64_t seenGeneration = 0;
    while (! statusStopping)
    {
        // There is no predicate, since everything is checked again after each wake. The 50 ms
        // limit also lets the loop notice a new registry generation that nobody signalled.
        statusWake.wait_for (guard, std::chrono::milliseconds (50));
        if (statusStopping)
            break;
        // A wish raised before the grant stays set and is served after it. With a period of zero
        // or less this thread sends nothing; requestStatus() still does.
        if (! granted || behaviour.statusPeriodMs <= 0)
            continue;

        guard.unlock();
        const auto generation = racks.getGeneration();
        guard.lock();
        const auto now = std::chrono::steady_clock::now();
        const bool due = statusWanted || generation != seenGeneration
                         || now - lastSent >= std::chrono::milliseconds (behaviour.statusPeriodMs);
        if (! due)
            continue;
        // Cleared before the send, so a wish raised while sendStatus() runs without the lock leads
        // to another reply. The generation was read before the send for the same reason.
        statusWanted = false;
        seenGeneration = generation;
        lastSent = now;
        guard.unlock();
        sendStatus();
        guard.lock();
    }
}

// Runs on the status thread and on callers of requestStatus(). Rack and balance are copied under
// stateLock, and the message is built and sent after its release.
void ClientConnection::sendStatus()
{
    std::set<int> inRack;
    double balance = 0.0, costPerHour = 0.0;
    {
        std::lock_guard<std::mutex> guard (stateLock);
        inRack = rackIds;
        for (int id : inRack)
            if (const auto* unit = fixture.findUnit (id))
                costPerHour += fixture.getState (*unit).costPerHour();
        const auto now = std::chrono::steady_clock::now();
        // The time since the last charge is billed at the present rack's hourly cost: 60 credits
        // per hour over 30 seconds takes 0.5.
        if (behaviour.isCharging())
            credits -= costPerHour * std::chrono::duration<double> (now - lastCharge).count() / 3600.0;
        // Moved on even while charging is off, so that time isn't billed once charging is switched
        // on.
        lastCharge = now;
        balance = credits;
    }

    Msg m;
    m.set_msg_type (Msg::STATUS_RSP);
    auto& rsp = *m.mutable_status_rsp();
    for (const auto& unit : fixture.getUnits())
    {
        auto* status = rsp.add_status();
        fixture.fillStatus (unit, epochMs, *status);
        // The client's own rack comes first: a unit it holds is reported as in its rack even if
        // another client has it too.
        if (inRack.count (unit.equipId) > 0)
            status->set_in_use (ClientAudio::equip_status::USE_IN_RACK);
        else if (fixture.getState (unit).usedElsewhere || racks.isUsedByOther (number, unit.equipId))
            status->set_in_use (ClientAudio::equip_status::USE_ELSEWHERE);
    }
    rsp.set_credits ((float) balance);
    rsp.set_cost_per_hour ((float) costPerHour);

    JsonLine details;
    details.add ("credits", (double) rsp.credits()).add ("cost_per_hour", (double) rsp.cost_per_hour());
    details.addInts ("in_rack", std::vector<int> (inRack.begin(), inRack.end()));
    sendDescribed (m, details);
}

//==============================================================================
void ClientConnection::requestStatus()
{
    {
        // The lock ends with this block because sendStatus() takes it again.
        std::lock_guard<std::mutex> guard (stateLock);
        if (! granted)
            return;
    }
    sendStatus();
}

void ClientConnection::setCredits (double newCredits)
{
    {
        std::lock_guard<std::mutex> guard (stateLock);
        credits = newCredits;
        // The new balance starts from now; time before the change isn't taken from it.
        lastCharge = std::chrono::steady_clock::now();
        statusWanted = true;
    }
    statusWake.notify_all();
}

void ClientConnection::setRackFromServer (const std::vector<std::pair<int, int>>& rows)
{
    Msg m;
    m.set_msg_type (Msg::CONFIGURE);
    auto& c = *m.mutable_configure();
    std::string json = "[";
    for (const auto& [left, right] : rows)
    {
        auto* r = c.add_rows();
        r->set_left_id (left);
        r->set_right_id (right);
        // The text is longer than the opening bracket once a row is in, which decides the comma.
        // Rows 11:11 and 13:200 become [[11,11],[13,200]].
        json += (json.size() > 1 ? ",[" : "[") + std::to_string (left) + "," + std::to_string (right) + "]";
    }
    JsonLine details;
    details.addRaw ("rows", json + "]");
    sendDescribed (m, details);

    noteRack (rows);
    std::lock_guard<std::mutex> guard (stateLock);
    // Only left here for the echo, whose state belongs to the reader thread. A second call before
    // it is picked up replaces the first.
    pendingRack = rows;
}

void ClientConnection::sendIndicator (int equipId, int index, double value, const std::string& display)
{
    const auto m = ServerMessages::indicator (equipId, index, value, display);

    JsonLine details;
    details.add ("equip_id", equipId).add ("ind_id", index).add ("value", value);
    if (! display.empty())
        details.add ("display", display);
    sendDescribed (m, details);
}

void ClientConnection::sendSlotMeter (int slot, float left, float right)
{
    const auto m = ServerMessages::slotMeter (slot, left, right, left >= 1.0f, right >= 1.0f);

    JsonLine details;
    details.add ("slot", slot).add ("left", (double) left).add ("right", (double) right);
    sendDescribed (m, details);
}

void ClientConnection::reportUnderflow()
{
    std::vector<double> fills;
    {
        std::lock_guard<std::mutex> guard (stateLock);
        // Before any audio there are no fills, so the report carries a single queue at 0 ms.
        fills = lastQueueMs.empty() ? std::vector<double> { 0.0 } : lastQueueMs;
    }
    JsonLine details;
    details.addDoubles ("fill_ms", fills).add ("underflow", true);
    sendDescribed (ServerMessages::queueSize (fills, true), details);
}
} // namespace audioserver
