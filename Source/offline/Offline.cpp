#include "Offline.h"

#include "OfflineTexts.h"
#include "session/Messages.h"
#include "session/Sender.h"
#include "session/UserSettings.h"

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

            case PLAYBACK_START:
                if (getState() == ARMED)
                {
                    sendOfflineCmd (ClientAudio::msg_offline::OFFLINE_UPLOAD, false);
                    setState (CAPTURING);
                }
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
