// The streaming timer's work and the queue correction at a playback stop.
#include "session/Session.h"

#include "params/StateKeys.h"
#include "session/Equip.h"
#include "protocol/Sender.h"
#include "session/SessionTexts.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr int minimumWaiting = 1024; // smaller remainders wait for the next tick
constexpr double recentBlockMs = 10.0; // a block begun longer ago than this (and two block lengths) is not the host playing now

bool playsToTheServer (Offline::State state) noexcept
{
    return state != Offline::CAPTURING && state != Offline::WAIT_FOR_CAPTURE_COMPLETE
           && state != Offline::LOADING && state != Offline::RECEIVING;
}
} // namespace

void Session::streamTick()
{
    // The tick's messages are queued together at its end, the queue sizes first: the thread
    // "Sender" wakes once for them and writes them with one write.
    auto& messages = tickStore.messages;
    messages.clear();

    // 1. The return queues, reported to the server
    if (connectionState == connected)
    {
        auto& fill = tickStore.fill; // kept between ticks, like the envelopes
        fill.clear();
        {
            const juce::ScopedLock sl (serverToClient.lock);
            const auto now = (int64_t) juce::Time::getMillisecondCounter();
            for (size_t c = 0; c < serverToClient.chans.size(); ++c)
            {
                auto& chan = *serverToClient.chans[c];
                fill.push_back (chan.fillMs());
                // Audio cut as it arrived, told once the fault is over.
                if (const auto dropped = chan.arrivals.takeFinishedRun (now); dropped > 0)
                    log (SessionText::returnBeyondInputDropped + juce::String ((int) c) + ", samples: "
                         + juce::String ((juce::int64) dropped));
            }
        }
        auto message = tickStore.queueSizes.take();
        Messages::refillQueueSize (*message, fill);
        messages.push_back (std::move (message));
    }

    // 2. Queue statistics while the host plays the stream. A tick with no audio block since
    // the one before is skipped: while the host stalls, the return rings take in everything
    // still on its way and give nothing out, so their fill would read as a surplus, and the
    // correction at the pause that follows would drop it from the rings for good.
    // Both readings count the samples the host delivered, not the time since: the return ring's
    // fill is the one the last block left, and a tick that comes well after that block (the host
    // has just stopped) is skipped too, as the server's queue reported meanwhile runs down with
    // no input behind it.
    const bool blocksFlowing = blockSinceTick.exchange (false, std::memory_order_acquire);
    const double blockMs = 1000.0 * blockSize.load() / std::max (1.0, sampleRate.load());
    const bool blockRecent = juce::Time::getMillisecondCounterHiRes() - lastBlockStartMs.load()
                             < std::max (2.0 * blockMs, recentBlockMs);
    if (blocksFlowing && blockRecent && hostPlaying && playoutState == 2 && playsToTheServer (offline.getState()))
    {
        lastReturnMs = (float) returnFillAtBlockMs.load (std::memory_order_relaxed);
        lastServerMs = (float) clientToServer.serverQueueMs.load();
        ++queueTickCount;
    }

    // 3. What waits towards the server, converted, encoded and queued
    const juce::ScopedLock encode (encodeLock);
    if (connectionState == connected)
    {
        const juce::ScopedLock sl (clientToServer.lock);
        for (size_t i = 0; i < clientToServer.chans.size(); ++i)
        {
            auto& chan = *clientToServer.chans[i];
            const auto now = (int64_t) juce::Time::getMillisecondCounter();
            const auto waiting = (int) chan.ring.read_available();
            if (now - chan.lastRetrieveMs >= 100)
                log ("C->S, retrieve delayed, period: " + juce::String (now - chan.lastRetrieveMs) + ", size: "
                     + juce::String (waiting));

            if (waiting > minimumWaiting)
            {
                CodecPackets packets;
                chan.takeAndEncode (std::min (waiting, ClientToServerChan::inputPlaces), packets);
                for (const auto& packet : packets)
                {
                    auto message = tickStore.audio.take();
                    Messages::refillAudio (*message, (int) i, packet->data(), packet->size());
                    messages.push_back (std::move (message));
                }
            }
            chan.lastRetrieveMs = now;
        }
    }
    sendIfAllowed (messages);

    // 4. Playout has begun: the server starts its output
    if (playoutStartPending)
    {
        sendAudioCmd (ClientAudio::msg_audio_cmd::AUDIO_START);
        playoutStartPending = false;
    }
}

//==============================================================================
void Session::playbackStop()
{
    // The stop found by the pause handler: the return rings are changed through their
    // Session-side queue, under the list lock.
    // Muted, and the surplus of the return rings left alone, from before the correction on.
    muteRequested = true;
    const float delta = takeReturnCorrectionMs();
    if (! std::isnan (delta))
    {
        const juce::ScopedLock sl (serverToClient.lock);
        correctReturnRings (delta, &ServerToClientChan::appendZeros);
    }

    finishPlaybackStop (delta);
}

float Session::takeReturnCorrectionMs() noexcept
{
    float delta = std::numeric_limits<float>::quiet_NaN();
    if (queueTickCount >= ticksForCorrection)
        delta = std::clamp (lastServerMs.load() - lastReturnMs.load(), -600.0f, 600.0f);
    lastReturnMs = 0.0f;
    lastServerMs = 0.0f;
    queueTickCount = 0;
    return delta;
}

void Session::correctReturnRings (float deltaMs, void (ServerToClientChan::*addZeros) (int))
{
    if (std::isnan (deltaMs))
        return;
    const int k = (int) ((sampleRate.load() * deltaMs / 1000.0) * 0.5);
    for (auto& chan : serverToClient.chans)
    {
        if (k >= 0)
            ((*chan).*addZeros) (k);
        else
        {
            chan->discard += -k;
            // The server is asked to send as many more than its input carries (sendCorrection:
            // half the delta), at its rate.
            chan->arrivals.allow ((int64_t) std::ceil (-0.5 * (double) deltaMs * chan->transmitRate / 1000.0));
        }
        chan->levelShift += std::max (k, 0);
    }
}

void Session::finishPlaybackStop (float delta)
{
    log ("playback stop");
    resetIdleTimers();
    startTimer (muteTimer, (int) (2.0 * delayMs.load()));
    muteRequested = false;

    if (! std::isnan (delta))
        sendCorrection (delta);

    const auto state = offline.getState();
    const bool capturing = state == Offline::CAPTURING || state == Offline::WAIT_FOR_CAPTURE_COMPLETE
                           || state == Offline::LOADING;
    log ("offline capturing state: " + juce::String (capturing ? 1 : 0));
    if (capturing)
        offline.processEvent (Offline::PLAYBACK_STOP);
}

void Session::sendCorrection (float delta)
{
    if (std::abs (delta) > 40.0f)
        connDelayMs = (int) ((float) connDelayMs.load() + 0.5f * delta);
    log ("delta, ms: " + juce::String (delta) + ", samples: " + juce::String (sampleRate.load() * delta / 1000.0));

    int numChans = 0;
    {
        const juce::ScopedLock sl (clientToServer.lock);
        numChans = (int) clientToServer.chans.size();
    }
    for (int i = 0; i < numChans && connectionState == connected; ++i)
    {
        const double deltaMs = -0.5 * delta;
        log ("sending modify queue size, chan: " + juce::String (i) + ", deltaMs: " + juce::String (deltaMs));
        returnDebtEpoch.fetch_add (1);
        sendIfAllowed (Messages::makeModifyQueueSize (i, deltaMs));
    }
}

//==============================================================================
// The idle timers: the fixed one releases the rack positions whose unit costs nothing per
// hour, the user's one (while "enableIdleTimeout" is on) those whose unit costs credits and is
// not reserved.
void Session::releaseIdleUnits (int timerId)
{
    const bool userTimer = timerId == userIdleTimer;
    if (userTimer && ! userSettings.isIdleTimeoutEnabled())
    {
        stopTimer (timerId);
        return;
    }

    if (treeState != nullptr && treeState->state.isValid())
    {
        const juce::ScopedLock rackGuard (rackLock);
        auto rack = treeState->state.getOrCreateChildWithName (StateKeys::rack, nullptr);
        const auto units = getEquipList(); // a copy: the look-ups add nothing to the map

        for (int i = 0; i < rack.getNumChildren();)
        {
            const auto found = units.find ((int) rack.getChild (i).getProperty (StateKeys::left));
            bool release = false;
            if (found != units.end() && found->second != nullptr)
            {
                const auto status = found->second->getStatus();
                const double costPerHour = status.minPerCredit == 0.0f ? 0.0 : 60.0 / status.minPerCredit;
                release = userTimer ? (costPerHour > 0.0 && status.state != Equip::stateReserved) : costPerHour == 0.0;
            }
            if (release)
                rack.removeChild (i, nullptr); // the next position moves into place i
            else
                ++i;
        }
    }

    sendActionMessage (SessionText::receivedConfig);
    try
    {
        sendConfig();
    }
    catch (const std::exception& e)
    {
        log ("exception: " + juce::String (e.what()));
    }
    stopTimer (timerId);
}
