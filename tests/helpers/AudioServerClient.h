#pragma once

#include "ClientAudioMsgs.h"
#include "TestFraming.h"
#include "TestSocket.h"
#include "helpers/SlowBuild.h"

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>

namespace tessivar::test
{
/** A bare test client of the audio server on 127.0.0.1: whole messages out and in over a
    TestSocket, independent of the plug-in's own connection code. Owned by the test; one per
    connection; used from one thread at a time. */
class AudioServerClient
{
public:
    explicit AudioServerClient (int port) : socket (TestSocket::connectTo (port))
    {
        if (! socket.isOpen())
            throw std::runtime_error ("cannot connect to 127.0.0.1:" + std::to_string (port));
    }

    bool send (const ClientAudio::msg_base& message) { return socket.sendAll (framing::frame (message.SerializeAsString())); }
    bool sendRaw (const std::string& bytes) { return socket.sendAll (bytes); }

    /** The next frame's message; nothing on time-out, end of stream, a wrong header word or a
        payload that does not parse. */
    std::optional<ClientAudio::msg_base> receive (std::chrono::milliseconds timeout = std::chrono::milliseconds (scaledMs (5000)))
    {
        const auto payload = socket.readFrame ((int) timeout.count());
        ClientAudio::msg_base message;
        if (! payload || ! message.ParseFromString (*payload))
            return std::nullopt;
        return message;
    }

    /** Skips messages of other types until one of `type` arrives. */
    std::optional<ClientAudio::msg_base> receiveType (int type, std::chrono::milliseconds timeout = std::chrono::milliseconds (scaledMs (5000)))
    {
        const auto until = std::chrono::steady_clock::now() + timeout;
        for (;;)
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (until - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return std::nullopt;
            auto m = receive (left);
            if (! m || (int) m->msg_type() == type)
                return m;
        }
    }

    /** Up to `size` bytes: fewer when the stream ends or the time runs out first. */
    std::string readRaw (size_t size, std::chrono::milliseconds timeout)
    {
        std::string out;
        socket.readExact (out, size, (int) timeout.count());
        return out;
    }

    /** True when the server ends the stream within the time (whatever it sends before). */
    bool waitForClose (std::chrono::milliseconds timeout) { return socket.waitForEndOfStream ((int) timeout.count()); }

    TestSocket& getSocket() { return socket; }

private:
    TestSocket socket;
};
} // namespace tessivar::test
