#pragma once

// A TCP listener on the loopback interface for tests and the stand-in audio server.

#include "TestSocket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tessivar::test
{
/** A TCP listener on 127.0.0.1 with a port chosen by the system. Owns its descriptor; closes it
    when destroyed. Used from one thread at a time. */
class LoopbackListener
{
public:
    LoopbackListener()
    {
        fd = ::socket (AF_INET, SOCK_STREAM, 0);
        if (fd < 0)
            return;
        const int yes = 1;
        ::setsockopt (fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in addr {};
        addr.sin_family = AF_INET;
        addr.sin_port = 0;
        addr.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (::bind (fd, reinterpret_cast<sockaddr*> (&addr), sizeof addr) != 0
            || ::listen (fd, 4) != 0
            || ::getsockname (fd, reinterpret_cast<sockaddr*> (&addr), &len) != 0)
        {
            ::close (fd);
            fd = -1;
            return;
        }
        boundPort = ntohs (addr.sin_port);
    }

    ~LoopbackListener()
    {
        if (fd >= 0)
            ::close (fd);
    }

    LoopbackListener (const LoopbackListener&) = delete;
    LoopbackListener& operator= (const LoopbackListener&) = delete;

    bool isOpen() const { return fd >= 0; }
    int port() const { return boundPort; }

    /** Shrinks the receive buffer of the connections accepted from now on, so that a peer that
        never reads fills the sender's path after a few kilobytes. */
    void setReceiveBufferSize (int bytes)
    {
        if (fd >= 0)
            ::setsockopt (fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
    }

    /** The next incoming connection, or a closed socket when none arrives within timeoutMs. */
    TestSocket accept (int timeoutMs)
    {
        if (fd < 0)
            return {};
        pollfd p { fd, POLLIN, 0 };
        if (::poll (&p, 1, timeoutMs) <= 0)
            return {};
        const int s = ::accept (fd, nullptr, nullptr);
        if (s < 0)
            return {};
        const int yes = 1;
        ::setsockopt (s, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        return TestSocket (s);
    }

private:
    int fd = -1;
    int boundPort = 0;
};
} // namespace tessivar::test
