// The Session's operations for the user interface, its timers, the pause detector, the
// rack-slot parameter changes and the offline engine's texts.
#include "session/Session.h"

#include "offline/OfflineTexts.h"
#include "params/PanelParams.h"
#include "protocol/Sender.h"
#include "session/SessionTexts.h"

#include <algorithm>
#include <cmath>

namespace
{
int64_t nowMs() { return juce::Time::currentTimeMillis(); }

bool readsAsTrue (const juce::var& value)
{
    // The framework's reading of a stored text as a truth value ("yes" counts).
    return (bool) value;
}
} // namespace

//==============================================================================
void Session::setCurrentServer (int index)
{
    log ("session, set server: " + juce::String (index));
    serverList.setCurrentServer (index); // an index outside the list is refused there
    sendActionMessage (SessionText::serverUpdated);
}

void Session::setDelay (UserSettings::DelaySize value)
{
    // The settings are shared by the process's instances: another instance may have stored this
    // choice already, while this Session still runs with its own delay.
    const int old = (int) userSettings.getSetting ("delaySize");
    if ((int) value == old && delayMs.load() == UserSettings::getDelayMs ((int) value))
        return;

    log ("set delay, old: " + juce::String (old) + ", new: " + juce::String ((int) value));
    if ((int) value != old)
        userSettings.setSetting ("delaySize", (int) value);

    delayMs = UserSettings::getDelayMs ((int) value);
    samplesToBuffer = (int) (delayMs.load() * sampleRate.load() / 1000.0);

    if (connectionState == connected)
        post ([this] { reset (true); });
}

void Session::setFormat (UserSettings::Format value)
{
    const int old = (int) userSettings.getSetting ("format");
    if ((int) value == old)
        return;

    log ("set codec, old: " + juce::String (old) + ", new: " + juce::String ((int) value));
    userSettings.setSetting ("format", (int) value);

    loadFormat();

    if (connectionState == connected)
        post ([this] { reset (true); });
}

void Session::updateSettings()
{
    const auto logToFile = userSettings.getSetting ("logToFile");
    const auto logFileName = userSettings.getSetting ("logFileName").toString();

    // With logging off, the file written so far is flushed and closed: no further line reaches it.
    logger.setLogFile (readsAsTrue (logToFile) ? logFileName : juce::String());

    sendActionMessage (SessionText::settingsUpdated);
}

std::map<int, std::shared_ptr<Equip>> Session::getEquipList() const
{
    const juce::ScopedLock sl (mapsLock);
    return equipMap;
}

std::map<int, std::shared_ptr<Chain>> Session::getChainList() const
{
    const juce::ScopedLock sl (mapsLock);
    return chainMap;
}

AudioInd Session::getAudioIndicators (int slot)
{
    if (! hostPlaying)
        return {};

    const juce::SpinLock::ScopedLockType sl (indicatorLock);
    return audioIndicators[slot];
}

//==============================================================================
void Session::resetIdleTimers()
{
    startTimer (idleTimer, idleTimeoutMs);
    idleDeadlineMs = nowMs() + idleTimeoutMs;

    if (! userSettings.isIdleTimeoutEnabled())
        return;

    const int periodMs = userSettings.getUserTimeoutMs();
    startTimer (userIdleTimer, periodMs);
    userIdleDeadlineMs = nowMs() + periodMs;
}

void Session::sendAudioCmd (ClientAudio::msg_audio_cmd::audio_cmd_e cmd)
{
    if (connectionState < connected)
        return;

    const double delay = delayMs.load();
    log ("sending audio cmd, cmd: " + juce::String ((int) cmd) + ", delayMs: " + juce::String (delay));
    returnDebtEpoch.fetch_add (1);
    sendIfAllowed (Messages::makeAudioCmd (cmd, delay));
}

//==============================================================================
// The pause detector: restarted at the end of every audio block, it fires only when no block
// has come for about three block lengths, and never sooner than pauseFloorMs: a block a couple of
// milliseconds late at a small block size is not a stop. While a take is captured it waits
// takeStallMs: a take ends with the host's transport, and only a host gone for longer than a
// hiccup ends it without one (as an error: the take is incomplete).

int Session::pauseAfterMs (double rate, int block) noexcept
{
    const int blocks = rate > 0.0 ? (int) (3.0 * block * 1000.0 / rate) : 0;
    return std::max (pauseFloorMs, blocks);
}

void Session::restartPauseDetector() noexcept
{
    // A start alone starts a running detector over: one deadline store per block.
    if (offline.getState() == Offline::CAPTURING)
        pauseDetector.start (takeStallMs);
    else if (codecConfirmed && ! isTimerArmed (resetSettleTimer))
        pauseDetector.start (pauseAfterMs (sampleRate.load(), blockSize.load()));
    else
        pauseDetector.stop();
}

void Session::handlePause()
{
    if (offline.getState() == Offline::CAPTURING)
    {
        // A detector armed before the take began can fire just after its first block: a host
        // that has played since is no host gone, and the take goes on.
        const double silentMs = juce::Time::getMillisecondCounterHiRes() - lastBlockStartMs.load();
        if (silentMs < (double) takeStallMs)
        {
            log ("audio pause passed over: a take is captured and the last block began "
                 + juce::String (silentMs, 1) + " ms ago");
            return;
        }
        offline.dropTakeHostGone (silentMs);
    }

    log ("audio pause");
    if (hostWasPlaying)
    {
        hostPlaying = false;
        hostWasPlaying = false;
        playbackStop();
    }
    paused = true;
    pauseDetector.stop();
    sendAudioCmd (ClientAudio::msg_audio_cmd::AUDIO_STOP);
}

//==============================================================================
// Rack-slot parameters: a burst of changes gives one audio-link message per slot, 100 ms after
// the first change.

void Session::parameterChanged (const juce::String& parameterID, float)
{
    const int slot = parameterID.getTrailingIntValue();
    if (slot < 0 || slot >= PanelParams::numSlots)
        return;

    changedSlots.fetch_or (1u << slot);
    startLinkTimer();
}

void Session::startLinkTimer() noexcept
{
    if (! linkTimerArmed.exchange (true))
        linkTimer.start (audioLinkDelayMs);
}

void Session::holdSettings (bool config) noexcept
{
    if (config)
        configHeld = true;
    settingsHeld = true;
    startLinkTimer();
}

void Session::sendAudioLinks()
{
    // A result holds the rack and the slots' settings back: they stay marked, and go at their
    // latest values once it has come, the rack first (the slots and the units' controls are the
    // new rack's).
    if (holdWhileAResultArrives())
        return;
    if (configHeld.load())
    {
        try
        {
            configure (false); // its reset, if any, came with the change
        }
        catch (const std::exception& e)
        {
            // A full queue: the rack goes with the next try, and the rest waits for it.
            log ("exception: " + juce::String (e.what()));
            holdSettings (true);
            return;
        }
    }

    const uint32_t slots = changedSlots.exchange (0);

    for (int slot = 0; slot < PanelParams::numSlots; ++slot)
    {
        if ((slots & (1u << slot)) == 0 || connectionState != connected || treeState == nullptr)
            continue;

        resetIdleTimers();

        auto* mix = treeState->getParameter (PanelParams::makeId ("Mix ", slot));
        auto* gainLeft = treeState->getParameter (PanelParams::makeId ("Gain Left ", slot));
        auto* gainRight = treeState->getParameter (PanelParams::makeId ("Gain Right ", slot));
        auto* midSide = treeState->getParameter (PanelParams::makeId ("M/S ", slot));
        auto* inOut = treeState->getParameter (PanelParams::makeId ("In/Out ", slot));
        if (mix == nullptr || gainLeft == nullptr || gainRight == nullptr || midSide == nullptr || inOut == nullptr)
            continue;

        const float mixValue = inOut->getValue() == 1.0f ? mix->convertFrom0to1 (mix->getValue()) : 0.0f;
        const float left = std::pow (10.0f, gainLeft->convertFrom0to1 (gainLeft->getValue()) / 20.0f);
        const float right = std::pow (10.0f, gainRight->convertFrom0to1 (gainRight->getValue()) / 20.0f);
        try
        {
            sendIfAllowed (Messages::makeSetAudioLink (slot, mixValue, left, right, midSide->getValue() > 0.5f));
        }
        catch (const std::exception& e)
        {
            // A full queue: the slot stays marked for the next try.
            log ("exception: " + juce::String (e.what()));
            changedSlots.fetch_or (1u << slot);
            startLinkTimer();
        }
    }

    // What another result held back meanwhile stays held.
    settingsHeld = false;
    holdWhileAResultArrives();
}

bool Session::holdWhileAResultArrives()
{
    if (! isResultArriving())
        return false;
    if (configHeld.load() || changedSlots.load() != 0)
        holdSettings (false);
    return true;
}

//==============================================================================
void Session::handleTimer (int timerId)
{
    switch (timerId)
    {
        case streamTimer:
            streamTick();
            break;

        case resetSettleTimer:
        case muteTimer:
            stopTimer (timerId);
            break;

        case audioLinkTimer:
            sendAudioLinks();
            break;

        case pingTimer:
            sendTimerPing();
            break;

        case idleTimer:
        case userIdleTimer:
            releaseIdleUnits (timerId);
            break;

        default:
            break;
    }
}

//==============================================================================
void Session::handleOfflineText (const juce::String& text)
{
    // The window follows the capture and the processing too (the buffer graph pauses meanwhile):
    // those four notices are passed on after the Session's own work.
    if (text == OfflineText::captureStart || text == OfflineText::loadStart)
    {
        stopTimer (idleTimer);
        stopTimer (userIdleTimer);
        reset (true);
        if (text == OfflineText::loadStart)
            offline.loadResetDone();
        if (text == OfflineText::captureStart)
            sendActionMessage (SessionText::captureStart);
    }
    else if (text == OfflineText::processingStart)
    {
        stopTimer (idleTimer);
        stopTimer (userIdleTimer);
        sendActionMessage (SessionText::processingStart);
    }
    else if (text == OfflineText::captureStop || text == OfflineText::processingStop)
    {
        resetIdleTimers();
        reset (true);
        sendActionMessage (text == OfflineText::captureStop ? SessionText::captureStop : SessionText::processingStop);
    }
    else if (text == OfflineText::loadFailedCount)
    {
        resetIdleTimers();
        sendActionMessage (SessionText::fileLoadFail);
    }
    else if (text == OfflineText::loadFailedFormat)
    {
        resetIdleTimers();
        sendActionMessage (SessionText::fileLoadFailFormat);
    }
}
