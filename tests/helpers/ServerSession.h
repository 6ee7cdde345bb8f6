#pragma once

#include "helpers/AudioServerProcess.h"
#include "helpers/LogCapture.h"
#include "helpers/OfflineServiceConfig.h"
#include "helpers/SlowBuild.h"
#include "helpers/SessionTestAccess.h"
#include "helpers/TestProcessor.h"
#include "protocol/Sender.h"
#include "session/Session.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace tessivar::test
{
/** Collects a Session's broadcasts; they arrive on the message thread, which the test runs. */
class BroadcastLog : public juce::ActionListener
{
public:
    void actionListenerCallback (const juce::String& text) override
    {
        std::lock_guard<std::mutex> l (lock);
        texts.push_back (text.toStdString());
    }

    std::vector<std::string> all() const
    {
        std::lock_guard<std::mutex> l (lock);
        return texts;
    }

    int count (const std::string& text) const
    {
        const auto t = all();
        return (int) std::count (t.begin(), t.end(), text);
    }

    /** Position of the first broadcast equal to text, or -1. */
    int indexOf (const std::string& text) const
    {
        const auto t = all();
        const auto it = std::find (t.begin(), t.end(), text);
        return it == t.end() ? -1 : (int) (it - t.begin());
    }

private:
    mutable std::mutex lock;
    std::vector<std::string> texts;
};

/** Runs the message loop until the condition holds or the time runs out. */
template <typename Condition>
bool pumpUntil (Condition condition, int timeoutMs = scaledMs (5000))
{
    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > until)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }
    return true;
}

/** A Session on a bare processor beside a stand-in audio server started with the given
    arguments, with the Session's log lines and broadcasts captured. The server stops with the
    fixture. */
struct ServerSession
{
    explicit ServerSession (std::vector<std::string> serverArgs = {})
        : server (std::move (serverArgs)), session ((keepWebServiceLocal(), &processor), &processor.treeState)
    {
        juce::Logger::setCurrentLogger (&log); // in place of the Session's own log
        processor.attachState();
        session.addActionListener (&broadcasts);
    }

    ~ServerSession()
    {
        session.removeActionListener (&broadcasts);
    }

    /** Opens the connection (in place of the sign-in) and waits for the given state and for the
        handler that set it to finish. */
    bool connect (int state = Session::connected)
    {
        const bool reached = session.connectToSocket ("127.0.0.1", server.getPort(), 3000)
                             && pumpUntil ([&] { return session.getConnectionState() == state; });
        drain();
        return reached;
    }

    /** Waits until every handler posted so far has run on the Session thread. */
    void drain()
    {
        // The flag is shared: a wait that runs out must not leave the handler a dead stack slot.
        auto done = std::make_shared<std::atomic<bool>> (false);
        session.post ([done] { *done = true; });
        waitUntil ([&] { return done->load(); }, 30000);
    }

    /** Closes the connection once the Sender has written what it holds, so that the server has
        seen everything sent so far. */
    void disconnect()
    {
        if (auto sender = session.getSender())
            waitUntil ([&] { return sender->getQueueSize() == 0; }, 2000);
        std::this_thread::sleep_for (std::chrono::milliseconds (30));
        session.disconnect();
    }

    juce::ValueTree rack() { return processor.treeState.state.getChildWithName ("rack"); }

    LogCapture log; // outlives the Session, whose threads log until it is gone
    BroadcastLog broadcasts;
    AudioServerProcess server;
    TestProcessor processor;
    Session session;
};
} // namespace tessivar::test
