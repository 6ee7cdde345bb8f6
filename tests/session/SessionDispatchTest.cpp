// The Session's handling of the server's messages, against the stand-in audio server: the
// connection reply (granted and refused), the configuration, indicators, status, queue reports
// and the faults a server can commit.
#include <gtest/gtest.h>

#include "helpers/LargeReplies.h"
#include "helpers/PacedAudioThread.h"
#include "helpers/ServerSession.h"
#include "session/Chain.h"
#include "session/Equip.h"
#include "session/SessionTexts.h"

#include <algorithm>
#include <cstdio>

#include <unistd.h>

using namespace tessivar::test;

TEST (SessionDispatchTest, RefusalsTellTheUserAndDisconnect)
{
    struct Case
    {
        const char* info;
        const char* told; // nullptr: nothing but the disconnect
    };
    const Case cases[] = {
        { "invalid channel count", SessionText::invalidChannelCount },
        { "invalid plugin version", SessionText::invalidPluginVersion },
        { "server busy", nullptr },
        { "Invalid channel count", nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.info);
        ServerSession f ({ "--refuse", c.info });
        ASSERT_TRUE (f.session.connectToSocket ("127.0.0.1", f.server.getPort(), 3000));
        ASSERT_TRUE (pumpUntil ([&] { return f.broadcasts.count (SessionText::serverDisconnected) == 1; }));
        EXPECT_TRUE (f.log.contains (" conn rsp, granted: 0, num equip: 0"));
        EXPECT_EQ (f.session.getConnectionState(), 0);
        if (c.told != nullptr)
        {
            EXPECT_EQ (f.broadcasts.count (c.told), 1);
            EXPECT_LT (f.broadcasts.indexOf (c.told), f.broadcasts.indexOf (SessionText::serverDisconnected));
        }
        for (const char* other : { SessionText::invalidChannelCount, SessionText::invalidPluginVersion })
        {
            if (c.told != other)
            {
                EXPECT_EQ (f.broadcasts.count (other), 0);
            }
        }
        EXPECT_EQ (f.broadcasts.count (SessionText::serverConnected), 0);
    }
}

TEST (SessionDispatchTest, GrantFillsTheUnitsAndChainsAndBroadcastsInOrder)
{
    ServerSession f ({ "--news", "Maintenance on Friday", "--server-name", "Stand-in" });
    ASSERT_TRUE (f.connect());
    ASSERT_TRUE (pumpUntil ([&] { return f.broadcasts.count (SessionText::serverConnected) == 1; }));

    const auto units = f.session.getEquipList();
    for (int id : { 11, 12, 13, 14, 15, 16, 17, 18, 90 })
        EXPECT_EQ (units.count (id), 1u) << id;
    const auto chains = f.session.getChainList();
    EXPECT_EQ (chains.size(), 5u);
    EXPECT_TRUE (units.at (11)->chainStart);
    EXPECT_TRUE (units.at (13)->chainStart);
    EXPECT_FALSE (units.at (14)->chainStart);

    const int listed = f.broadcasts.indexOf (SessionText::serverEquipListUpdated);
    const int reset = f.broadcasts.indexOf (SessionText::sessionReset);
    const int connected = f.broadcasts.indexOf (SessionText::serverConnected);
    EXPECT_GE (listed, 0);
    EXPECT_LT (listed, reset);
    EXPECT_LT (reset, connected);
    EXPECT_EQ (f.session.getNews(), "Maintenance on Friday");
    EXPECT_EQ (f.session.getServerName(), "Stand-in");
    EXPECT_TRUE (f.rack().isValid()) << "the grant sends the (empty) rack";

    f.disconnect();
}

// Rows naming an unknown unit are left out; the others keep their row number.
TEST (SessionDispatchTest, ConfigurationFromTheServerRewritesTheRack)
{
    ServerSession f;
    ASSERT_TRUE (f.connect());
    f.rack().setProperty ("selected", 3, nullptr);
    f.rack().appendChild (juce::ValueTree ("pos0"), nullptr);

    ASSERT_TRUE (f.server.control ("configure 11:11,4242:4242,12:200,13:14,77:12"));
    ASSERT_TRUE (pumpUntil ([&] { return f.broadcasts.count (SessionText::receivedConfig) == 1; }));

    const auto rack = f.rack();
    ASSERT_EQ (rack.getNumChildren(), 3);
    struct Want { const char* type; int left, right; };
    const Want want[] = { { "pos0", 11, 11 }, { "pos2", 12, 200 }, { "pos3", 13, 14 } };
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (rack.getChild (i).getType().toString(), want[i].type);
        EXPECT_EQ ((int) rack.getChild (i).getProperty ("left"), want[i].left);
        EXPECT_EQ ((int) rack.getChild (i).getProperty ("right"), want[i].right);
    }
    EXPECT_EQ ((int) rack.getProperty ("selected"), 3);
    EXPECT_TRUE (f.log.contains (" received config"));
    f.disconnect();
}

// Numbers are applied at once only while the host is stopped; a text (marker 1.99) always.
TEST (SessionDispatchTest, IndicatorsAtOnceWhileStoppedAndInBandWhilePlaying)
{
    ServerSession f;
    ASSERT_TRUE (f.connect());
    const auto unit = f.session.getEquipList().at (11);

    ASSERT_TRUE (f.server.control ("indicator 11 0 0.25"));
    ASSERT_TRUE (waitUntil ([&] { return unit->getIndicator (0) == 0.25; }));
    ASSERT_TRUE (f.server.control ("indicator 11 1 1.99 -3 dB"));
    ASSERT_TRUE (waitUntil ([&] { return unit->getDisplayText (1) == "-3 dB"; }));

    SessionTestAccess::setHostPlaying (f.session, true);
    ASSERT_TRUE (f.server.control ("indicator 11 0 0.75"));
    ASSERT_TRUE (f.server.control ("indicator 11 0 1.990001"));
    ASSERT_TRUE (f.server.control ("indicator 11 2 1.99 GR"));
    ASSERT_TRUE (waitUntil ([&] { return unit->getDisplayText (2) == "GR"; }));
    f.drain();
    EXPECT_EQ (unit->getIndicator (0), 0.25) << "a number waits for its audio while the host plays";
    SessionTestAccess::setHostPlaying (f.session, false);
    f.disconnect();
}

// The server changes a unit while the client is connected; the client's record follows.
TEST (SessionDispatchTest, UnitRecordFollowsTheServersStatus)
{
    ServerSession f;
    ASSERT_TRUE (f.connect());
    const auto unit = f.session.getEquipList().at (12);
    const struct
    {
        const char* command;
        int state, inUse;
        float minPerCredit;
    } steps[] {
        { "unit-state 12 reserved", Equip::stateReserved, Equip::useFree, 0.0f },
        { "unit-cost 12 2.5", Equip::stateReserved, Equip::useFree, 2.5f },
        { "unit-state 12 elsewhere", Equip::stateFree, Equip::useElsewhere, 2.5f },
        { "unit-state 12 free", Equip::stateFree, Equip::useFree, 2.5f },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.command);
        ASSERT_TRUE (f.server.control (step.command));
        EXPECT_TRUE (waitUntil ([&] {
            const auto status = unit->getStatus();
            return status.state == step.state && status.inUse == step.inUse && status.minPerCredit == step.minPerCredit;
        }));
    }
    f.disconnect();
}

TEST (SessionDispatchTest, StatusAndQueueReports)
{
    ServerSession f ({ "--credits", "42.5", "--status-ms", "100" });
    ASSERT_TRUE (f.connect());
    ASSERT_TRUE (waitUntil ([&] { return f.session.getCreditBalance() == 42.5f; }));

    // Within the second after the grant's reset an underflow is not reported. On a slow machine
    // the second may be over before the report arrives: only a window still open proves anything.
    ASSERT_TRUE (f.server.control ("underflow"));
    f.drain();
    pumpUntil ([] { return false; }, 100);
    const auto early = f.broadcasts.count (SessionText::serverUnderflow);
    if (f.session.isTimerRunning (Session::resetSettleTimer))
    {
        EXPECT_EQ (early, 0);
    }

    ASSERT_TRUE (pumpUntil ([&] { return ! f.session.isTimerRunning (Session::resetSettleTimer); }, 3000));
    ASSERT_TRUE (f.server.control ("underflow"));
    EXPECT_TRUE (pumpUntil ([&] { return f.broadcasts.count (SessionText::serverUnderflow) == early + 1; }));
    EXPECT_FALSE (f.log.contains (" received msg: QUEUE_SIZE"));
    EXPECT_FALSE (f.log.contains (" received msg: STATUS_RSP"));
    f.disconnect();
}

// A type the client does not handle ends the connection; a payload that does not parse, or
// invalid text, is dropped and the stream goes on.
TEST (SessionDispatchTest, ServerFaults)
{
    struct Case
    {
        const char* fault;
        const char* received; // nullptr: no "received msg" line expected
        const char* exception;
        bool disconnects;
    };
    const Case cases[] = {
        { "unhandled-type", " received msg: AUDIO_CMD", " exception: unknown message id: 6", true },
        { "unknown-type", " received msg: UNKNOWN_MSG", " exception: unknown message id: 30", true },
        { "bad-protobuf", nullptr, nullptr, false },
        { "invalid-utf8", nullptr, nullptr, false },
        { "bad-unit", nullptr, nullptr, false },
        { "bad-indicator", nullptr, nullptr, false },
        { "nan-status", nullptr, nullptr, false },
        { "nan-queue", nullptr, nullptr, false },
        { "negative-length", nullptr, nullptr, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fault);
        ServerSession f;
        ASSERT_TRUE (f.connect());
        ASSERT_TRUE (f.server.control (std::string ("fault ") + c.fault));
        if (c.disconnects)
        {
            ASSERT_TRUE (pumpUntil ([&] { return f.broadcasts.count (SessionText::serverDisconnected) == 1; }));
            EXPECT_TRUE (f.log.contains (c.received));
            EXPECT_TRUE (f.log.contains (c.exception));
            EXPECT_LT (f.log.indexOf (c.received), f.log.indexOf (c.exception));
            EXPECT_EQ (f.session.getConnectionState(), 0);
            continue;
        }

        if (std::string (c.fault) == "invalid-utf8")
        {
            EXPECT_TRUE (waitUntil ([&] {
                for (const auto& l : f.log.lines())
                    if (l.rfind (" protobuf: ", 0) == 0)
                        return true;
                return false;
            })) << "the parser's complaint goes to the log";
        }

        // The stream goes on: the next frame is handled.
        ASSERT_TRUE (f.server.control ("indicator 12 0 1.99 next"));
        const auto unit = f.session.getEquipList().at (12);
        EXPECT_TRUE (waitUntil ([&] { return unit->getDisplayText (0) == "next"; }));
        EXPECT_EQ (f.session.getConnectionState(), Session::connected);
        EXPECT_TRUE (std::isfinite (f.session.getCreditBalance()));
        EXPECT_TRUE (std::isfinite (f.session.getServerQueueMs()));
        f.disconnect();
    }
}

namespace
{
/** The resident memory of this process, in bytes. */
size_t residentBytes()
{
    size_t pages = 0, resident = 0;
    if (auto* f = std::fopen ("/proc/self/statm", "r"))
    {
        if (std::fscanf (f, "%zu %zu", &pages, &resident) != 2)
            resident = 0;
        std::fclose (f);
    }
    return resident * (size_t) sysconf (_SC_PAGESIZE);
}

} // namespace

// A server's reply is outside input: a small reply naming many units and many chains, or a
// configuration of many rows, must not make the client's memory or the rack grow with their
// product. The chains share one map of the units; the rack takes nine rows.
TEST (SessionDispatchTest, LargeRepliesStayBounded)
{
    struct Case
    {
        const char* name;
        int units, chains;
        size_t maxGrowth;
    };
    const Case cases[] = {
        { "1000 units, 4000 chains", 1000, 4000, 5u << 20 },
        { "20000 units, 1000 chains", 20000, 1000, 64u << 20 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ServerSession f;
        // The first grant builds the audio path and the rest that any grant makes.
        SessionTestAccess::receive (f.session, grantWith (0, 0));
        ASSERT_TRUE (pumpUntil ([&] { return f.broadcasts.count (SessionText::serverConnected) == 1; }));
        f.drain();

        const auto payload = grantWith (c.units, c.chains);
        const auto before = residentBytes();
        const auto started = juce::Time::getMillisecondCounterHiRes();
        SessionTestAccess::receive (f.session, payload);
        ASSERT_TRUE (pumpUntil ([&] { return f.broadcasts.count (SessionText::serverConnected) == 2; }, 60000));
        const auto tookMs = juce::Time::getMillisecondCounterHiRes() - started;
        const auto grown = residentBytes() - std::min (before, residentBytes());

        EXPECT_EQ (f.session.getEquipList().size(), (size_t) c.units);
        const auto chains = f.session.getChainList();
        ASSERT_EQ (chains.size(), (size_t) c.chains);
        EXPECT_EQ (chains.begin()->second->equipment->size(), (size_t) c.units);
#ifndef TESSIVAR_TEST_SANITIZED
        // A sanitizer's allocator keeps freed memory back for a while, so only a plain build
        // shows what the reply itself costs.
        EXPECT_LT (grown, c.maxGrowth) << "grew by " << grown / 1024 << " KiB";
#else
        (void) grown;
#endif
        EXPECT_LT (tookMs, 5000.0 * PacedAudioThread::slowdown());

        // Ten thousand rows of known units: the rack takes its nine positions.
        ClientAudio::msg_base configure;
        configure.set_msg_type (ClientAudio::msg_base::CONFIGURE);
        for (int i = 0; i < 10000; ++i)
        {
            auto& row = *configure.mutable_configure()->add_rows();
            row.set_left_id (1 + i % c.units);
            row.set_right_id (row.left_id());
        }
        const auto bytes = configure.SerializeAsString();
        SessionTestAccess::receive (f.session, juce::MemoryBlock (bytes.data(), bytes.size()));
        ASSERT_TRUE (pumpUntil ([&] { return f.broadcasts.count (SessionText::receivedConfig) == 1; }));
        f.drain();
        EXPECT_EQ (f.rack().getNumChildren(), Session::maxRackPositions);
        EXPECT_EQ (f.log.count (" received config, rows beyond the rack dropped: 9991"), 1);
        SessionTestAccess::setConnectionState (f.session, Session::notConnected);
    }
}

// The frames of one read reach the thread "Session" together and are handled in their order;
// when the stream ends in the same read, the loss is handled after them.
TEST (SessionDispatchTest, TheMessagesOfAReadAreHandledInOrderBeforeALossThatEndsIt)
{
    ServerSession f;
    ClientAudio::msg_base configure;
    configure.set_msg_type (ClientAudio::msg_base::CONFIGURE);
    auto& row = *configure.mutable_configure()->add_rows();
    row.set_left_id (1);
    row.set_right_id (1);
    const auto bytes = configure.SerializeAsString();

    SessionTestAccess::receiveFrame (f.session, grantWith (1, 1));
    SessionTestAccess::receiveFrame (f.session, juce::MemoryBlock (bytes.data(), bytes.size()));
    SessionTestAccess::reportLoss (f.session);
    ASSERT_TRUE (pumpUntil ([&] { return f.broadcasts.count (SessionText::serverDisconnected) == 1; }));
    f.drain();

    const int connected = f.broadcasts.indexOf (SessionText::serverConnected);
    const int configured = f.broadcasts.indexOf (SessionText::receivedConfig);
    const int lost = f.broadcasts.indexOf (SessionText::serverDisconnected);
    EXPECT_GE (connected, 0);
    EXPECT_GT (configured, connected);
    EXPECT_GT (lost, configured);
    EXPECT_EQ (f.rack().getNumChildren(), 1);
}
