#pragma once

#include <juce_events/juce_events.h>

#include "helpers/SlowBuild.h"
#include "protocol/ServerConnection.h"
#include "protocol/SocketShutdownHandle.h"

#include <atomic>
#include <memory>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace tessivar::test
{
/** A client connection with the audio server's framing whose callbacks do nothing. */
class QuietConnection : public ServerConnection
{
public:
    ~QuietConnection() override
    {
        disconnect();
        if (socketHandle >= 0)
            ::close (socketHandle);
    }

    /** Keeps a duplicate of the socket's handle, taken before the connection's reader starts, so
        that the test never touches the descriptor that the connection closes. */
    void connectionMade() override
    {
        if (const int handle = getRawSocketHandle(); handle >= 0)
            socketHandle = ::dup (handle);
    }
    void connectionLost() override {}
    void messageReceived (const juce::MemoryBlock&) override {}

    std::atomic<int> socketHandle { -1 };
};

/** A connection to a peer socket on 127.0.0.1 that the test reads (or does not read) itself.
    The peer's receive buffer and the client's send buffer are small, so a peer that stops
    reading blocks the client's writes quickly. Owned by one test; closes both ends when it goes. */
class LoopbackConnection
{
public:
    LoopbackConnection()
    {
        listener.createListener (0, "127.0.0.1");
        setBufferSize (listener.getRawSocketHandle(), SO_RCVBUF, 4096);
        connection.connectToSocket ("127.0.0.1", listener.getBoundPort(), 2000);
        peer.reset (listener.waitForNextConnection());
        setBufferSize (connection.socketHandle, SO_SNDBUF, 4096);
    }

    ~LoopbackConnection()
    {
        connection.disconnect();
        if (peer != nullptr)
            peer->close();
        listener.close();
    }

    bool isOpen() const { return peer != nullptr && connection.isConnected(); }

    /** A handle through which a Sender can shut the client's socket down. */
    SocketShutdownHandle shutdownHandle() const { return SocketShutdownHandle (connection.socketHandle); }

    /** Makes the client's blocking writes give up after the time-out (a short write). */
    void setClientSendTimeout (int ms)
    {
        timeval tv { ms / 1000, (ms % 1000) * 1000 };
        ::setsockopt (connection.socketHandle, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof (tv));
    }

    /** Reads until the client's end is closed; true when end of stream arrived in time. */
    bool drainUntilClosed (int timeoutMs = scaledMs (5000))
    {
        char buffer[65536];
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (juce::Time::getMillisecondCounter() < end)
        {
            const int ready = peer->waitUntilReady (true, 100);
            if (ready < 0)
                return true;
            if (ready == 0)
                continue;
            if (peer->read (buffer, (int) sizeof (buffer), false) <= 0)
                return true;
        }
        return false;
    }

    QuietConnection connection;
    std::unique_ptr<juce::StreamingSocket> peer;

private:
    static void setBufferSize (int handle, int option, int size)
    {
        ::setsockopt (handle, SOL_SOCKET, option, &size, sizeof (size));
    }

    juce::StreamingSocket listener;
};
} // namespace tessivar::test
