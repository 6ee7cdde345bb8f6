#pragma once

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#include "ClientAudioIntf.pb.h"
#pragma GCC diagnostic pop

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <optional>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace tessivar::test
{
/** A bare test client of the audio server's wire protocol on 127.0.0.1: frames out
    (0xF2B49E2C LE, LE length, serialised msg_base), frames or raw bytes in, each read with a
    time-out. Independent of the plug-in's own connection code, so tests can check either side
    against it. Owned by the test; one per connection. */
class AudioServerClient
{
public:
    static constexpr uint32_t headerWord = 0xF2B49E2Cu;

    explicit AudioServerClient (int port)
    {
        fd = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        addr.sin_port = htons ((uint16_t) port);
        if (fd < 0 || ::connect (fd, reinterpret_cast<sockaddr*> (&addr), sizeof (addr)) != 0)
            throw std::runtime_error ("cannot connect to 127.0.0.1:" + std::to_string (port));
        const int on = 1;
        ::setsockopt (fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof (on));
    }

    ~AudioServerClient()
    {
        if (fd >= 0)
            ::close (fd);
    }

    AudioServerClient (const AudioServerClient&) = delete;
    AudioServerClient& operator= (const AudioServerClient&) = delete;

    static std::string frame (const std::string& payload, uint32_t word = headerWord)
    {
        std::string out;
        for (uint32_t v : { word, (uint32_t) payload.size() })
            for (int i = 0; i < 4; ++i)
                out += (char) ((v >> (8 * i)) & 0xff);
        return out + payload;
    }

    bool sendRaw (const std::string& bytes)
    {
        size_t done = 0;
        while (done < bytes.size())
        {
            const auto n = ::send (fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += (size_t) n;
        }
        return true;
    }

    bool send (const ClientAudio::msg_base& message) { return sendRaw (frame (message.SerializeAsString())); }

    /** Writes without waiting; the number of bytes the socket took (0 when it is full). */
    size_t sendWithoutWaiting (const std::string& bytes)
    {
        const auto n = ::send (fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        return n > 0 ? (size_t) n : 0;
    }

    /** Up to `size` bytes; fewer when the stream ends or the time runs out. */
    std::string readRaw (size_t size, std::chrono::milliseconds timeout)
    {
        std::string out;
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (out.size() < size)
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (until - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            pollfd p { fd, POLLIN, 0 };
            if (::poll (&p, 1, (int) left.count()) <= 0)
                continue;
            char buffer[65536];
            const auto n = ::recv (fd, buffer, std::min (sizeof (buffer), size - out.size()), 0);
            if (n <= 0)
            {
                closedByPeer = true;
                break;
            }
            out.append (buffer, (size_t) n);
        }
        return out;
    }

    /** The next whole frame's message; nothing on time-out, end of stream, a bad header word or
        a payload that does not parse. */
    std::optional<ClientAudio::msg_base> receive (std::chrono::milliseconds timeout = std::chrono::seconds (5))
    {
        const auto header = readRaw (8, timeout);
        if (header.size() < 8 || readLE32 (header, 0) != headerWord)
            return std::nullopt;
        const auto length = readLE32 (header, 4);
        const auto payload = readRaw (length, timeout);
        if (payload.size() != length)
            return std::nullopt;
        ClientAudio::msg_base message;
        if (! message.ParseFromString (payload))
            return std::nullopt;
        return message;
    }

    /** Skips messages of other types until one of `type` arrives. */
    std::optional<ClientAudio::msg_base> receiveType (int type, std::chrono::milliseconds timeout = std::chrono::seconds (5))
    {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < until)
        {
            auto m = receive (std::chrono::duration_cast<std::chrono::milliseconds> (until - std::chrono::steady_clock::now()));
            if (! m)
                return std::nullopt;
            if ((int) m->msg_type() == type)
                return m;
        }
        return std::nullopt;
    }

    /** True when the peer closes the stream within the time (whatever it sent before). */
    bool waitForClose (std::chrono::milliseconds timeout)
    {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (! closedByPeer && std::chrono::steady_clock::now() < until)
            readRaw (65536, std::chrono::milliseconds (20));
        return closedByPeer;
    }

    static uint32_t readLE32 (const std::string& s, size_t at)
    {
        uint32_t v = 0;
        for (int i = 3; i >= 0; --i)
            v = (v << 8) | (unsigned char) s[at + (size_t) i];
        return v;
    }

    bool closedByPeer = false;

private:
    int fd = -1;
};
} // namespace tessivar::test
