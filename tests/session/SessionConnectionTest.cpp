// The connection's life against the stand-in audio server: the connection request, the ping
// burst and its one-way delay, and the loss, whichever way the stream ends.
#include <gtest/gtest.h>

#include "helpers/RecordingSender.h"
#include "helpers/ServerSession.h"
#include "helpers/SessionThreadHold.h"
#include "helpers/SlowBuild.h"
#include "helpers/TestFraming.h"
#include "session/Ping.h"
#include "session/SessionTexts.h"

using namespace tessivar::test;

namespace
{
/** The payload the server recorded for the first message matching the fragments. */
std::string recordedPayload (const AudioServerProcess& server, const std::vector<std::string>& fragments)
{
    const auto lines = server.waitForRecord (fragments);
    if (lines.empty())
        return {};
    return framing::fromHex (juce::JSON::parse (juce::String (lines[0]))["hex"].toString().toStdString());
}
} // namespace

TEST (SessionConnectionTest, ConnectionRequestCarriesExactlyItsFields)
{
    ServerSession f;
    f.session.setEmail ("ana@example.org");
    ASSERT_TRUE (f.connect (Session::connected));

    const auto payload = recordedPayload (f.server, { "\"type\":\"CONN_REQ\"" });
    ClientAudio::msg_base got;
    ASSERT_TRUE (got.ParseFromString (payload));
    const auto expected = Messages::makeConnReq ("ana@example.org", 2, 2, "Undefined", "Unknown", 393220, "Tessivar");
    EXPECT_EQ (payload, expected->SerializeAsString()) << "no field beyond the request's own";
    EXPECT_TRUE (got.conn_req().password().empty());

    EXPECT_TRUE (f.log.contains (" sending conn req, email ana@example.org, num input: 2, num output: 2"));
    EXPECT_LT (f.log.indexOf (" connection made"), f.log.indexOf (" sending conn req, email ana@example.org, num input: 2, num output: 2"));
    EXPECT_EQ (f.session.offline.getState(), Offline::IDLE) << "the offline engine was told of the connection";
    EXPECT_NE (f.session.offline.getSender(), nullptr);
    f.disconnect();
}

// The reply timing with a clock the test sets: the average of the first three round trips,
// half of it as the one-way delay, a reset when that moved by more than 50 ms.
TEST (SessionConnectionTest, PingBurstGivesTheOneWayDelay)
{
    struct Case
    {
        std::vector<uint32_t> roundTrips;
        int stored;
        const char* averageText;
        int connDelay;
        bool resets;
    };
    const Case cases[] = {
        { { 40, 50, 60 }, 0, "50", 25, false },
        { { 40, 50, 60 }, 80, "50", 25, true },
        { { 10, 10, 11 }, 0, "10.3333", 5, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.averageText + std::string (" from ") + std::to_string (c.stored));
        ServerSession f;
        uint32_t now = 1000;
        auto ping = std::make_shared<Ping> (nullptr, [&] { return now; });
        SessionTestAccess::setPing (f.session, ping);
        SessionTestAccess::setConnDelayMs (f.session, c.stored);

        ping->sendPingReq();
        for (auto ms : c.roundTrips)
        {
            now += ms;
            SessionTestAccess::timePingReply (f.session); // sends the next ping at `now`
        }
        f.drain();

        EXPECT_TRUE (f.log.contains (std::string (" ping, avg rsp time: ") + c.averageText));
        EXPECT_EQ (f.session.getConnDelayMs(), c.connDelay);
        EXPECT_TRUE (f.log.contains (" connDelayMs: " + std::to_string (c.connDelay)));
        EXPECT_EQ ((int) f.session.userSettings.getSetting ("connDelayMs"), c.connDelay);
        EXPECT_EQ (f.log.indexOf (" reset, samplesToBuffer: " + std::to_string (f.session.getSamplesToBuffer())
                                  + ", sampleRate: 48000") >= 0,
                   c.resets);

        // Later replies are only counted.
        f.log.clear();
        now += 500;
        SessionTestAccess::timePingReply (f.session);
        f.drain();
        EXPECT_EQ (ping->getReplyCount(), 4);
        EXPECT_TRUE (f.log.lines().empty());
        EXPECT_EQ (f.session.getConnDelayMs(), c.connDelay);
    }
}

// The real burst: the server answers after 40, 50 and 60 ms.
TEST (SessionConnectionTest, PingBurstAgainstTheServer)
{
    ServerSession f ({ "--ping-delay-ms", "40,50,60" });
    ASSERT_TRUE (f.connect());
    const auto hasLine = [&] (const std::string& prefix) {
        for (const auto& l : f.log.lines())
            if (l.rfind (prefix, 0) == 0)
                return true;
        return false;
    };
    ASSERT_TRUE (waitUntil ([&] { return hasLine (" connDelayMs: "); }));
    EXPECT_TRUE (hasLine (" ping, avg rsp time: "));
    EXPECT_GE (f.session.getConnDelayMs(), 25);
    // Half the mean round trip of 50 ms, and what the machine adds to it.
    EXPECT_LE (f.session.getConnDelayMs(), 25.0 + 15.0 * slowBuild());
    EXPECT_EQ (f.server.waitForRecord ({ "\"type\":\"PING_REQ\"" }, 3).size(), 3u);
    std::this_thread::sleep_for (std::chrono::milliseconds (100));
    EXPECT_EQ (f.server.recordLinesWith ({ "\"type\":\"PING_REQ\"" }).size(), 3u) << "a burst is three pings";

    // The ping timer's pings are answered and only counted.
    const int delay = f.session.getConnDelayMs();
    f.log.clear();
    SessionTestAccess::fireTimer (f.session, Session::pingTimer);
    EXPECT_EQ (f.server.waitForRecord ({ "\"type\":\"PING_REQ\"" }, 4).size(), 4u);
    std::this_thread::sleep_for (std::chrono::milliseconds (150));
    EXPECT_FALSE (hasLine (" ping, avg rsp time: "));
    EXPECT_EQ (f.session.getConnDelayMs(), delay);
    f.disconnect();
}

// The ping timer pings only while the connection reports itself connected: a Ping record left
// over between a socket's end and the loss handler writes nothing.
TEST (SessionConnectionTest, PingTimerPingsOnlyWhileConnected)
{
    ServerSession f;
    auto sender = std::make_shared<RecordingSender> (false);
    sender->start();
    SessionTestAccess::setSender (f.session, sender);
    SessionTestAccess::setPing (f.session, std::make_shared<Ping> (sender));
    SessionTestAccess::setConnectionState (f.session, Session::connected);

    SessionTestAccess::timerWork (f.session, Session::pingTimer);
    std::this_thread::sleep_for (std::chrono::milliseconds (50));
    EXPECT_TRUE (sender->writtenTypes().empty()) << "no socket, no ping";

    SessionTestAccess::setConnectionState (f.session, Session::notConnected);
    SessionTestAccess::setPing (f.session, nullptr);
    SessionTestAccess::setSender (f.session, nullptr);
}

// A connect that replaces the open connection while the thread "Session" is busy: the first
// connection's Sender is still the Session's and still running when the new socket is in place,
// but nothing it writes reaches the new connection, whose first frame is its CONN_REQ.
TEST (SessionConnectionTest, ASenderNeverWritesOntoTheNextConnection)
{
    ServerSession f;
    ASSERT_TRUE (f.connect());
    const auto first = f.session.getSender();
    ASSERT_NE (first, nullptr);
    {
        SessionThreadHold hold (f.session);
        ASSERT_TRUE (f.session.connectToSocket ("127.0.0.1", f.server.getPort(), scaledMs (3000)));
        ASSERT_FALSE (f.server.waitForRecord ({ "\"client\":2", "\"type\":\"CONNECTED\"" }).empty());
        EXPECT_EQ (f.session.getSender(), first) << "the loss is not handled yet";
        first->send (Messages::makeSetControl (7, 1, 0.5f));
        first->sendNow (Messages::makePingReq());
        std::this_thread::sleep_for (std::chrono::milliseconds (200));
    }
    ASSERT_TRUE (pumpUntil ([&] { return f.session.getConnectionState() == Session::connected; }));
    f.drain();

    const auto received = f.server.waitForRecord ({ "\"client\":2", "\"dir\":\"in\"" });
    ASSERT_FALSE (received.empty());
    EXPECT_NE (received.front().find ("\"type\":\"CONN_REQ\""), std::string::npos) << received.front();
    EXPECT_TRUE (f.server.recordLinesWith ({ "\"client\":2", "\"type\":\"SET_CONTROL\"" }).empty());
    f.disconnect();
}

// However the stream ends, the Session forgets the connection once: the server closes, or its
// stream goes bad (a wrong header word, a header or a frame cut short) and the reader gives up.
TEST (SessionConnectionTest, LostConnectionClearsEverythingOnce)
{
    for (const char* fault : { "close", "bad-magic", "cut-header", "close-mid-frame" })
    {
        SCOPED_TRACE (fault);
        ServerSession f ({ "--status-ms", "100" });
        ASSERT_TRUE (f.connect());
        ASSERT_TRUE (pumpUntil ([&] { return ! f.session.getEquipList().empty() && f.session.getCreditBalance() > 0.0f; }));
        EXPECT_TRUE (f.session.isTimerRunning (Session::streamTimer));
        EXPECT_TRUE (f.session.isTimerRunning (Session::pingTimer));
        EXPECT_TRUE (f.session.isTimerRunning (Session::idleTimer));

        ASSERT_TRUE (f.server.control (std::string ("fault ") + fault));
        ASSERT_TRUE (pumpUntil ([&] { return f.broadcasts.count (SessionText::serverDisconnected) > 0; }, scaledMs (5000)));
        pumpUntil ([] { return false; }, 600); // room for a second report, which must not come

        EXPECT_EQ (f.broadcasts.count (SessionText::serverDisconnected), 1);
        EXPECT_EQ (f.session.getConnectionState(), 0);
        EXPECT_TRUE (f.session.getEquipList().empty());
        EXPECT_TRUE (f.session.getChainList().empty());
        EXPECT_EQ (f.session.getCreditBalance(), 0.0f);
        EXPECT_EQ (f.session.getCreditCostPerHour(), 0.0f);
        EXPECT_EQ (f.session.getSender(), nullptr);
        EXPECT_EQ (f.session.offline.getSender(), nullptr);
        EXPECT_EQ (f.session.offline.getState(), Offline::DISCONNECTED);
        for (int id : { Session::streamTimer, Session::muteTimer, Session::pingTimer })
            EXPECT_FALSE (f.session.isTimerRunning (id)) << id;
        EXPECT_TRUE (f.session.isTimerRunning (Session::idleTimer)) << "the idle timers keep running";
        EXPECT_TRUE (f.log.contains (" connection lost complete"));
    }
}
