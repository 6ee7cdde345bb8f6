// The Session's part of the saved host state: what it writes, and what a fresh restore does
// with the server, the connection and the rack.
#include <gtest/gtest.h>

#include "helpers/LoopbackListener.h"
#include "helpers/OfflineServiceConfig.h"
#include "helpers/ScopedLogCapture.h"
#include "helpers/ServerSession.h"
#include "helpers/SessionTestAccess.h"
#include "processor/MainProcessor.h"

#include <thread>

using namespace tessivar::test;

namespace
{
juce::ValueTree savedState (const juce::var& server, bool connected, std::vector<std::pair<int, int>> rows)
{
    juce::ValueTree state ("Tessivar");
    juce::ValueTree rack ("rack");
    int i = 0;
    for (auto [left, right] : rows)
        rack.appendChild (juce::ValueTree ("pos" + juce::String (i++)).setProperty ("left", left, nullptr).setProperty ("right", right, nullptr),
                          nullptr);
    state.appendChild (rack, nullptr);
    juce::ValueTree settings ("settings");
    if (! server.isVoid())
        settings.setProperty ("server", server, nullptr);
    settings.setProperty ("connected", connected ? "1" : "0", nullptr); // as read back from XML
    state.appendChild (settings, nullptr);
    return state;
}
} // namespace

TEST (SessionStateTest, FreshMeansZeroTo399Milliseconds)
{
    struct Case { juce::int64 age; bool fresh; };
    for (const auto& c : { Case { -1, false }, Case { -100000, false }, Case { 0, true }, Case { 399, true },
                           Case { 400, false }, Case { 86400000, false } })
    {
        SCOPED_TRACE (c.age);
        EXPECT_EQ (Session::isFreshStateAge (c.age), c.fresh);
    }
}

TEST (SessionStateTest, SaveWritesServerAndConnection)
{
    ServerSession f;
    f.session.setCurrentServer (1);
    juce::ValueTree settings ("settings");
    f.session.saveConnectionState (settings);
    EXPECT_EQ ((int) settings["server"], 1);
    EXPECT_FALSE ((bool) settings["connected"]);

    // Open, even before the server has answered.
    LoopbackListener peer;
    ASSERT_TRUE (f.session.connectToSocket ("127.0.0.1", peer.port(), 2000));
    f.session.saveConnectionState (settings);
    EXPECT_TRUE ((bool) settings["connected"]);
    f.disconnect();
}

// The saved server position is brought into the list; "connected" starts an attempt.
TEST (SessionStateTest, RestoreChoosesTheServerAndReconnects)
{
    ServerSession f;
    const int last = (int) f.session.serverList.getServers().size() - 1;
    ASSERT_GE (last, 1);

    struct Case { juce::var saved; int chosen; };
    for (const auto& c : { Case { 1, 1 }, Case { -5, 0 }, Case { 99, last }, Case { juce::var(), 0 } })
    {
        SCOPED_TRACE (c.saved.toString().toStdString());
        f.session.setCurrentServer (last - 1 == c.chosen ? last : last - 1);
        f.session.restoreConnectionState (savedState (c.saved, false, {}));
        EXPECT_EQ (f.session.serverList.getCurrentServer(), c.chosen);
    }
    f.drain();
    EXPECT_FALSE (f.log.contains (" authenticating...")) << "not connected when saved";

    f.session.restoreConnectionState (savedState (0, true, {}));
    EXPECT_TRUE (f.log.waitFor (" authenticating..."));
    EXPECT_TRUE (pumpUntil ([&] { return f.broadcasts.count ("connect fail, auth timeout") == 1; }, 30000))
        << "the attempt runs to its end against the closed local service";
}

// The restored rack goes to the server only over a connection that is open already.
TEST (SessionStateTest, RestoreSendsTheRackOverAnOpenConnection)
{
    ServerSession f;
    f.session.restoreConnectionState (savedState (0, false, { { 11, 11 }, { 12, 200 } }));

    ASSERT_TRUE (f.connect());
    EXPECT_EQ (f.server.recordLinesWith ({ "\"type\":\"CONFIGURE\"", "[[11,11],[12,200]]" }).size(), 0u);
    f.session.restoreConnectionState (savedState (0, false, { { 11, 11 }, { 12, 200 } }));
    EXPECT_EQ (f.server.waitForRecord ({ "\"type\":\"CONFIGURE\"", "[[11,11],[12,200]]" }).size(), 1u);
    f.disconnect();
}

// A save on the host's thread copies the state tree while the idle time-out on the Session thread
// adds to it; the save never meets the change half made (ThreadSanitizer watches).
TEST (SessionStateTest, SaveAndIdleTimeOutAddToTheTreeWithoutRacing)
{
    keepWebServiceLocal();
    MainProcessor processor;
    ScopedLogCapture quiet;
    auto& state = processor.getParameterStore().state;
    auto& session = processor.getSession();

    for (int round = 0; round < 100; ++round)
    {
        {
            const juce::ScopedLock sl (session.rackLock);
            state.removeChild (state.getChildWithName ("settings"), nullptr);
            state.removeChild (state.getChildWithName ("rack"), nullptr);
        }
        juce::MemoryBlock saved;
        std::thread host ([&] { processor.getStateInformation (saved); });
        SessionTestAccess::timerWork (session, Session::idleTimer);
        host.join();

        ASSERT_TRUE (state.getChildWithName ("rack").isValid());
        const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        ASSERT_NE (xml, nullptr);
        ASSERT_NE (xml->getChildByName ("settings"), nullptr);
    }
}
