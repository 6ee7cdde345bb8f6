// The Session's audio path: reset of the channels and delay lines, and the audio block.
#include "session/Session.h"

#include "session/Equip.h"
#include "protocol/Sender.h"
#include "session/SessionTexts.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
enum PlayoutState
{
    prebuffer = 0,
    waiting = 1,
    play = 2,
};

bool capturesOrReceives (Offline::State state) noexcept
{
    return state == Offline::CAPTURING || state == Offline::WAIT_FOR_CAPTURE_COMPLETE
           || state == Offline::LOADING || state == Offline::RECEIVING;
}

juce::String formatText (CodecType type, CodecBitDepth depth, CodecBitRate rate)
{
    return "type: " + juce::String ((int) type) + ", depth: " + juce::String ((int) depth) + ", rate: "
           + juce::String ((int) rate);
}
} // namespace

//==============================================================================
void Session::setHostSettings (double newSampleRate, int newBlockSize, int newNumInputs, int newNumOutputs) noexcept
{
    sampleRate = newSampleRate;
    blockSize = newBlockSize;
    setChannelCounts (newNumInputs, newNumOutputs);
}

void Session::setChannelCounts (int newNumInputs, int newNumOutputs) noexcept
{
    numInputs = std::max (0, newNumInputs);
    numOutputs = std::max (0, newNumOutputs);
}

void Session::reset (bool clearQueuedAudio)
{
    if (clearQueuedAudio)
        if (auto s = getSender())
            s->clearAudio();

    const int ins = numInputs.load();
    const int outs = numOutputs.load();
    const double rate = sampleRate.load();
    if (ins == 0 || rate <= 0.0)
        return;

    int target = 0;
    {
        const juce::ScopedLock decode (decodeLock);
        const juce::ScopedLock encode (encodeLock);
        const AudioPathLock::RebuildScope audio (audioLock);

        samplesToBuffer = (int) (delayMs.load() * rate / 1000.0);
        playoutCount = 0;
        playoutTarget = samplesToBuffer.load();
        target = playoutTarget;
        playoutState = prebuffer;
        lastReturnMs = 0.0f;
        lastServerMs = 0.0f;
        queueTickCount = 0;
        paused = false;
        codecConfirmed = false;
        playoutStartPending = false;

        sendAudioCmd (ClientAudio::msg_audio_cmd::AUDIO_RESET);

        if (connectionState == connected)
        {
            sendIfAllowed (Messages::makeClientInfo (rate, blockSize.load()));

            const auto format = loadFormat();
            log ("sending set codec, " + formatText (format.type, format.depth, format.bitRate));
            sendIfAllowed (Messages::makeSetCodec ((int) format.type, (int) format.depth, (int) format.bitRate,
                                                   format.sampleRate));
        }

        // Stopped (the next block starts it again), but for a take being captured, whose host
        // may stop calling at any time.
        if (offline.getState() == Offline::CAPTURING)
            restartPauseDetector();
        else
            pauseDetector.stop();
        stopTimer (muteTimer);
        startTimer (resetSettleTimer, 1000);

        if (latencyReportDeferred)
            latencyPending = true;
        else
            reportLatency (samplesToBuffer.load());

        const double transmitRate = serverSampleRate.load();
        const auto type = codecType.load();
        const auto depth = codecBitDepth.load();
        const auto bitRate = codecBitRate.load();
        {
            const juce::ScopedLock sl (clientToServer.lock);
            while (! clientToServer.chans.empty())
                clientToServer.chans.pop_back();
            for (int i = 0; i < ins; ++i)
                clientToServer.chans.push_back (std::make_shared<ClientToServerChan> (rate, transmitRate, type, depth, bitRate));
        }
        {
            const juce::ScopedLock sl (serverToClient.lock);
            while (! serverToClient.chans.empty())
                serverToClient.chans.pop_back();
            for (int i = 0; i < outs; ++i)
                serverToClient.chans.push_back (std::make_shared<ServerToClientChan> (rate, transmitRate, type, depth, bitRate));
        }

        bypass = std::make_unique<Bypass> (ins, samplesToBuffer.load(), blockSize.load());

        {
            // Every slot has its meter record from here on, so the audio thread never makes one.
            const juce::SpinLock::ScopedLockType sl (indicatorLock);
            for (int slot = 0; slot < ServerToClientChan::numSlots; ++slot)
                audioIndicators[slot];
        }
    }

    // The offline engine re-prepares its capture channels (large queues) and joins a worker that
    // may be writing to the socket: outside the audio locks, so that the host hears the live
    // path meanwhile. Its channels are switched whole, never seen half made.
    offline.reset (ins, outs, rate);
    sendActionMessage (SessionText::sessionReset);

    log ("reset, samplesToBuffer: " + juce::String (target) + ", sampleRate: " + juce::String (rate));
    log ("reset, " + formatText (codecType.load(), codecBitDepth.load(), codecBitRate.load()));
}

void Session::reportLatency (int samples)
{
    latencyReport.samples = samples;
    if (juce::MessageManager::existsAndIsCurrentThread())
    {
        latencyReport.cancelPendingUpdate();
        latencyReport.handleAsyncUpdate();
    }
    else
    {
        latencyReport.triggerAsyncUpdate();
    }
}

//==============================================================================
// The audio block. Everything slow that it finds (log lines, messages, timers, broadcasts) is
// handed to the thread "Session" through a fixed-size queue.

bool Session::raiseAudioEvent (const AudioEvent& event) noexcept
{
    // Only events that come at most once per transport change, reset, pause or take travel
    // here, and capture events folded to one in the queue at a time; what may come every block
    // (underflow, a full ring) is counted beside the queue. The last places are kept for the
    // transport's start and stop, which must never be lost.
    const bool transport = event.kind == AudioEvent::transportStart || event.kind == AudioEvent::transportStop;
    const bool queued = (transport || audioEvents.write_available() > reservedForTransport) && audioEvents.push (event);
    audioEventWake.start (1);
    return queued;
}

void Session::raiseUnderflow() noexcept
{
    underflowsRaised.fetch_add (1, std::memory_order_relaxed);
    audioEventWake.start (1);
}

void Session::raiseRingFull() noexcept
{
    ringFullRaised.store (true, std::memory_order_relaxed);
    audioEventWake.start (1);
}

void Session::processBlock (juce::AudioBuffer<float>& buffer, bool bypassed) noexcept
{
    const int numSamples = buffer.getNumSamples();
    const int numChannels = buffer.getNumChannels();
    lastBlockStartMs.store (juce::Time::getMillisecondCounterHiRes(), std::memory_order_relaxed);

    const AudioPathLock::AudioScope sl (audioLock);
    if (! sl.isLocked() || bypass == nullptr)
    {
        // A reset is rebuilding the audio path (or none was built yet). The transport is followed
        // all the same and the capture channels belong to the offline engine, so a take starts
        // and ends at the very blocks where the host started and stopped, without a gap. The
        // host is delivering blocks, so it has not paused: the detector is restarted too.
        blocksSkipped.fetch_add (1, std::memory_order_relaxed);
        followTransport (false);
        captureInput (buffer);
        buffer.clear();
        restartPauseDetector();
        return;
    }

    // 2. Transport
    followTransport (true);

    // 3. Live
    const auto offlineState = offline.getState();
    const bool live = connectionState == connected && ! capturesOrReceives (offlineState);

    // 4. A latency report left to the audio block
    // (Read first: an exchange is a full barrier, and almost every block finds nothing.)
    if (latencyPending.load (std::memory_order_relaxed) && latencyPending.exchange (false))
        raiseAudioEvent ({ AudioEvent::latency, samplesToBuffer.load() });

    const int ins = std::min ((int) clientToServer.chans.size(), numChannels);
    const int outs = std::min ((int) serverToClient.chans.size(), numChannels);

    // 5. Every input into its delay line
    for (int i = 0; i < std::min ((int) bypass->chans.size(), numChannels); ++i)
        bypass->chans[(size_t) i]->ring.push (buffer.getReadPointer (i), (size_t) numSamples);

    // 6. Input towards the server, or looped back
    if (live && playoutState != prebuffer)
    {
        bool anyFull = false;
        for (int i = 0; i < ins; ++i)
        {
            auto& chan = *clientToServer.chans[(size_t) i];
            anyFull = anyFull || chan.ring.write_available() == 0;
            chan.pushInput (buffer.getReadPointer (i), (size_t) numSamples);
        }
        if (anyFull && numSamples > 0)
            raiseRingFull();
    }
    else if (ins > 0)
    {
        for (int c = 0; c < (int) serverToClient.chans.size(); ++c)
            serverToClient.chans[(size_t) c]->appendLoopback (buffer.getReadPointer (std::min (c, ins - 1)), numSamples);
    }

    // 7. Playout state
    playoutCount += numSamples;
    bool playStartedFromPrebuffer = false;
    if (playoutState == prebuffer)
    {
        const double rate = sampleRate.load();
        const int t = (int) (rate * connDelayMs.load() / 1000.0 + (double) (playoutTarget / 2)
                             + rate * delayMs.load() * 0.05 / 1000.0);
        if (live && playoutCount > t)
            playoutState = waiting;
        else if (playoutCount > playoutTarget)
        {
            playoutState = play;
            playStartedFromPrebuffer = true;
        }
    }
    else if (playoutState == waiting && playoutCount > playoutTarget)
    {
        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::clear (buffer.getWritePointer (c), numSamples);
        playoutStartPending = true;
        playoutState = play;
    }

    // 8. Offline capture
    captureInput (buffer);

    // 9. Output from the return rings
    int missing = 0;
    playOut (buffer, numSamples, playStartedFromPrebuffer, missing);
    juce::ignoreUnused (outs);
    // Judged only while the server's stream plays: before that, a server that holds its output
    // until the playout starts has all of it in hand. After a playback stop the return rings
    // are off their balance on purpose until the server has changed its queue by the other half
    // of the correction: no surplus is judged then either.
    const bool muted = muteRequested || isTimerArmed (muteTimer);
    if (live && playoutState == play && ! muted)
        dropReturnSurplus (numSamples);

    // 10. Bypass output
    const int lines = std::min ((int) bypass->chans.size(), numChannels);
    if (bypassed)
    {
        for (int i = 0; i < lines; ++i)
        {
            auto& line = *bypass->chans[(size_t) i];
            line.ring.pop (buffer.getWritePointer (i), (size_t) numSamples); // an empty line leaves the rest
            const auto held = line.ring.read_available();
            if (held > (size_t) line.target)
                line.ring.skip (held - (size_t) line.target);
        }
        for (int c = lines; lines > 0 && c < numChannels; ++c)
            buffer.copyFrom (c, 0, buffer, lines - 1, 0, numSamples);
    }
    else
    {
        for (auto& line : bypass->chans)
            line->ring.skip ((size_t) numSamples);
    }

    // 11. Resume after a pause
    if (paused.load (std::memory_order_relaxed) && paused.exchange (false))
        raiseAudioEvent ({ AudioEvent::resume });

    // 12. The pause detector
    restartPauseDetector();
    returnFillAtBlockMs.store (serverToClient.chans.empty() ? 0.0 : serverToClient.chans.front()->fillMs(),
                               std::memory_order_relaxed);
    blockSinceTick.store (true, std::memory_order_release);

    // 13. Underflow
    followUnderflow (missing, missing > 0 && ! isTimerArmed (resetSettleTimer) && offlineState != Offline::RECEIVING,
                     numSamples);

    // 14. Muted after a playback stop
    if (muted)
        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::clear (buffer.getWritePointer (c), numSamples);
}

void Session::captureInput (const juce::AudioBuffer<float>& buffer) noexcept
{
    const bool capturing = offline.getState() == Offline::CAPTURING;

    // The back-off at the head of the take is dropped first.
    const int numSamples = buffer.getNumSamples();
    const auto dropped = capturing ? (int) std::clamp<int64_t> (captureBackoff, 0, numSamples) : 0;
    captureBackoff -= dropped;
    const int ins = std::min (numInputs.load(), buffer.getNumChannels());
    auto& tally = captureTally;
    if (dropped > 0 && ins > 0)
    {
        const float* in = buffer.getReadPointer (0);
        const auto next = dropped + 1;
        tally.kept += numSamples - dropped;
        tally.dropped += dropped;
        tally.backoffLeft = (double) captureBackoff;
        tally.first = numSamples > 0 ? (double) in[0] : std::numeric_limits<double>::quiet_NaN();
        tally.next = next < numSamples ? (double) in[next] : std::numeric_limits<double>::quiet_NaN();
        tally.any = true;
    }
    // One capture report in the queue at a time: the blocks that come meanwhile, and those
    // after the take, tell theirs once it has been read.
    if (tally.any && ! captureEventQueued.exchange (true))
    {
        if (raiseAudioEvent ({ AudioEvent::capture, tally.kept, tally.backoffLeft, (double) tally.dropped, tally.first, tally.next }))
            tally = {};
        else
            captureEventQueued = false; // kept for a later block
    }
    if (capturing)
        offline.capture (buffer.getArrayOfReadPointers(), ins, dropped, numSamples);
}

void Session::followTransport (bool audioPathHeld) noexcept
{
    auto* playHead = processor != nullptr ? processor->getPlayHead() : nullptr;
    if (playHead == nullptr)
        return;

    const auto position = playHead->getPosition();
    int64_t samples = 0;
    if (position.hasValue())
    {
        samples = position->getTimeInSamples().orFallback (0);
        const bool playing = position->getIsPlaying();
        hostPlaying = playing;

        if (playing && ! hostWasPlaying)
        {
            // An armed engine starts capturing with this very block; the rest of the start
            // (commands, the capture thread) follows on the thread "Session".
            const bool armed = offline.beginCapture();
            captureTally = {};
            double backoff = -1.0;
            if (armed)
            {
                const int64_t back = lastPlayheadSamples - samples;
                const auto ms = (float) ((double) back * 1000.0 / sampleRate.load());
                if (ms > 0.0f && ms < 400.0f && processor->wrapperType != juce::AudioProcessor::wrapperType_AudioUnit)
                {
                    captureBackoff = back;
                    backoff = (double) back;
                }
            }
            raiseAudioEvent ({ AudioEvent::transportStart, samples, backoff, armed ? 1.0 : 0.0 });
        }
        else if (! playing && hostWasPlaying)
        {
            // A take ends before this block's input is captured; the rest of the stop (log,
            // timers, the engine's event) follows on the thread "Session".
            offline.endCapture();
            if (audioPathHeld)
            {
                const float delta = correctReturnRingsOnAudioThread();
                raiseAudioEvent ({ AudioEvent::transportStop, 0, (double) delta });
            }
            else
            {
                // The return rings are being rebuilt under the audio lock: their correction is
                // left to the thread "Session", which changes them through their own queue
                // (playbackStop). Muted from here on, as after a correction made here.
                muteRequested = true;
                raiseAudioEvent ({ AudioEvent::transportStop, 0, std::numeric_limits<double>::quiet_NaN(), 1.0 });
            }
        }
        hostWasPlaying = playing;
    }
    lastPlayheadSamples = samples;
}

float Session::correctReturnRingsOnAudioThread() noexcept
{
    // The Session thread starts the mute timer; until then the audio thread mutes on its own.
    muteRequested = true;

    const float delta = takeReturnCorrectionMs();
    correctReturnRings (delta, &ServerToClientChan::pushZeros);
    return delta;
}

void Session::followUnderflow (int missing, bool counted, int numSamples) noexcept
{
    auto& episode = underflowEpisode;
    if (counted)
    {
        if (! episode.running)
        {
            episode = { true, 0, 0, 0 };
            raiseUnderflow();
        }
        episode.missing += missing;
        episode.length += episode.sinceShort + numSamples;
        episode.sinceShort = 0;
        return;
    }
    if (! episode.running)
        return;
    episode.sinceShort += numSamples;
    if ((double) episode.sinceShort >= sampleRate.load())
    {
        episode.running = false;
        raiseAudioEvent ({ AudioEvent::underflowOver, episode.missing, (double) episode.length });
    }
}

void Session::playOut (juce::AudioBuffer<float>& buffer, int numSamples, bool playStartedFromPrebuffer,
                       int& missing) noexcept
{
    const int numChannels = buffer.getNumChannels();
    if (playoutState != play)
    {
        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::clear (buffer.getWritePointer (c), numSamples);
        return;
    }

    const int n = std::min (playoutCount - playoutTarget, numSamples);
    if (n <= 0)
        return;

    if (playStartedFromPrebuffer)
        for (int c = 0; c < numChannels; ++c)
            juce::FloatVectorOperations::clear (buffer.getWritePointer (c), numSamples - n);

    for (int c = 0; c < std::min ((int) serverToClient.chans.size(), numChannels); ++c)
    {
        auto& chan = *serverToClient.chans[(size_t) c];
        if (chan.silenceRequested.load (std::memory_order_acquire))
            chan.silenceAsked();
        float* out = buffer.getWritePointer (c);
        const int start = numSamples - n;
        const int pos = start + chan.playInto (out + start, n, [this] (const double* record) { applyRecord (record); });

        if (pos < numSamples)
        {
            juce::FloatVectorOperations::clear (out + pos, numSamples - pos);
            chan.discard += numSamples - pos;
            missing = std::max (missing, numSamples - pos);
        }
    }

    playoutCount -= n;
}

void Session::dropReturnSurplus (int numSamples) noexcept
{
    // A server can only answer input that has left as packets, so with the playout run to this
    // block's end a return ring holds at most samplesToBuffer less its input channel's unsent
    // samples, and less what is on its way back. Audio above that answers no input (a flood, an
    // oversized or corrupt packet) and would delay the channel for good: each channel's watch
    // learns how much is usually on its way and says how much to drop. What goes is the newest
    // audio, which came in beyond the expected stream; the audio already waiting in order plays.
    // Each channel is judged on its own, so the channels end up aligned again.
    const int target = samplesToBuffer.load();
    const double rate = sampleRate.load();
    const auto margin = (int64_t) (rate * returnSurplusMarginMs / 1000.0);
    const int ins = (int) clientToServer.chans.size();
    for (int c = 0; c < (int) serverToClient.chans.size() && ins > 0; ++c)
    {
        auto& chan = *serverToClient.chans[(size_t) c];
        if (chan.levelShift.load (std::memory_order_relaxed) != 0)
            chan.surplusWatch.allowCorrection (chan.levelShift.exchange (0));
        // The samples still to be dropped as they arrive (an underflow's, a stop's correction) are
        // audio the ring owes: after the host stops and then delivers the missed blocks at once,
        // the ring plays dry while the input piles up unsent, and without the debt that input
        // would read as a return stream far ahead. Read first: an arrival takes from the debt
        // before it adds to the ring, so the balance is never overstated.
        const int64_t owed = chan.discard.load (std::memory_order_acquire);
        const int64_t held = chan.heldAudio(); // before the unsent: whatever it holds answers input counted below
        const int64_t unsent = clientToServer.chans[(size_t) std::min (c, ins - 1)]->unsentCount();
        bool episodeStarted = false;
        if (chan.droppedOnArrival.load (std::memory_order_relaxed) && chan.droppedOnArrival.exchange (false))
            chan.surplusWatch.noteDroppedElsewhere();
        const int64_t surplus = chan.surplusWatch.judge (held - owed + unsent - target, numSamples, margin, rate, episodeStarted);
        chan.inSurplusEpisode.store (chan.surplusWatch.isInEpisode(), std::memory_order_relaxed);
        if (surplus <= 0)
            continue;
        const auto count = (int) std::min<int64_t> (surplus, std::numeric_limits<int>::max());
        const int dropped = chan.dropNewestAudio (count, [this] (const double* record) { applyRecord (record); });
        if (episodeStarted)
            raiseAudioEvent ({ AudioEvent::returnSurplus, c, (double) dropped });
    }
}

void Session::applyRecord (const double* record) noexcept
{
    if (record[0] >= ServerToClientChan::slotRecord)
    {
        const int slot = (int) record[0] - (int) ServerToClientChan::slotRecord;
        if (slot < 0 || slot >= ServerToClientChan::numSlots)
            return;
        const juce::SpinLock::ScopedTryLockType sl (indicatorLock);
        if (! sl.isLocked())
            return; // the meter shows the next record
        const auto it = audioIndicators.find (slot);
        if (it == audioIndicators.end())
            return;
        it->second.left = (float) record[1];
        it->second.right = (float) record[2];
        it->second.leftClip = record[3] != 0.0;
        it->second.rightClip = record[4] != 0.0;
        return;
    }

    const int id = (int) record[0] - (int) ServerToClientChan::unitRecord;
    if (id < 0 || id >= ServerToClientChan::numUnitIds || ! std::isfinite (record[1]))
        return;
    const juce::ScopedTryLock sl (mapsLock);
    if (! sl.isLocked())
        return;
    const auto it = equipMap.find (id);
    if (it != equipMap.end() && it->second != nullptr && record[1] >= 0.0 && record[1] < (double) it->second->getNumIndicators())
        it->second->setIndicator ((int) record[1], record[2]);
}

//==============================================================================
// [Session] what the audio thread handed over

void Session::handleAudioEvents()
{
    AudioEvent e;
    while (audioEvents.pop (e))
    {
        switch (e.kind)
        {
            case AudioEvent::transportStart:
                log ("playback start");
                stopTimer (idleTimer);
                stopTimer (userIdleTimer);
                if (e.c != 0.0)
                {
                    // Queued ahead of the engine's upload command.
                    sendAudioCmd (ClientAudio::msg_audio_cmd::AUDIO_STOP);
                    offline.captureStarted();
                }
                if (e.b >= 0.0)
                    log ("offline, backoff: " + juce::String ((juce::int64) e.b));
                break;

            case AudioEvent::transportStop:
                if (e.c != 0.0)
                    playbackStop(); // seen while a reset held the return rings
                else
                    finishPlaybackStop ((float) e.b);
                break;

            case AudioEvent::resume:
                log ("resuming");
                sendAudioCmd (ClientAudio::msg_audio_cmd::AUDIO_RESUME);
                break;

            case AudioEvent::latency:
                reportLatency ((int) e.a);
                break;

            case AudioEvent::underflowOver:
                log (SessionText::clientUnderflowOver + juce::String (e.a) + ", over ms: "
                     + juce::String (e.b * 1000.0 / std::max (1.0, sampleRate.load()), 1));
                break;

            case AudioEvent::returnSurplus:
                log (SessionText::returnSurplusDropped + juce::String (e.a) + ", samples: " + juce::String ((juce::int64) e.b));
                break;

            case AudioEvent::capture:
                captureEventQueued = false;
                log ("offline, size: " + juce::String ((juce::int64) e.a) + ", trash: " + juce::String ((juce::int64) e.b)
                     + ", count: " + juce::String ((juce::int64) e.c));
                log ("offline, buffer[0]: " + (std::isnan (e.d) ? juce::String ("none") : juce::String (e.d))
                     + ", buffer[n+1]: " + (std::isnan (e.e) ? juce::String ("none") : juce::String (e.e)));
                break;
        }
    }

    // An underflow episode is told once when it starts (its end comes as an event).
    if (underflowsRaised.exchange (0, std::memory_order_relaxed) > 0)
    {
        log (SessionText::clientUnderflow);
        sendActionMessage (SessionText::clientUnderflow);
    }
    if (ringFullRaised.exchange (false, std::memory_order_relaxed))
        handleRingFull();
}
