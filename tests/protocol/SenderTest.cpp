// The sender: queue limits, dropping audio, failed and stuck writes, and whole frames from many
// threads at once.
#include <gtest/gtest.h>

#include "helpers/LogCapture.h"
#include "helpers/LoopbackConnection.h"
#include "helpers/RecordingSender.h"
#include "helpers/TestFraming.h"
#include "protocol/Sender.h"
#include "session/SessionTexts.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <csignal>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

using tessivar::test::LogCapture;
using tessivar::test::RecordingSender;
using tessivar::test::LoopbackConnection;
using tessivar::test::waitUntil;
using Msg = ClientAudio::msg_base;

namespace
{
// Builds the form in which the captured log holds a sender's line, so the tests compare whole
// lines, prefix included. A bare SenderText constant would not equal a captured line.
std::string senderLine (const std::string& text) { return ":0 " + text; }

Sender::MessagePtr makeMessage (Msg::msg_type_e type)
{
    auto m = std::make_shared<Msg>();
    m->set_msg_type (type);
    return m;
}

// Builds an audio message whose data field is exactly the given number of bytes. The tests use the
// length to overfill a socket or to carry a counter, and nothing checks the byte value itself.
Sender::MessagePtr makeAudio (int channel, size_t bytes)
{
    auto m = makeMessage (Msg::AUDIO);
    auto* audio = m->mutable_audio();
    audio->set_channel (channel);
    audio->set_data (std::string (bytes, '\x5a'));
    return m;
}

// The log capture is a member, so it exists before the body of a test creates a sender and is
// destroyed after it. Lines that a send thread writes while it is being stopped are therefore
// still captured.
class SenderTest : public ::testing::Test
{
protected:
    // Writing to a socket whose other end is closed raises SIGPIPE, which by default ends the
    // whole process. Ignored, the write returns an error instead, and that error is what the
    // failure tests look at.
    void SetUp() override { std::signal (SIGPIPE, SIG_IGN); }
    LogCapture log;
};
} // namespace

TEST_F (SenderTest, SenderThatIsNotRunningDropsSilently)
{
    RecordingSender sender (false);
    EXPECT_NO_THROW (sender.send (makeMessage (Msg::CONFIGURE)));
    std::vector<Sender::MessagePtr> several { makeMessage (Msg::AUDIO), makeMessage (Msg::AUDIO) };
    EXPECT_NO_THROW (sender.send (several));
    // The list is emptied although nothing was queued, so an empty list after send does not tell
    // the caller that its messages will be written.
    EXPECT_TRUE (several.empty());
    EXPECT_EQ (sender.getQueueSize(), 0u);
    EXPECT_TRUE (log.lines().empty());
}

TEST_F (SenderTest, QueueTakesThreeHundredThousandAndOneThenThrows)
{
    RecordingSender sender (true);
    sender.start();
    ASSERT_TRUE (log.waitFor (senderLine (SenderText::threadStart)));

    sender.send (makeMessage (Msg::CONFIGURE)); // taken by the thread, whose write is held
    ASSERT_TRUE (sender.waitForWrites (1));

    // One message is queued over and over. The queue holds pointers, so filling it to the limit
    // costs no new message per entry.
    const auto shared = makeMessage (Msg::SET_CONTROL);
    // Leaves maxQueued - 1 messages waiting, because the loop stops one short and the CONFIGURE
    // message has already left the queue for the held write.
    for (size_t i = 0; i + 1 < Sender::maxQueued; ++i)
        sender.send (shared);

    // Messages queued together: those that fit are queued, the rest stay with the caller.
    std::vector<Sender::MessagePtr> several (4, shared);
    try
    {
        sender.send (several);
        FAIL() << "the queue took a list beyond its limit";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ (e.what(), SenderText::queueFull);
    }
    // The queue accepts a message while it holds no more than maxQueued. Starting from maxQueued -
    // 1, the first two of the four fit and bring it to maxQueued + 1, then the third throws and
    // two stay in the caller's list.
    EXPECT_EQ (several.size(), 2u);
    EXPECT_EQ (sender.getQueueSize(), Sender::maxQueued + 1);

    try
    {
        sender.send (shared);
        FAIL() << "the queue took one message too many";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ (e.what(), SenderText::queueFull);
    }
    // A refused message leaves the queue as it was, so a caller that catches the exception has
    // lost only the message it tried to add.
    EXPECT_EQ (sender.getQueueSize(), Sender::maxQueued + 1);
}

TEST_F (SenderTest, ClearAudioDropsExactlyTheAudioTypesAndKeepsOrder)
{
    RecordingSender sender (true);
    sender.start();
    sender.send (makeMessage (Msg::PING_REQ));
    ASSERT_TRUE (sender.waitForWrites (1));

    // Starts with the PING_REQ that the send thread already holds. It has left the queue, so
    // clearAudio cannot reach it and it must still be written first.
    std::vector<int> expected { Msg::PING_REQ };
    for (int round = 0; round < 2; ++round)
        for (int type = 0; type <= 22; ++type)
        {
            // Each type number from 0 to 22 is queued once per round. The second round puts kept
            // types behind dropped ones, so a clear that stopped early or reordered the rest would
            // show in the written order.
            sender.send (makeMessage ((Msg::msg_type_e) type));
            if (type != Msg::INDICATOR && type != Msg::AUDIO && type != Msg::AUDIO_LINK_IND
                && type != Msg::OFFLINE_AUDIO)
                expected.push_back (type);
        }

    sender.clearAudio();
    EXPECT_TRUE (log.contains (senderLine (SenderText::clearAudio)));
    // One less than expected, since the PING_REQ in the held write is counted in the list but no
    // longer waits in the queue.
    EXPECT_EQ (sender.getQueueSize(), expected.size() - 1);

    sender.release();
    ASSERT_TRUE (sender.waitForWrites (expected.size()));
    EXPECT_EQ (sender.writtenTypes(), expected);
}

TEST_F (SenderTest, WhatQueuesDuringAWriteGoesOutInOrderInTheFewestBoundedWrites)
{
    RecordingSender sender (true);
    sender.start();
    sender.send (makeMessage (Msg::PING_REQ));
    ASSERT_TRUE (sender.waitForWrites (1)); // held: everything below waits in the queue

    // A backlog longer than one write's worth goes out in writes of at most maxPerWrite.
    const int types[] = { Msg::AUDIO, Msg::QUEUE_SIZE, Msg::AUDIO, Msg::SET_CONTROL, Msg::AUDIO_CMD };
    // The types repeat in a cycle of five that mixes audio with control messages, so grouping by
    // type inside a write would change the order compared below.
    std::vector<int> queued;
    for (size_t i = 0; i < Sender::maxPerWrite + 5; ++i)
        queued.push_back (types[i % std::size (types)]);
    for (const auto type : queued)
        sender.send (makeMessage ((Msg::msg_type_e) type));
    sender.release();
    // waitForWrites counts messages, not write calls: here it waits for 1 + maxPerWrite + 5
    // messages, which leave in just three writes.
    ASSERT_TRUE (sender.waitForWrites (1 + queued.size()));

    std::vector<int> expected { Msg::PING_REQ };
    expected.insert (expected.end(), queued.begin(), queued.end());
    EXPECT_EQ (sender.writtenTypes(), expected);
    // The held PING_REQ went alone. The backlog of maxPerWrite + 5 then fills one write to the
    // limit and leaves 5 for the next.
    EXPECT_EQ (sender.framesPerWrite(), (std::vector<size_t> { 1, Sender::maxPerWrite, 5 }));
    EXPECT_EQ (sender.getQueueSize(), 0u);
}

// Messages queued together leave in one write and in their order; a message queued alone after
// them leaves on its own, not held back by them.
TEST_F (SenderTest, MessagesQueuedTogetherLeaveInOneWriteAndInOrder)
{
    RecordingSender sender (false);
    sender.start();

    std::vector<int> expected;
    std::vector<size_t> expectedWrites;
    for (int round = 0; round < 50; ++round)
    {
        std::vector<Sender::MessagePtr> tick { makeMessage (Msg::QUEUE_SIZE), makeAudio (0, 100), makeAudio (1, 100) };
        sender.send (tick);
        EXPECT_TRUE (tick.empty());
        expected.insert (expected.end(), { Msg::QUEUE_SIZE, Msg::AUDIO, Msg::AUDIO });
        // Waiting until all three are written before queuing the next message keeps that message
        // out of their write. Without the wait the two sends could merge, and the expected counts
        // of 3, 1, 3, 1 would depend on timing.
        ASSERT_TRUE (sender.waitForWrites (expected.size()));
        expectedWrites.push_back (3);

        sender.send (makeMessage (Msg::SET_CONTROL));
        expected.push_back (Msg::SET_CONTROL);
        ASSERT_TRUE (sender.waitForWrites (expected.size()));
        expectedWrites.push_back (1);
    }
    EXPECT_EQ (sender.writtenTypes(), expected);
    EXPECT_EQ (sender.framesPerWrite(), expectedWrites);

    // An empty list is accepted and adds nothing to the queue.
    std::vector<Sender::MessagePtr> none;
    sender.send (none);
    EXPECT_EQ (sender.getQueueSize(), 0u);
}

// A write in turn with the queue for one type: the queued messages of that type go first, in
// their order, whichever of the send thread and the caller takes the socket first once the write
// in progress ends; other queued types keep their place in the queue.
TEST_F (SenderTest, AWriteInTurnFollowsTheQueuedMessagesOfItsType)
{
    // The command number serves as a label. It is read back from the written payload, which tells
    // messages of the same type OFFLINE apart.
    auto offline = [] (int cmd) {
        auto m = makeMessage (Msg::OFFLINE);
        m->mutable_offline()->set_cmd ((ClientAudio::msg_offline::offline_cmd_e) cmd);
        return m;
    };
    for (int round = 0; round < 20; ++round)
    {
        SCOPED_TRACE (round);
        // Each round gets its own sender, so every race starts from the same state: one write
        // held, and OFFLINE 0, AUDIO and OFFLINE 4 waiting.
        RecordingSender sender (true);
        sender.start();
        sender.send (makeMessage (Msg::PING_REQ));
        ASSERT_TRUE (sender.waitForWrites (1)); // the send thread is inside that write
        sender.send (offline (0));
        sender.send (makeAudio (0, 10));
        sender.send (offline (4));

        // Runs on its own thread because the call cannot write while the first write is held, and
        // this thread has to go on to release it.
        std::thread writer ([&] { sender.sendNowInTurn ({ offline (1), makeMessage (Msg::OFFLINE_AUDIO) }, Msg::OFFLINE); });
        std::this_thread::sleep_for (std::chrono::milliseconds (round % 3)); // the writer waits, or not yet
        sender.release();
        writer.join();
        // Six messages in all: PING_REQ, the three that were queued and the two from the writer.
        // The writer's return does not mean that the queue is empty, as the AUDIO message may
        // still be waiting for the send thread.
        ASSERT_TRUE (sender.waitForWrites (6));

        // Only OFFLINE and OFFLINE_AUDIO messages are put in the order list. The place of AUDIO
        // depends on which thread takes the socket first, so for AUDIO the test checks just that
        // it was written once.
        std::vector<std::string> order;
        for (const auto& w : sender.writes())
        {
            Msg m;
            m.ParseFromString (w.payload);
            if (w.type == Msg::OFFLINE)
                order.push_back (std::to_string ((int) m.offline().cmd()));
            else if (w.type == Msg::OFFLINE_AUDIO)
                order.push_back ("a");
        }
        EXPECT_EQ (order, (std::vector<std::string> { "0", "4", "1", "a" }));
        const auto types = sender.writtenTypes();
        EXPECT_EQ (types.front(), Msg::PING_REQ);
        EXPECT_EQ (std::count (types.begin(), types.end(), (int) Msg::AUDIO), 1);
    }
}

TEST_F (SenderTest, DestroyingWithMessagesQueuedWritesNoneOfThem)
{
    // The counter lives outside the sender's scope, so it can be read after the destructor has
    // finished and no further write can happen.
    std::atomic<int> writes { 0 };
    {
        RecordingSender sender (true, &writes);
        sender.start();
        sender.send (makeMessage (Msg::CONFIGURE));
        ASSERT_TRUE (sender.waitForWrites (1));
        for (int i = 0; i < 10; ++i)
            sender.send (makeMessage (Msg::SET_CONTROL));
    } // the held write is released only after the thread was told to end
    EXPECT_EQ (writes.load(), 1);
    EXPECT_FALSE (log.contains (senderLine ("thread Sender did not exit!")));
}

// A write that the socket takes only in part, on the send thread and with sendNow.
TEST_F (SenderTest, ShortWriteFailsTheSend)
{
    for (const bool onSendThread : { true, false })
    {
        SCOPED_TRACE (onSendThread ? "send thread" : "sendNow");
        log.clear();
        LoopbackConnection loop;
        ASSERT_TRUE (loop.isOpen());
        loop.setClientSendTimeout (100); // the peer never reads: send() gives up part-way

        Sender sender (&loop.connection, loop.shutdownHandle(), 1500);
        sender.start();
        // One mebibyte is meant to exceed what the socket buffers take while nobody reads, so the
        // write makes some progress and then stalls until the 100 ms send timeout.
        const auto big = makeAudio (0, 1024 * 1024);
        const auto failure = senderLine (SenderText::exceptionPrefix + std::string (SenderText::sendFailed));

        if (onSendThread)
        {
            sender.send (big);
            // A failed write ends the send thread. Once it has stopped, the order of the log lines
            // is final and the indices can be compared.
            ASSERT_TRUE (waitUntil ([&] { return ! sender.isRunning(); }));
            const int failedAt = log.indexOf (failure);
            const int stoppedAt = log.indexOf (senderLine (SenderText::threadStop));
            ASSERT_GE (failedAt, 0);
            EXPECT_GT (stoppedAt, failedAt);
            EXPECT_TRUE (loop.drainUntilClosed()) << "the socket was not shut down";

            // After the failure the sender acts like one that was never started: messages are
            // dropped without an exception and do not pile up in the queue.
            EXPECT_NO_THROW (sender.send (makeMessage (Msg::CONFIGURE)));
            EXPECT_EQ (sender.getQueueSize(), 0u);
        }
        else
        {
            EXPECT_NO_THROW (sender.sendNow (big));
            EXPECT_TRUE (log.contains (failure));
            EXPECT_TRUE (sender.isRunning()) << "sendNow must not end the send thread";
            // Sleeps longer than the 1500 ms watchdog limit given to the constructor. A watchdog
            // still armed after the failed sendNow would log its timeout within this time.
            std::this_thread::sleep_for (std::chrono::milliseconds (1700));
            EXPECT_FALSE (log.contains (senderLine (SenderText::timeout))) << "watchdog left running";
        }
    }
}

TEST_F (SenderTest, WatchdogCutsAWriteToAPeerThatStoppedReading)
{
    LoopbackConnection loop;
    ASSERT_TRUE (loop.isOpen());

    Sender sender (&loop.connection, loop.shutdownHandle(), 300);
    sender.start();
    const auto started = juce::Time::getMillisecondCounter();
    sender.send (makeAudio (1, 8 * 1024 * 1024));

    ASSERT_TRUE (log.waitFor (senderLine (SenderText::timeout)));
    // Checks that the watchdog did not fire early. The 10 ms of slack below the 300 ms limit
    // allows for coarse clocks, and the unsigned subtraction stays right if the counter wraps.
    EXPECT_GE (juce::Time::getMillisecondCounter() - started, 290u);
    ASSERT_TRUE (waitUntil ([&] { return ! sender.isRunning(); }));

    // The order shows cause and effect: the watchdog gives up first, that makes the blocked write
    // fail, and the failure then ends the thread.
    const int timeoutAt = log.indexOf (senderLine (SenderText::timeout));
    const int failedAt = log.indexOf (senderLine (SenderText::exceptionPrefix + std::string (SenderText::sendFailed)));
    const int stoppedAt = log.indexOf (senderLine (SenderText::threadStop));
    EXPECT_LT (timeoutAt, failedAt);
    EXPECT_LT (failedAt, stoppedAt);
}

// Two threads queue, two write at once and one writes batches while the peer reads: every frame
// arrives whole and each thread's messages arrive in the order it sent them.
TEST_F (SenderTest, WritersOnFiveThreadsNeverInterleaveFrames)
{
    LoopbackConnection loop;
    ASSERT_TRUE (loop.isOpen());
    Sender sender (&loop.connection, loop.shutdownHandle());
    sender.start();

    constexpr int perThread = 400;
    constexpr int threads = 5; // two queue, two write one at a time, one writes batches of ten

    // These three are written by the reader thread alone and read here only after it is joined, so
    // they need no lock.
    std::map<int, int> nextCounter;
    int frames = 0;
    std::string readerError;
    std::thread reader ([&] {
        tessivar::test::framing::FrameSplitter splitter;
        const auto giveUpAt = juce::Time::getMillisecondCounter() + 20000;
        std::vector<char> buffer (65536);
        while (frames < perThread * threads)
        {
            std::string payload;
            const auto result = splitter.next (payload);
            if (result == tessivar::test::framing::FrameSplitter::Result::stopped)
            {
                readerError = "bad frame header after " + std::to_string (frames) + " frames";
                return;
            }
            if (result == tessivar::test::framing::FrameSplitter::Result::needMore)
            {
                // Waits in steps of 100 ms so that a stalled stream is noticed. Past the 20 second
                // limit a further idle step leaves n at -1 and the reader stops with an error
                // instead of hanging the test.
                const int ready = loop.peer->waitUntilReady (true, 100);
                if (ready == 0 && juce::Time::getMillisecondCounter() < giveUpAt)
                    continue;
                const int n = ready > 0 ? loop.peer->read (buffer.data(), (int) buffer.size(), false) : -1;
                if (n <= 0)
                {
                    readerError = "stream ended";
                    return;
                }
                splitter.feed (std::string (buffer.data(), (size_t) n));
                continue;
            }
            Msg m;
            if (! m.ParseFromString (payload))
            {
                readerError = "payload does not parse";
                return;
            }
            // Recovers who sent the message and its position. For audio the thread is the channel
            // and the counter is the length divided by 100: message 12 has 12 * 100 + 7 = 1207
            // bytes, and 1207 / 100 gives 12 again.
            int thread = 0, counter = 0;
            if (m.msg_type() == Msg::SET_CONTROL)
            {
                thread = m.set_control().equip_id();
                counter = m.set_control().ctrl_id();
            }
            else
            {
                thread = m.audio().channel();
                counter = (int) (m.audio().data().size() / 100);
            }
            if (counter != nextCounter[thread])
            {
                readerError = "thread " + std::to_string (thread) + " out of order";
                return;
            }
            ++nextCounter[thread];
            ++frames;
        }
    });

    std::vector<std::thread> writers;
    // The thread number is captured by value because the loop changes t while the threads run.
    // Everything else is shared by reference and outlives the threads, which are joined below.
    for (int t = 0; t < threads; ++t)
        writers.emplace_back ([&, t] {
            for (int i = 0; i < perThread; ++i)
            {
                if (t < 2)
                {
                    auto m = makeMessage (Msg::SET_CONTROL);
                    m->mutable_set_control()->set_equip_id (t);
                    m->mutable_set_control()->set_ctrl_id (i);
                    sender.send (m);
                }
                else if (t < 4)
                {
                    // Sizes grow with the counter, which the reader recovers from the length.
                    sender.sendNow (makeAudio (t, (size_t) i * 100 + 7));
                }
                else if (i % 10 == 0)
                {
                    // Thread 4 acts on every tenth step and sends ten messages each time, numbered
                    // i to i + 9, so it too sends 400 in total and the reader can treat it like
                    // the others.
                    std::vector<Sender::MessagePtr> batch;
                    for (int k = i; k < i + 10; ++k)
                        batch.push_back (makeAudio (t, (size_t) k * 100 + 7));
                    sender.sendNow (batch);
                }
            }
        });
    for (auto& w : writers)
        w.join();

    reader.join();
    EXPECT_EQ (readerError, "");
    EXPECT_EQ (frames, perThread * threads);
    EXPECT_FALSE (log.contains (senderLine (SenderText::timeout)));
}
