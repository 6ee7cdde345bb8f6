// The client connection's reading and writing of frames, the way the client's session receives
// them: a raw server socket on loopback writes hand-made byte streams to a ServerConnection.

#include <gtest/gtest.h>

#include "helpers/LogCapture.h"
#include "helpers/LoopbackListener.h"
#include "helpers/ScopedLogCapture.h"
#include "helpers/TestFraming.h"
#include "helpers/TestSocket.h"
#include "protocol/Framing.h"
#include "protocol/Messages.h"
#include "protocol/ServerConnection.h"
#include "session/SessionTexts.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
namespace fr = tessivar::test::framing;
using ClientAudio::msg_base;
using tessivar::test::LoopbackListener;
using tessivar::test::scaledMs;
using tessivar::test::TestSocket;
using tessivar::test::waitUntil;

std::string bytesOf (const juce::MemoryBlock& block)
{
    return std::string (static_cast<const char*> (block.getData()), block.getSize());
}

Messages::MsgPtr parse (const std::string& payload)
{
    return Framing::parseMessage (payload.data(), payload.size());
}

const std::string invalidUtf8 = "ab\xC3\x28z";

/** A client connection that records every delivered payload and counts the loss reports.
    Owned by the test; disconnects before it is destroyed. */
class RecordingConnection : public ServerConnection
{
public:
    ~RecordingConnection() override { disconnect(); }

    void connectionMade() override {}

    void connectionLost() override
    {
        std::lock_guard<std::mutex> l (lock);
        ++losses;
        changed.notify_all();
    }

    void messageReceived (const juce::MemoryBlock& data) override
    {
        std::lock_guard<std::mutex> l (lock);
        deliveries.push_back (bytesOf (data));
        changed.notify_all();
    }

    void framesDelivered() override
    {
        std::lock_guard<std::mutex> l (lock);
        endOfReadAfter = deliveries.size();
    }

    /** How many payloads had arrived when the reader last said that a read's frames were all
        delivered. */
    size_t deliveredByEndOfRead()
    {
        std::lock_guard<std::mutex> l (lock);
        return endOfReadAfter;
    }

    /** Waits until at least count payloads arrived (and, with untilLost, the loss was reported). */
    bool waitFor (size_t count, bool untilLost, int timeoutMs)
    {
        std::unique_lock<std::mutex> l (lock);
        return changed.wait_for (l, std::chrono::milliseconds (timeoutMs),
                                 [&] { return deliveries.size() >= count && (losses > 0 || ! untilLost); });
    }

    std::vector<std::string> received()
    {
        std::lock_guard<std::mutex> l (lock);
        return deliveries;
    }

    int numLosses()
    {
        std::lock_guard<std::mutex> l (lock);
        return losses;
    }

    /** Forgets what was recorded, for the next connection. */
    void clear()
    {
        std::lock_guard<std::mutex> l (lock);
        deliveries.clear();
        endOfReadAfter = 0;
        losses = 0;
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::string> deliveries;
    size_t endOfReadAfter = 0;
    int losses = 0;
};

/** A client connection joined to a raw server socket over loopback. */
struct ConnectedPair
{
    LoopbackListener listener;
    RecordingConnection client;
    TestSocket server;

    bool open()
    {
        if (! listener.isOpen() || ! client.connectToSocket ("127.0.0.1", listener.port(), 2000))
            return false;
        server = listener.accept (2000);
        return server.isOpen();
    }
};

const std::string pingRspPayload = fr::varintField (1, msg_base::PING_RSP);
} // namespace

TEST (ProtocolTest, ConnectionWritesTheSameFrameAsFrameMessage)
{
    ConnectedPair pair;
    ASSERT_TRUE (pair.open());

    const auto msg = Messages::makeSetControl (5, 2, 0.5f);
    juce::MemoryBlock payload;
    ASSERT_TRUE (Framing::serialisePayload (*msg, payload));
    ASSERT_TRUE (pair.client.sendMessage (payload));

    std::string raw;
    const auto received = pair.server.readFrame (2000, &raw);
    ASSERT_TRUE (received.has_value());
    EXPECT_EQ (fr::toHex (raw), fr::toHex (bytesOf (Framing::frameMessage (*msg))));
    EXPECT_EQ (fr::toHex (raw), "2C 9E B4 F2 0D 00 00 00 08 07 4A 09 08 05 10 02 1D 00 00 00 3F");
}

TEST (ProtocolTest, ConnectionSkipsEmptyAndNegativeLengthsAndGoesOnAfterABadPayload)
{
    const std::string badText = fr::varintField (1, msg_base::CONN_RSP) + fr::lengthField (3, fr::lengthField (2, invalidUtf8));
    const std::string indicator = fr::varintField (1, msg_base::INDICATOR)
                                  + fr::lengthField (10, fr::varintField (1, 4) + fr::varintField (2, 1) + fr::fixed64Field (4, 0.75));
    const std::string stream = fr::header (fr::headerWord, 0x80000000u) + fr::frame (pingRspPayload)
                               + fr::header (fr::headerWord, 0) + fr::header (fr::headerWord, 0xFFFFFFFFu)
                               + fr::frame (badText) + fr::frame (indicator);

    // The test-side splitter follows the same rules as the connection below.
    fr::FrameSplitter splitter;
    splitter.feed (stream);
    std::vector<std::string> split;
    for (std::string p; splitter.next (p) == fr::FrameSplitter::Result::frame;)
        split.push_back (p);
    EXPECT_EQ (splitter.numSkipped(), 3);

    ConnectedPair pair;
    ASSERT_TRUE (pair.open());
    ASSERT_TRUE (pair.server.sendAll (stream));
    ASSERT_TRUE (pair.client.waitFor (3, false, 3000));
    std::this_thread::sleep_for (std::chrono::milliseconds (100)); // nothing further may arrive

    const auto received = pair.client.received();
    ASSERT_EQ (received.size(), 3u);
    EXPECT_EQ (received, split);

    const auto ping = parse (received[0]);
    ASSERT_NE (ping, nullptr);
    EXPECT_EQ (ping->msg_type(), msg_base::PING_RSP);
    EXPECT_EQ (parse (received[1]), nullptr);
    const auto ind = parse (received[2]);
    ASSERT_NE (ind, nullptr);
    EXPECT_EQ (ind->indicator().equip_id(), 4);
    EXPECT_EQ (ind->indicator().value(), 0.75);

    EXPECT_EQ (pair.client.numLosses(), 0);
    EXPECT_TRUE (pair.client.isConnected());
}

TEST (ProtocolTest, FramesCutAnywhereByTheStreamArriveWholeAndInOrder)
{
    // The reader takes whatever has arrived in one read: frames that come together, a frame
    // cut inside its header or its payload, and one longer than a read, all come out whole.
    const std::string large (150000, '\x5A');
    const std::vector<std::string> payloads { pingRspPayload, "a", large, "bc", pingRspPayload };
    std::string stream;
    for (const auto& p : payloads)
        stream += fr::frame (p);

    const size_t cuts[] = { 3, 8, 9, 12, 15, 16, 70000, 150010, 150020 }; // inside headers and payloads
    ConnectedPair pair;
    ASSERT_TRUE (pair.open());
    size_t from = 0;
    for (const auto cut : cuts)
    {
        ASSERT_TRUE (pair.server.sendAll (stream.substr (from, cut - from)));
        from = cut;
        std::this_thread::sleep_for (std::chrono::milliseconds (5)); // read apart, as far as the reader goes
    }
    ASSERT_TRUE (pair.server.sendAll (stream.substr (from)));

    ASSERT_TRUE (pair.client.waitFor (payloads.size(), false, 5000));
    EXPECT_EQ (pair.client.received(), payloads);
    // Every read ends with word that its frames are all delivered.
    EXPECT_TRUE (waitUntil ([&] { return pair.client.deliveredByEndOfRead() == payloads.size(); }, scaledMs (2000)));
    EXPECT_EQ (pair.client.numLosses(), 0);
    EXPECT_TRUE (pair.client.isConnected());
    EXPECT_EQ (pair.client.getPeakReceiveBufferSize(), large.size());
}

TEST (ProtocolTest, ConnectionEndings)
{
    // Whatever goes wrong with the server's stream, the connection ends once with the loss
    // reported and, where the stream itself was at fault, one log line that says why. Nothing
    // is allocated for an announced length above the bound, a frame cut short is never
    // delivered, and the same connection object connects and reads again afterwards.
    constexpr auto bound = Framing::maxReceivedPayloadSize;
    const struct
    {
        const char* name;
        std::string bytes;
        bool closeAfter;
        std::vector<std::string> expected;
        const char* logged; // nullptr: no line of the reader's own
    } cases[] = {
        { "end of stream after a frame", fr::frame (pingRspPayload), true, { pingRspPayload }, nullptr },
        { "wrong header word", fr::header (0x2C9EB4F2u, 2) + "\x08\x0E" + fr::frame (pingRspPayload), false, {}, ConnectionText::wrongHeaderWord },
        { "a frame, then a wrong header word", fr::frame (pingRspPayload) + fr::header (0x2C9EB4F2u, 2) + "\x08\x0E", false, { pingRspPayload }, ConnectionText::wrongHeaderWord },
        { "header cut short", "\x2C\x9E\xB4\xF2", true, {}, ConnectionText::endedInHeader },
        { "payload cut short", fr::frame (pingRspPayload) + fr::header (fr::headerWord, 6) + pingRspPayload, true, { pingRspPayload }, ConnectionText::endedInPayload },
        { "largest signed length", fr::header (fr::headerWord, 0x7FFFFFFFu) + pingRspPayload, false, {}, ConnectionText::frameTooLarge },
        { "256 MiB", fr::header (fr::headerWord, 0x10000000u) + pingRspPayload, false, {}, ConnectionText::frameTooLarge },
        { "one byte above the bound", fr::header (fr::headerWord, (uint32_t) bound + 1) + pingRspPayload, false, {}, ConnectionText::frameTooLarge },
    };

    LoopbackListener listener;
    ASSERT_TRUE (listener.isOpen());
    RecordingConnection client;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScopedLogCapture log;
        client.clear();
        ASSERT_TRUE (client.connectToSocket ("127.0.0.1", listener.port(), 2000));
        auto server = listener.accept (2000);
        ASSERT_TRUE (server.isOpen());

        ASSERT_TRUE (server.sendAll (c.bytes));
        if (c.closeAfter)
            server.shutdownWrite();

        EXPECT_TRUE (client.waitFor (c.expected.size(), true, 3000));
        std::this_thread::sleep_for (std::chrono::milliseconds (50)); // room for a second report
        EXPECT_EQ (client.received(), c.expected);
        EXPECT_TRUE (waitUntil ([&] { return client.deliveredByEndOfRead() == c.expected.size(); }, scaledMs (2000)))
            << "a read ended without its word";
        EXPECT_EQ (client.numLosses(), 1);
        EXPECT_FALSE (client.isConnected());
        EXPECT_LE (client.getPeakReceiveBufferSize(), pingRspPayload.size() + 4) << "nothing of the announced size";
        if (c.logged != nullptr)
            EXPECT_TRUE (log.contains (c.logged)) << log.lines().joinIntoString ("\n");
        else
            EXPECT_FALSE (log.contains (" connection, ")) << log.lines().joinIntoString ("\n");

        EXPECT_TRUE (server.waitForEndOfStream (2000)) << "the client closed its end";
    }

    // And it connects again and reads as before.
    client.clear();
    ASSERT_TRUE (client.connectToSocket ("127.0.0.1", listener.port(), 2000));
    auto server = listener.accept (2000);
    ASSERT_TRUE (server.sendAll (fr::frame (pingRspPayload)));
    ASSERT_TRUE (client.waitFor (1, false, 3000));
    EXPECT_EQ (client.received(), std::vector<std::string> { pingRspPayload });
    EXPECT_TRUE (client.isConnected());
    client.disconnect();
    EXPECT_EQ (client.numLosses(), 1);
    client.disconnect();
    EXPECT_EQ (client.numLosses(), 1) << "one report per connection";
}
