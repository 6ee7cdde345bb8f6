#include "Offline.h"

#include "OfflineTexts.h"
#include "protocol/Messages.h"
#include "protocol/Sender.h"
#include "settings/UserSettings.h"

#include <algorithm>
#include <thread>

namespace
{
void log (const juce::String& text) { juce::Logger::writeToLog (" " + text); }
} // namespace

Offline::Offline (UserSettings* settings) : userSettings (settings)
{
}

Offline::~Offline()
{
    setSender (nullptr);
}

const char* Offline::getEventName (Event event) noexcept
{
    static const char* const names[] = {
        "CONNECT",        "DISCONNECT",    "ARM",    "LOAD_START",       "LOAD_STOP",        "DISARM",
        "PLAYBACK_START", "PLAYBACK_STOP", "CAPTURE_COMPLETE", "CANCEL", "START_PROCESSING", "PROCESS_COMPLETE",
    };
    const auto i = (int) event;
    return i >= 0 && i < (int) std::size (names) ? names[i] : "UNKNOWN_EVENT";
}

const char* Offline::getStateName (int s) noexcept
{
    static const char* const names[] = {
        "DISCONNECTED", "IDLE", "ARMED", "CAPTURING", "WAIT_FOR_CAPTURE_COMPLETE",
        "CAPTURED", "LOADING", "RECEIVING", "PROCESSED",
    };
    return s >= 0 && s < (int) std::size (names) ? names[s] : "UNKNOWN_STATE";
}

void Offline::processEvent (Event event)
{
    try
    {
        log ("offline, received event: " + juce::String (getEventName (event)));

        switch (event)
        {
            case DISCONNECT:
                setState (DISCONNECTED);
                sendActionMessage (OfflineText::offlineDisconnected);
                break;

            case CONNECT:
                if (getState() == DISCONNECTED)
                {
                    setState (IDLE);
                    sendActionMessage (OfflineText::offlineConnected);
                }
                break;

            case ARM:
                if (getState() == IDLE)
                {
                    setupOutChans();
                    if (! changeState (IDLE, ARMED))
                        clearOutChans();
                }
                break;

            case DISARM:
                if (changeState (ARMED, IDLE))
                    clearOutChans();
                break;

            case PLAYBACK_START:
                if (changeState (ARMED, CAPTURING))
                    startCaptureWork();
                break;

            case PLAYBACK_STOP:
                if (getState() == CAPTURING)
                    setState (WAIT_FOR_CAPTURE_COMPLETE);
                break;

            default:
                break;
        }
    }
    catch (const std::exception& e)
    {
        log ("offline, exception: " + juce::String (e.what()));
    }
    catch (...)
    {
        log ("offline, exception: unknown");
    }
}

void Offline::reset (int numInputs, int numOutputs, double sampleRate)
{
    const auto current = getState();
    if (current != DISCONNECTED && current != IDLE && current != ARMED)
        return;

    const juce::ScopedLock sl (channelLock);
    log ("offline, reset, state: " + juce::String (getStateName (current)) + ", numInputChannels: "
         + juce::String (numInputs) + ", numOutputChannels: " + juce::String (numOutputs));
    numInputChannels = numInputs;
    numOutputChannels = numOutputs;
    captureRate = sampleRate;

    // An armed engine keeps channels ready for the inputs it has now, so that the playback start
    // on the audio thread finds them made.
    if (current == ARMED)
        setupOutChans();
    else
        clearOutChans();
}

//==============================================================================
bool Offline::changeState (State from, State to) noexcept
{
    int expected = (int) from;
    return state.compare_exchange_strong (expected, (int) to);
}

bool Offline::beginCapture() noexcept
{
    return changeState (ARMED, CAPTURING);
}

bool Offline::endCapture() noexcept
{
    return changeState (CAPTURING, WAIT_FOR_CAPTURE_COMPLETE);
}

void Offline::captureStarted()
{
    try
    {
        log ("offline, received event: " + juce::String (getEventName (PLAYBACK_START)));
        startCaptureWork();
    }
    catch (const std::exception& e)
    {
        log ("offline, exception: " + juce::String (e.what()));
    }
}

void Offline::startCaptureWork()
{
    sendOfflineCmd (ClientAudio::msg_offline::OFFLINE_UPLOAD, false);
    startCaptureThread();
    sendActionMessage (OfflineText::captureStart);
}

void Offline::capture (const float* const* channels, int numChannels, int from, int numSamples) noexcept
{
    // The flag goes up before the state is read; a thread that changes the channels has left
    // CAPTURING first and waits for the flag to go down (waitForCaptureToLeave).
    captureRunning.store (true);
    if (getState() == CAPTURING && from < numSamples)
    {
        const auto count = (size_t) (numSamples - std::max (0, from));
        const int n = std::min (numChannels, (int) outChans.size());
        for (int i = 0; i < n; ++i)
            if (auto* chan = outChans[(size_t) i].get())
            {
                chan->queue.push (channels[i] + (numSamples - (int) count), count); // the rest is dropped when full
                chan->pushed.fetch_add (count, std::memory_order_relaxed);
            }
    }
    captureRunning.store (false);
}

std::shared_ptr<OfflineChanOut> Offline::getCaptureChannel (int channel) const
{
    const juce::ScopedLock sl (channelLock);
    return channel >= 0 && channel < (int) outChans.size() ? outChans[(size_t) channel] : nullptr;
}

void Offline::setupOutChans()
{
    const juce::ScopedLock sl (channelLock);
    const int count = std::max (0, numInputChannels.load());
    if ((int) outChans.size() == count && (count == 0 || outChans.front()->queue.capacity() == captureQueueCapacity.load()))
    {
        // The same inputs: fresh queues only if the old ones were used.
        bool used = false;
        for (const auto& chan : outChans)
            used = used || chan->pushed.load() > 0;
        if (! used)
            return;
    }
    std::vector<std::shared_ptr<OfflineChanOut>> made;
    for (int i = 0; i < count; ++i)
        made.push_back (std::make_shared<OfflineChanOut> (captureQueueCapacity.load()));
    waitForCaptureToLeave();
    outChans.swap (made);
    // `made` now holds the old channels and frees them here, off the audio thread.
}

void Offline::clearOutChans()
{
    const juce::ScopedLock sl (channelLock);
    waitForCaptureToLeave();
    std::vector<std::shared_ptr<OfflineChanOut>> old;
    outChans.swap (old);
}

void Offline::waitForCaptureToLeave() const noexcept
{
    while (captureRunning.load())
        std::this_thread::yield();
}

void Offline::receiveMsg (std::shared_ptr<ClientAudio::msg_base> message)
{
    if (message == nullptr)
        return;

    if (message->msg_type() == ClientAudio::msg_base::OFFLINE)
    {
        const auto& offline = message->sub_msg_case() == ClientAudio::msg_base::kOffline
                                  ? message->offline()
                                  : ClientAudio::msg_offline::default_instance();
        switch (offline.cmd())
        {
            case ClientAudio::msg_offline::OFFLINE_CAPTURE_DONE:
                processEvent (CAPTURE_COMPLETE);
                log ("offline, capture complete");
                break;
            case ClientAudio::msg_offline::OFFLINE_PROCESS_DONE:
                processEvent (PROCESS_COMPLETE);
                log ("offline, process complete");
                break;
            default:
                break;
        }
    }
    else if (message->msg_type() == ClientAudio::msg_base::OFFLINE_AUDIO)
    {
        // No result channels exist until processing starts; a channel outside them is ignored.
    }
}

void Offline::sendOfflineCmd (ClientAudio::msg_offline_offline_cmd_e cmd, bool now)
{
    auto target = getSender();
    if (target == nullptr)
        return;

    Messages::MsgPtr message;
    if (cmd == ClientAudio::msg_offline::OFFLINE_UPLOAD)
        message = Messages::makeOfflineUpload (captureRate.load());
    else if (cmd == ClientAudio::msg_offline::OFFLINE_PROCESS)
    {
        if (userSettings != nullptr)
            outputRate = (double) userSettings->getSetting ("offlineSampleRate");
        message = Messages::makeOfflineProcess (outputRate.load());
    }
    else
        message = Messages::makeOfflineCmd (cmd);

    if (cmd == ClientAudio::msg_offline::OFFLINE_CAPTURE_DONE || (int) cmd > ClientAudio::msg_offline::OFFLINE_PROCESS)
        log ("offline, send cmd, unknown cmd");
    else
        log ("offline, send cmd: " + juce::String ((int) cmd));

    if (now)
        target->sendNow (message);
    else
        target->send (message);
}

void Offline::setSender (std::shared_ptr<Sender> newSender)
{
    std::shared_ptr<Sender> old;
    {
        std::lock_guard<std::mutex> l (senderLock);
        old = std::exchange (sender, std::move (newSender));
    }
    // old goes here, outside the lock: dropping the last reference ends the Sender's thread.
}

std::shared_ptr<Sender> Offline::getSender() const
{
    std::lock_guard<std::mutex> l (senderLock);
    return sender;
}
