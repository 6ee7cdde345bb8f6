#pragma once

// A plain POSIX TCP socket for tests and the stand-in audio server: writes raw bytes and reads
// whole frames with time limits. No JUCE, no protobuf.

#include "TestFraming.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <utility>

namespace tessivar::test
{
/** One connected TCP socket. Owns its descriptor and closes it when destroyed; move-only.
    Used from one thread at a time. */
class TestSocket
{
public:
    TestSocket() = default;
    explicit TestSocket (int descriptor) : fd (descriptor) {}
    ~TestSocket() { close(); }

    TestSocket (TestSocket&& other) noexcept : fd (std::exchange (other.fd, -1)) {}
    TestSocket& operator= (TestSocket&& other) noexcept
    {
        if (this != &other)
        {
            close();
            fd = std::exchange (other.fd, -1);
        }
        return *this;
    }
    TestSocket (const TestSocket&) = delete;
    TestSocket& operator= (const TestSocket&) = delete;

    /** Connects to 127.0.0.1:port; the result is closed on failure. */
    static TestSocket connectTo (int port)
    {
        const int s = ::socket (AF_INET, SOCK_STREAM, 0);
        if (s < 0)
            return {};
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_port = htons (static_cast<uint16_t> (port));
        addr.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        if (::connect (s, reinterpret_cast<sockaddr*> (&addr), sizeof addr) != 0)
        {
            ::close (s);
            return {};
        }
        return TestSocket (s);
    }

    bool isOpen() const { return fd >= 0; }

    void close()
    {
        if (fd >= 0)
            ::close (fd);
        fd = -1;
    }

    /** Shuts down the writing half, so that the peer reads the end of the stream. */
    void shutdownWrite()
    {
        if (fd >= 0)
            ::shutdown (fd, SHUT_WR);
    }

    bool sendAll (const std::string& bytes)
    {
        size_t sent = 0;
        while (fd >= 0 && sent < bytes.size())
        {
            const auto n = ::send (fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            sent += static_cast<size_t> (n);
        }
        return fd >= 0;
    }

    /** Reads exactly numBytes, or fails when the stream ends, an error occurs or timeoutMs
        passes first. */
    bool readExact (std::string& out, size_t numBytes, int timeoutMs)
    {
        out.clear();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
        char chunk[65536];
        while (out.size() < numBytes)
        {
            if (! waitReadable (deadline))
                return false;
            const size_t want = std::min (sizeof chunk, numBytes - out.size());
            const auto n = ::recv (fd, chunk, want, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            out.append (chunk, static_cast<size_t> (n));
        }
        return true;
    }

    /** True when the peer has closed the stream (end of stream read) within timeoutMs. */
    bool waitForEndOfStream (int timeoutMs)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds (timeoutMs);
        char c;
        while (waitReadable (deadline))
        {
            const auto n = ::recv (fd, &c, 1, 0);
            if (n == 0)
                return true;
            if (n < 0 && errno != EINTR)
                return true;
        }
        return false;
    }

    /** The payload of the next frame, by the receiving rules of the connection (headers with a
        length of 0 or less are skipped). Nothing on a wrong header word, an early end of stream
        or a time-out. With rawFrame, the frame's whole bytes are stored there too. */
    std::optional<std::string> readFrame (int timeoutMs, std::string* rawFrame = nullptr)
    {
        std::string head;
        for (;;)
        {
            if (! readExact (head, framing::headerSize, timeoutMs))
                return std::nullopt;
            if (framing::readLE32 (head.data()) != framing::headerWord)
                return std::nullopt;
            const auto length = static_cast<int32_t> (framing::readLE32 (head.data() + 4));
            if (length <= 0)
                continue;
            std::string payload;
            if (! readExact (payload, static_cast<size_t> (length), timeoutMs))
                return std::nullopt;
            if (rawFrame != nullptr)
                *rawFrame = head + payload;
            return payload;
        }
    }

private:
    bool waitReadable (std::chrono::steady_clock::time_point deadline)
    {
        while (fd >= 0)
        {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (
                deadline - std::chrono::steady_clock::now());
            if (left.count() < 0)
                return false;
            pollfd p { fd, POLLIN, 0 };
            const int r = ::poll (&p, 1, static_cast<int> (left.count()));
            if (r > 0)
                return true;
            if (r == 0 || errno != EINTR)
                return false;
        }
        return false;
    }

    int fd = -1;
};
} // namespace tessivar::test
