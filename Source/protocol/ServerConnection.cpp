#include "protocol/ServerConnection.h"

#include "protocol/Framing.h"
#include "protocol/ProtocolTexts.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include <sys/socket.h>

namespace
{
/** The connection whose reader runs on this thread, if any. */
thread_local const ServerConnection* readerOwner = nullptr;

constexpr int readyPollMs = 100;   // how often the reader looks at its stop request while idle
constexpr int maxReadChunk = 65536; // the most one read asks for
} // namespace

ServerConnection::ServerConnection() = default;

ServerConnection::~ServerConnection()
{
    // The subclass has disconnected already (its callbacks are gone by now); this only makes
    // sure that no thread or socket outlives the object.
    jassert (! readerRunning.load());
    const std::lock_guard<std::mutex> l (lifecycleLock);
    lossToReport = false;
    stopReaderAndClose();
}

void ServerConnection::log (const juce::String& text) const
{
    juce::Logger::writeToLog (" " + text);
}

//==============================================================================
bool ServerConnection::connectToSocket (const juce::String& hostName, int portNumber, int timeoutMs)
{
    jassert (readerOwner != this); // the reader cannot wait for itself
    disconnect (Notify::yes);

    auto newSocket = std::make_unique<juce::StreamingSocket>();
    if (! newSocket->connect (hostName, portNumber, timeoutMs))
        return false;

    const std::lock_guard<std::mutex> l (lifecycleLock);
    // Another thread may have connected while this one was connecting: the last one wins.
    stopReaderAndClose();
    reportLoss();

    {
        const std::unique_lock<std::shared_mutex> sl (socketLock);
        socket = std::move (newSocket);
        ++generation;
    }
    stopRequested = false;
    readerRunning = true;
    lossToReport = true;

    connectionMade();

    try
    {
        reader = std::thread ([this] { runReader(); });
    }
    catch (const std::exception& e)
    {
        log (ConnectionText::readerNotStarted + juce::String (e.what()));
        stopReaderAndClose();
        reportLoss();
        return false;
    }
    return true;
}

void ServerConnection::disconnect (Notify notify)
{
    if (notify == Notify::no)
        lossToReport = false;

    if (readerOwner == this)
    {
        // Called from a callback of the reader: it must not wait for itself. It ends once the
        // callback returns; the socket is closed then, or by the next connect or disconnect.
        stopRequested = true;
        shutdownSocket();
        if (notify == Notify::yes)
            reportLoss();
        return;
    }

    {
        const std::lock_guard<std::mutex> l (lifecycleLock);
        stopReaderAndClose();
    }

    if (notify == Notify::yes)
        reportLoss();
}

void ServerConnection::stopReaderAndClose()
{
    // lifecycleLock held, not on the reader thread
    stopRequested = true;
    shutdownSocket(); // ends a blocked read and a blocked write alike

    if (reader.joinable())
        reader.join();
    readerRunning = false;

    const std::unique_lock<std::shared_mutex> sl (socketLock);
    socket.reset();
}

void ServerConnection::reportLoss()
{
    if (lossToReport.exchange (false))
        connectionLost();
}

void ServerConnection::shutdownSocket() const noexcept
{
    // shutdown() leaves the descriptor open, so it may run beside reads and writes; the close
    // that would free the descriptor waits for the exclusive side of the lock.
    const std::shared_lock<std::shared_mutex> sl (socketLock);
    if (socket != nullptr && socket->getRawSocketHandle() >= 0)
        ::shutdown (socket->getRawSocketHandle(), SHUT_RDWR);
}

bool ServerConnection::isConnected() const
{
    const std::shared_lock<std::shared_mutex> sl (socketLock);
    return socket != nullptr && socket->isConnected() && readerRunning.load();
}

int ServerConnection::getRawSocketHandle() const
{
    const std::shared_lock<std::shared_mutex> sl (socketLock);
    return socket != nullptr ? socket->getRawSocketHandle() : -1;
}

SocketShutdownHandle ServerConnection::makeShutdownHandle() const
{
    const std::shared_lock<std::shared_mutex> sl (socketLock);
    return SocketShutdownHandle (socket != nullptr ? socket->getRawSocketHandle() : -1);
}

bool ServerConnection::sendMessage (const juce::MemoryBlock& payload)
{
    return sendMessage (payload, 0);
}

bool ServerConnection::sendMessage (const juce::MemoryBlock& payload, uint64_t forGeneration)
{
    if (payload.getSize() > Framing::maxPayloadSize || payload.getSize() > (size_t) INT_MAX - Framing::headerSize)
        return false;

    const auto frameSize = Framing::headerSize + payload.getSize();
    juce::HeapBlock<uint8_t> frame (frameSize);
    Framing::writeHeader (frame.get(), payload.getSize());
    if (payload.getSize() > 0)
        memcpy (frame.get() + Framing::headerSize, payload.getData(), payload.getSize());

    return sendFrames (frame.get(), frameSize, forGeneration);
}

bool ServerConnection::sendFrames (const void* frames, size_t numBytes, uint64_t forGeneration)
{
    if (frames == nullptr || numBytes == 0 || numBytes > (size_t) INT_MAX)
        return false;

    const std::lock_guard<std::mutex> w (writeLock);
    const std::shared_lock<std::shared_mutex> sl (socketLock);
    if (socket == nullptr || ! socket->isConnected() || socket->getRawSocketHandle() < 0)
        return false;
    if (forGeneration != 0 && forGeneration != generation.load())
        return false; // another connection has taken the place of the one these frames were for

    // One write, never resumed: a short count fails the frames. A peer that has gone away fails
    // them too, without a SIGPIPE that could end the host.
    const auto written = ::send (socket->getRawSocketHandle(), frames, numBytes, MSG_NOSIGNAL);
    return written == (ssize_t) numBytes;
}

//==============================================================================
// [network] the reader thread. Only this thread, a disconnect that has joined it, or a connect
// that has not started it yet touches `socket` other than under socketLock's shared side, so
// the reader itself reads and shuts down without the lock.

void ServerConnection::runReader()
{
    readerOwner = this;
    juce::Thread::setCurrentThreadName ("Server reader");
    receivedBytes = 0; // nothing of an earlier connection's stream

    while (! stopRequested.load() && readAvailable())
    {
    }

    readerRunning = false;
    readerOwner = nullptr;
}

void ServerConnection::endFromReader (const juce::String& reason)
{
    readerRunning = false;
    if (stopRequested.load())
        return; // a disconnect is under way: it closes the socket and reports as it was asked to

    if (reason.isNotEmpty())
        log (reason);

    if (socket != nullptr && socket->getRawSocketHandle() >= 0)
        ::shutdown (socket->getRawSocketHandle(), SHUT_RDWR); // a blocked write returns now
    {
        const std::unique_lock<std::shared_mutex> sl (socketLock);
        socket.reset();
    }
    reportLoss();
}

bool ServerConnection::readAvailable()
{
    if (socket == nullptr || ! socket->isConnected())
    {
        endFromReader ({});
        return false;
    }

    const int ready = socket->waitUntilReady (true, readyPollMs);
    if (ready < 0)
    {
        endFromReader (ConnectionText::socketError);
        return false;
    }
    if (ready == 0)
        return true;

    // Everything waiting, in one call: the frames of a burst arrive together, and every call
    // into the system costs the thread far more than the bytes themselves. Room for a read's
    // worth beyond what is held, and for the whole of a frame whose length is known (checked
    // against the bound when its header was read).
    size_t room = receivedBytes + (size_t) maxReadChunk;
    if (receivedBytes >= Framing::headerSize)
        room = std::max (room, Framing::headerSize + (size_t) Framing::readHeader (receivedData()).length);
    if (received.getSize() < room)
        received.ensureSize (room, false); // keeps what is held

    // Without waiting, and without changing the socket's blocking mode, which the writers rely on.
    const auto got = ::recv (socket->getRawSocketHandle(), receivedData() + receivedBytes,
                             std::min (received.getSize() - receivedBytes, (size_t) maxReadChunk), MSG_DONTWAIT);
    if (stopRequested.load())
        return false;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return true; // nothing after all: wait again
    if (got <= 0)
    {
        // The server closed the stream (or it failed): between frames, or inside one.
        if (receivedBytes == 0)
            endFromReader ({});
        else if (receivedBytes < Framing::headerSize)
            endFromReader (ConnectionText::endedInHeader);
        else
            endFromReader (ConnectionText::endedInPayload + juce::String ((juce::int64) (receivedBytes - Framing::headerSize))
                           + " of " + juce::String (Framing::readHeader (receivedData()).length));
        return false;
    }
    receivedBytes += (size_t) got;
    const bool more = deliverFrames();
    framesDelivered();
    return more;
}

bool ServerConnection::deliverFrames()
{
    size_t offset = 0;
    while (receivedBytes - offset >= Framing::headerSize)
    {
        if (stopRequested.load())
            return false;

        const auto frameHeader = Framing::readHeader (receivedData() + offset);
        if (frameHeader.word != Framing::magicHeader)
        {
            endFromReader (ConnectionText::wrongHeaderWord + juce::String::toHexString ((juce::int64) frameHeader.word));
            return false;
        }

        // Signed, as every reader of this framing takes it: 0 and negative lengths carry nothing.
        const int32_t length = frameHeader.length;
        if (length <= 0)
        {
            offset += Framing::headerSize;
            continue;
        }
        if ((size_t) length > Framing::maxReceivedPayloadSize)
        {
            endFromReader (ConnectionText::frameTooLarge + juce::String (length));
            return false;
        }
        if ((size_t) length > peakReceiveBufferSize.load())
            peakReceiveBufferSize = (size_t) length;
        if (receivedBytes - offset < Framing::headerSize + (size_t) length)
            break; // the rest of it comes with a later read

        payloadBuffer.replaceAll (receivedData() + offset + Framing::headerSize, (size_t) length);
        offset += Framing::headerSize + (size_t) length;
        messageReceived (payloadBuffer);
    }

    // A frame begun is kept at the front for the next read.
    if (offset > 0)
    {
        std::memmove (receivedData(), receivedData() + offset, receivedBytes - offset);
        receivedBytes -= offset;
    }
    return true;
}
