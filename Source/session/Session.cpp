#include "session/Session.h"

#include "offline/OfflineTexts.h"
#include "params/PanelParams.h"
#include "protocol/Framing.h"
#include "session/Ping.h"
#include "protocol/Sender.h"
#include "session/SessionTexts.h"

#include <cstddef>

namespace
{
/** A thread that runs one job and ends. */
class OneShotThread : public juce::Thread
{
public:
    OneShotThread (const juce::String& name, std::function<void()> jobIn) : juce::Thread (name), job (std::move (jobIn)) {}
    ~OneShotThread() override { stopThread (-1); }
    void run() override { job(); }

private:
    std::function<void()> job;
};
} // namespace

//==============================================================================
Session::Session (juce::AudioProcessor* processorIn, juce::AudioProcessorValueTreeState* treeStateIn)
    : juce::Thread ("Session"),
      serverList (userSettings),
      offline (&userSettings),
      treeState (treeStateIn),
      processor (processorIn),
      workGuard (boost::asio::make_work_guard (ioContext)),
      linkTimer ("Session link", [this] {
          linkTimer.stop();
          linkTimerArmed = false;
          timerCallback (audioLinkTimer);
      }),
      pauseDetector ("Pause detector", [this] { hiResTimerCallback(); })
{
    updateSettings();
    routeProtobufLog();

    // No process-wide signal disposition is changed: the host owns those. Every socket write
    // of this plug-in asks for no SIGPIPE itself (MSG_NOSIGNAL, and the web transfers' library
    // does the same, over its TLS layer too).
    startThread (juce::Thread::Priority::high);

    loadAudioSettings();
    // The latency of the default rate, set before the host's wrapper watches the processor: a
    // host that prepares at that rate sees no change, and so gets no change report from a thread
    // of the plug-in's own, which is all the framework can use until the host gives it a run loop.
    if (processor != nullptr)
        processor->setLatencySamples (samplesToBuffer.load());
    {
        const juce::ScopedLock sl (accountLock);
        email = userSettings.getSetting ("email").toString();
    }
    // The password is kept by the settings in the system's secret store, not in the file. The
    // store may take seconds to answer, so the host's thread does not wait for it.
    passwordLookup = std::make_unique<OneShotThread> ("Password lookup", [this] { lookUpStoredPassword(); });
    passwordLookup->startThread();

    offline.addActionListener (this);
    offline.setUploadWaitsForReset (true); // the reset on "load start" goes to the server first

    if (treeState != nullptr)
    {
        PanelParams::createParameters (*treeState);
        for (const auto& ids : PanelParams::audioParamIds)
            for (const auto* id : { &ids.inOut, &ids.mix, &ids.ms, &ids.gainLeft, &ids.gainRight })
                treeState->addParameterListener (*id, this);
    }

    log ("session created");
}

Session::~Session()
{
    shuttingDown = true;
    // A lookup still waiting for the secret store is cut short rather than waited for.
    passwordLookupCancel.cancel();
    if (! passwordLookup->waitForThreadToExit (1000))
    {
        log ("thread " + passwordLookup->getThreadName() + " did not exit!");
        passwordLookup->waitForThreadToExit (-1);
    }
    passwordLookup.reset();
    latencyReport.detach(); // no report reaches the processor from here on
    endConnectionThreads(); // the sign-in thread uses the Session

    for (int id = streamTimer; id <= userIdleTimer; ++id)
        stopTimer (id);
    linkTimer.shutdown();
    pauseDetector.shutdown();

    if (treeState != nullptr)
        for (const auto& ids : PanelParams::audioParamIds)
            for (const auto* id : { &ids.inOut, &ids.mix, &ids.ms, &ids.gainLeft, &ids.gainRight })
                treeState->removeParameterListener (*id, this);
    offline.removeActionListener (this);

    signalThreadShouldExit();
    workGuard.reset();
    ioContext.stop();
    if (! waitForThreadToExit (1000))
    {
        log ("thread " + getThreadName() + " did not exit!");
        waitForThreadToExit (-1);
    }

    // With the queue stopped, the connection-lost handler this posts never runs.
    disconnect (Notify::yes);
    setSender (nullptr);
    offline.setSender (nullptr);

    log ("session deleted");

    userSettings.setSetting ("cleanShutdown", "yes");

    // The logger is removed (if it is still the framework's) once the server list's thread and
    // the settings, declared after it, are gone.
}

//==============================================================================
void Session::log (const juce::String& text) const
{
    juce::Logger::writeToLog (" " + text);
}

void Session::loadAudioSettings()
{
    delayMs = UserSettings::getDelayMs ((int) userSettings.getSetting ("delaySize"));
    samplesToBuffer = (int) (delayMs.load() * sampleRate.load() / 1000.0);

    loadFormat();
}

Session::TransmitFormat Session::loadFormat()
{
    TransmitFormat f { 48000.0, FLAC, BIT_DEPTH_24, BIT_RATE_LOSSLESS };
    userSettings.getFormat (f.sampleRate, f.type, f.depth, f.bitRate);
    serverSampleRate = f.sampleRate;
    codecType = f.type;
    codecBitDepth = f.depth;
    codecBitRate = f.bitRate;
    return f;
}

//==============================================================================
void Session::run()
{
    while (! threadShouldExit())
    {
        try
        {
            ioContext.run();
            if (ioContext.stopped())
                break;
        }
        catch (const std::exception& e)
        {
            log ("exception: " + juce::String (e.what()));
            disconnect (Notify::yes);
        }
        catch (...)
        {
            log ("exception: unknown");
            disconnect (Notify::yes);
        }
    }
    log ("thread complete");
}

//==============================================================================
std::shared_ptr<Sender> Session::getSender() const
{
    std::lock_guard<std::mutex> l (senderLock);
    return sender;
}

void Session::setSender (std::shared_ptr<Sender> newSender)
{
    std::shared_ptr<Sender> old;
    {
        std::lock_guard<std::mutex> l (senderLock);
        old = std::exchange (sender, std::move (newSender));
    }
}

bool Session::sendIfAllowed (Messages::MsgPtr message)
{
    if (isResultArriving())
        return false;
    if (auto s = getSender())
        return s->send (std::move (message));
    return false;
}

void Session::sendIfAllowed (std::vector<Messages::MsgPtr>& messages)
{
    if (! isResultArriving())
        if (auto s = getSender())
            s->send (messages); // empties the list, unless the queue is full
    messages.clear();
}

juce::String Session::getEmail() const
{
    const juce::ScopedLock sl (accountLock);
    return email;
}

void Session::setEmail (const juce::String& value)
{
    const juce::ScopedLock sl (accountLock);
    email = value;
}

juce::String Session::getPassword() const
{
    const juce::ScopedLock sl (accountLock);
    return password;
}

void Session::setPassword (const juce::String& value)
{
    const juce::ScopedLock sl (accountLock);
    password = value;
    passwordTyped = true;
}

void Session::lookUpStoredPassword()
{
    auto stored = userSettings.getPassword (&passwordLookupCancel);
    const bool cancelled = passwordLookupCancel.isCancelled();
    if (! cancelled)
    {
        const juce::ScopedLock sl (accountLock);
        if (! passwordTyped)
            password = std::move (stored);
    }
    passwordLookupPending = false;
    passwordLookupEnded.signal();
    if (! cancelled) // else the Session is going: nobody waits for the notice
        passwordLookupEnd.sendChangeMessage();
}

juce::String Session::getNews() const
{
    const juce::ScopedLock sl (accountLock);
    return news;
}

juce::String Session::getServerName() const
{
    const juce::ScopedLock sl (accountLock);
    return serverName;
}

//==============================================================================
// Framework callbacks: they only post. Nothing thrown may reach the framework's threads.

template <typename Handler>
void Session::postFromCallback (const char* where, Handler&& handler) noexcept
{
    try
    {
        post (std::forward<Handler> (handler));
    }
    catch (const std::exception& e)
    {
        log (juce::String (where) + ", exception: " + e.what());
    }
    catch (...)
    {
        log (juce::String (where) + ", exception: unknown");
    }
}

void Session::connectionMade()
{
    framesDelivered(); // anything an earlier connection's reader left goes first
    try
    {
        // Taken here, on the connecting thread, while the socket is the one just made.
        auto handle = std::make_shared<SocketShutdownHandle> (makeShutdownHandle());
        const auto generation = getGeneration();
        postFromCallback ("connectionMade",
                          [this, handle, generation] { handleConnectionMade (std::move (*handle), generation); });
    }
    catch (...)
    {
        log ("connectionMade, exception: unknown");
    }
}

void Session::connectionLost()
{
    framesDelivered(); // the messages read before the loss are handled before it
    postFromCallback ("connectionLost", [this] { handleConnectionLost(); });
}

void Session::messageReceived (const juce::MemoryBlock& data)
{
    try
    {
        auto message = Framing::parseMessage (data.getData(), data.getSize());
        if (message == nullptr)
        {
            log ("message received, parse failed, size: " + juce::String ((int) data.getSize()));
            return;
        }
        // Ping replies are timed here, where they arrive; nothing is posted for them.
        if (message->msg_type() == ClientAudio::msg_base::PING_RSP)
        {
            timePingReply();
            return;
        }
        const std::lock_guard<std::mutex> l (receivedLock);
        received.push_back (std::move (message));
    }
    catch (...)
    {
        log ("messageReceived, exception: unknown");
    }
}

// The messages of one read go to the thread "Session" as one handler: it wakes once for a burst.
void Session::framesDelivered()
{
    std::vector<Messages::MsgPtr> messages;
    {
        const std::lock_guard<std::mutex> l (receivedLock);
        messages.swap (received);
    }
    if (! messages.empty())
        postReceived (std::move (messages));
}

void Session::postReceived (std::vector<Messages::MsgPtr> messages) noexcept
{
    postFromCallback ("messageReceived", [this, messages = std::move (messages)] {
        for (size_t i = 0; i < messages.size(); ++i)
        {
            try
            {
                handleMessage (messages[i]);
            }
            catch (...)
            {
                // As if each had its own handler: the rest are handled after the failure's.
                if (i + 1 < messages.size())
                    postReceived ({ messages.begin() + (std::ptrdiff_t) i + 1, messages.end() });
                throw;
            }
        }
    });
}

void Session::startTimer (int timerId, int intervalMs) noexcept
{
    // Armed before it starts and disarmed after it stops: in between, the audio thread errs
    // towards the running timer (muted, no underflow raised).
    timerArmed[(size_t) timerId].store (true, std::memory_order_release);
    juce::MultiTimer::startTimer (timerId, intervalMs);
}

void Session::stopTimer (int timerId) noexcept
{
    juce::MultiTimer::stopTimer (timerId);
    timerArmed[(size_t) timerId].store (false, std::memory_order_release);
}

void Session::timerCallback (int timerId)
{
    if (shuttingDown)
        return;
    postFromCallback ("timerCallback", [this, timerId] { handleTimer (timerId); });
}

void Session::hiResTimerCallback()
{
    log ("Session::hiResTimerCallback");
    postFromCallback ("hiResTimerCallback", [this] { handlePause(); });
    pauseDetector.stop();
}

void Session::actionListenerCallback (const juce::String& text)
{
    postFromCallback ("actionListenerCallback", [this, text] { handleOfflineText (text); });
}

//==============================================================================
// Connection handlers (thread "Session").

void Session::handleConnectionMade (SocketShutdownHandle socketHandle, uint64_t generation)
{
    static_assert (defaultSenderWatchdogMs == Sender::defaultWatchdogMs);
    log ("connection made");
    connectionState = connecting;

    // It writes only onto this connection's socket: never onto one that a later connect has put
    // in its place before this thread heard of the loss.
    auto newSender = std::make_shared<Sender> (this, std::move (socketHandle), senderWatchdogMs.load(), generation);
    newSender->start();
    setSender (newSender);
    offline.setSender (newSender);

    if (isConnected())
    {
        const auto mail = getEmail();
        log ("sending conn req, email " + mail + ", num input: " + juce::String (numInputs.load())
             + ", num output: " + juce::String (numOutputs.load()));

        juce::String api;
        if (processor != nullptr)
            api = juce::AudioProcessor::getWrapperTypeDescription (processor->wrapperType);
        juce::String host = juce::PluginHostType().getHostDescription();
        if (host.isEmpty())
            host = "Unknown";

        sendIfAllowed (Messages::makeConnReq (mail.toStdString(), numInputs, numOutputs, api.toStdString(),
                                              host.toStdString(), TESSIVAR_VERSION_HEX, "Tessivar"));
    }

    offline.processEvent (Offline::CONNECT);
}

void Session::handleConnectionLost()
{
    // Two threads closing one connection at once can both report its loss; the connection was
    // forgotten at the first report.
    if (connectionState == notConnected && getSender() == nullptr)
        return;

    log ("connection lost start");
    creditBalance = 0.0f;
    creditCostPerHour = 0.0f;
    connectionState = notConnected;
    offline.processEvent (Offline::DISCONNECT);

    stopTimer (muteTimer);
    stopTimer (streamTimer);
    stopTimer (pingTimer);

    if (! shuttingDown)
        reset (true);

    offline.setSender (nullptr);
    std::atomic_store (&ping, std::shared_ptr<Ping>());
    setSender (nullptr);

    {
        const juce::ScopedLock sl (mapsLock);
        equipMap.clear();
        chainMap.clear();
    }

    log ("connection lost complete");
    sendActionMessage (SessionText::serverDisconnected);
}

void Session::handleRingFull()
{
    log ("error, send queue full");
    disconnect (Notify::yes);
}
