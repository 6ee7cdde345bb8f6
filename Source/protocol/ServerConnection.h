#pragma once

#include <juce_core/juce_core.h>

#include "protocol/SocketShutdownHandle.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <thread>

/** A TCP connection to the audio server that carries framed messages both ways (see Framing.h),
    with its own reader thread.

    connectToSocket() opens the socket, calls connectionMade() on the connecting thread and then
    starts the reader, which calls messageReceived() with the payload of each frame,
    framesDelivered() after each read's frames and, once per connection, connectionLost() when
    the stream ends. disconnect() ends the connection from any other thread and, when asked to,
    reports the loss itself (never twice).

    The reader trusts nothing it reads: a wrong header word, a length above maxReceivedPayloadSize,
    or a stream that ends inside a frame closes the connection with one log line and a loss report;
    it never holds more than one frame of at most the bound and one read's worth, and never delivers
    a frame that did not arrive whole. It reads whatever has arrived in one call and delivers every
    whole frame in it, keeping a frame begun for the next read. Frames of length 0 or with the top bit set carry nothing and are skipped.

    The socket is closed only under the exclusive side of socketLock, which every write holds
    shared; a close first shuts the socket down, so a write blocked on a peer that stopped reading
    returns at once instead of keeping the close waiting.

    Ownership: a base class. The subclass must call disconnect() in its own destructor, so that no
    callback reaches it while it is being destroyed. */
class ServerConnection
{
public:
    enum class Notify
    {
        no,
        yes,
    };

    ServerConnection();
    virtual ~ServerConnection();

    // [any] but the reader thread
    /** Closes the connection that is open (reporting its loss), connects to host:port and, on
        success, calls connectionMade() and starts the reader. False when the connect failed. */
    bool connectToSocket (const juce::String& hostName, int portNumber, int timeoutMs);

    // [any]
    /** Ends the connection: the socket is shut down, the reader ends and the socket is closed.
        With Notify::yes, connectionLost() is called on this thread unless the loss has already
        been reported. On the reader thread itself it only shuts the socket down; the reader then
        ends on its own. */
    void disconnect (Notify notify = Notify::yes);

    /** True while the socket is open and the reader runs. */
    bool isConnected() const;

    /** Writes one frame (header word, length, payload) with a single socket write; frames of
        different threads never interleave. False when not connected or the write was short. */
    bool sendMessage (const juce::MemoryBlock& payload);

    /** The same, but only onto the connection of the given generation: false once another
        connection has taken its place, so that a writer made for one connection can never put
        a frame onto the next. */
    bool sendMessage (const juce::MemoryBlock& payload, uint64_t forGeneration);

    /** Writes frames already made (each a header word, a length and its payload, back to back)
        with a single socket write, onto the connection of the given generation (0: whichever
        is open). False when not connected, for another generation, or the write was short. */
    bool sendFrames (const void* frames, size_t numBytes, uint64_t forGeneration);

    /** The number of the connection that is open or was opened last; each connect that opens a
        socket makes a new one (starting from 1), before connectionMade() is called. */
    uint64_t getGeneration() const noexcept { return generation.load(); }

    /** A duplicate of the socket's handle through which another thread can shut it down without
        any lock; invalid when there is no socket. */
    SocketShutdownHandle makeShutdownHandle() const;

    /** The largest frame payload the reader has made room for so far (never above the bound). */
    size_t getPeakReceiveBufferSize() const noexcept { return peakReceiveBufferSize.load(); }

protected:
    // [connecting thread] before the reader starts
    virtual void connectionMade() = 0;

    // [network] the reader thread, or whichever thread calls disconnect() with Notify::yes
    virtual void connectionLost() = 0;

    // [network] the reader thread, one call per frame, in stream order
    virtual void messageReceived (const juce::MemoryBlock& payload) = 0;

    // [network] the reader thread, once after the frames of each read (also when it delivered
    // none, or ended the connection on the way): a receiver may hand them on together.
    virtual void framesDelivered() {}

    /** The socket's raw handle, or -1; only for setting options while the connection is known
        to be open (in connectionMade(), say). */
    int getRawSocketHandle() const;

private:
    // [network]
    void runReader();
    bool readAvailable();
    bool deliverFrames();
    uint8_t* receivedData() noexcept { return static_cast<uint8_t*> (received.getData()); }
    void endFromReader (const juce::String& reason);

    // [any]
    void shutdownSocket() const noexcept;
    void stopReaderAndClose();
    void reportLoss();
    void log (const juce::String& text) const;

    std::unique_ptr<juce::StreamingSocket> socket; // replaced under socketLock (exclusive)
    mutable std::shared_mutex socketLock;          // writes and shutdowns shared, close exclusive
    std::mutex writeLock;                          // one frame at a time on the stream
    std::mutex lifecycleLock;                      // connect and disconnect, never on the reader
    std::thread reader;
    std::atomic<bool> stopRequested { false };
    std::atomic<bool> readerRunning { false };
    std::atomic<bool> lossToReport { false };     // set when made; the first to clear it reports
    std::atomic<uint64_t> generation { 0 };        // changed with `socket`, under socketLock (exclusive)

    juce::MemoryBlock received;      // [network] bytes read and not yet delivered
    size_t receivedBytes = 0;        // [network] how many of them
    juce::MemoryBlock payloadBuffer; // [network] reused for every delivered frame
    std::atomic<size_t> peakReceiveBufferSize { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ServerConnection)
};
