#pragma once

#include <sys/socket.h>
#include <unistd.h>
#include <utility>

/** A duplicate of a connected socket's descriptor, kept only to shut that socket down.

    Shutting down through the duplicate ends a write or read blocked on the socket, without the
    connection's socket lock (which a stuck write holds) and without racing the connection while
    it closes and deletes its own socket: the duplicate stays valid, and cannot be reused for
    another file, until this object goes.

    Take it where the socket is known to be alive and not yet shared with the connection's reader
    (the connection-made callback). Ownership: move-only; closes the duplicate when destroyed. */
class SocketShutdownHandle
{
public:
    SocketShutdownHandle() = default;
    explicit SocketShutdownHandle (int socketHandle) : fd (socketHandle >= 0 ? ::dup (socketHandle) : -1) {}
    ~SocketShutdownHandle() { closeHandle(); }

    SocketShutdownHandle (SocketShutdownHandle&& other) noexcept : fd (std::exchange (other.fd, -1)) {}
    SocketShutdownHandle& operator= (SocketShutdownHandle&& other) noexcept
    {
        if (this != &other)
        {
            closeHandle();
            fd = std::exchange (other.fd, -1);
        }
        return *this;
    }

    SocketShutdownHandle (const SocketShutdownHandle&) = delete;
    SocketShutdownHandle& operator= (const SocketShutdownHandle&) = delete;

    // [any]
    bool isValid() const noexcept { return fd >= 0; }

    /** Shuts the socket down in both directions; harmless when it is already shut down. */
    void shutdown() const noexcept
    {
        if (fd >= 0)
            ::shutdown (fd, SHUT_RDWR);
    }

private:
    void closeHandle() noexcept
    {
        if (fd >= 0)
            ::close (fd);
        fd = -1;
    }

    int fd = -1;
};
