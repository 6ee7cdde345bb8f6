#pragma once

#include <juce_events/juce_events.h>

#include "protocol/ServerConnection.h"

#include "ClientAudioMsgs.h"
#include "protocol/DeadlineTimer.h"
#include "protocol/SocketShutdownHandle.h"
#include "protocol/WakeEvent.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <vector>

/** The only writer of the connection to the audio server.

    send() queues a message for the thread "Sender", which writes the queue in order, what waits
    (up to maxPerWrite messages) in one socket write; sendNow() writes at once on the calling
    thread. Every write serialises its messages into frames and writes them with a single socket
    write under one lock, so frames of different threads never interleave. A write that has not
    returned after the watchdog period (12 s) has the socket shut down, which ends the write with
    a failure.

    Ownership: one per connection, made when the connection opens and held by std::shared_ptr by
    the Session and the offline engine; it goes when both have let go of it. The connection is
    not owned and must outlive the Sender. */
class Sender : private juce::Thread
{
public:
    using MessagePtr = std::shared_ptr<ClientAudio::msg_base>;

    static constexpr int defaultWatchdogMs = 12000;
    static constexpr size_t maxQueued = 300000;

    /** The most queued messages the thread "Sender" writes with one socket write. */
    static constexpr size_t maxPerWrite = 64;

    /** The connection is written through with its own framing (header word and length). The
        socket handle is the connection's socket, which the watchdog and a failed write shut
        down. watchdogMs is the time after which a write that has not returned is cut off.
        connectionGeneration is the connection's generation when its socket was made (see
        ServerConnection::getGeneration): the Sender writes only onto that socket, never onto a
        later connection's; 0 writes onto whichever socket is open. */
    Sender (ServerConnection* connection, SocketShutdownHandle socketHandle,
            int watchdogMs = defaultWatchdogMs, uint64_t connectionGeneration = 0);
    ~Sender() override;

    // [any]
    /** Starts the send thread (priority 8 on the 0..10 scale). */
    void start();

    /** Queues the message for the send thread. Drops it while the thread is not running and
        then returns false; throws std::runtime_error "send, queue full" when more than 300000
        wait. @returns true when it was queued. */
    bool send (MessagePtr message);

    /** Queues the messages for the send thread in their order, all under one look at the queue,
        moving them out of the vector, which is left empty. The thread wakes at most once for
        them, and they leave together (up to maxPerWrite in one write): for one piece of work
        that makes several messages at a time (a streaming tick). Drops them silently while the
        thread is not running; throws as send() does, with those that fit queued and the rest
        left in the vector. */
    void send (std::vector<MessagePtr>& messages);

    /** Writes the message at once on the calling thread, after a write already in progress.
        Never throws: a failure is logged. */
    void sendNow (MessagePtr message);

    /** Writes the messages at once on the calling thread, in order and with one socket write,
        after a write already in progress: for a thread that makes many small messages at a time
        (an upload's encoded packets). Never throws: a failure is logged. */
    void sendNow (const std::vector<MessagePtr>& messages);

    /** As sendNow, but in turn with the queue for one message type: every queued message of
        that type is taken out of the queue and written first, in its order, in the same write.
        For a writer whose at-once messages must not overtake ones of the same kind it queued
        earlier (the offline engine's commands and uploads). anyType takes the whole queue: what
        was queued before goes out first, on the calling thread. Never throws: a failure is
        logged. */
    void sendNowInTurn (const std::vector<MessagePtr>& messages, int queuedType);
    static constexpr int anyType = -1;

    /** Drops every queued INDICATOR, AUDIO, AUDIO_LINK_IND and OFFLINE_AUDIO message; the rest
        keep their order. A write in progress is not touched. */
    void clearAudio();

    /** Shuts the socket down: writes fail from now on and the connection's reader reports the
        connection lost. For a writer that finds the connection no longer drains. */
    void dropConnection() noexcept { shutdownSocket(); }

    /** Whether the send thread is running (false before start() and after a failed write). */
    bool isRunning() const { return isThreadRunning(); }

    size_t getQueueSize() const;

protected:
    // [any]
    /** Tells the send thread to end after the write in progress (no later message is written). */
    void requestStop();

    /** Ends the send thread and waits for it. A subclass that overrides writeFrame calls this
        from its own destructor, so that no write reaches it while it is being destroyed. */
    void stopSending();

    // [any] (under sendLock)
    /** Writes one frame with the given payload; true when the whole frame was written.
        Tests override this to stand in for the socket. */
    virtual bool writeFrame (const juce::MemoryBlock& payload);

    /** Writes numBytes of frames made back to back (header word, length, payload each) with one
        socket write; true when all of them were written. Without a connection (a test's
        stand-in for the socket) each frame's payload goes through writeFrame instead. */
    virtual bool writeFrames (const uint8_t* frames, size_t numBytes);

private:
    // [sender], [any]
    void run() override;
    /** Moves as many of the messages into the queue as fit, in order, and wakes the send
        thread when the queue was empty; returns how many were queued. Running out of memory
        part way stops there and is kept in `failure`: those queued still go. */
    size_t enqueue (MessagePtr* messages, size_t count, std::exception_ptr& failure);
    void sendInternal (const MessagePtr& message);
    void sendBatch (const std::vector<MessagePtr>& messages);
    template <typename Write>
    void writeOrLog (Write&& write) noexcept;
    void shutdownSocket() noexcept;
    void log (const juce::String& text) const;

    // [watchdog]
    void hiResTimerCallback();

    juce::MemoryBlock payloadBuffer;
    juce::MemoryBlock framesBuffer; // under sendLock: a batch's frames, back to back
    ServerConnection* connection;
    juce::CriticalSection sendLock;
    mutable juce::CriticalSection queueLock;
    std::deque<MessagePtr> messageQueue;
    std::vector<MessagePtr> waiting; // [Sender thread] under sendLock: the queue's messages being written
    std::vector<MessagePtr> inTurn;  // under sendLock: sendNowInTurn's messages, queued ones first
    const uint32_t logId = 0;

    const SocketShutdownHandle socketHandle;
    DeadlineTimer watchdog;
    WakeEvent wake; // the send thread waits on it while the queue is empty
    const int watchdogMs;
    const uint64_t connectionGeneration;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Sender)
};
