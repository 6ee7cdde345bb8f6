/*
 * Accepts clients on a loopback socket and owns their connections. listen() must come before
 * run(), which accepts on the calling thread, starts each connection and clears out ended ones
 * between polls. The lock guards the client list, which other threads walk to reach live
 * connections; stopping a connection happens outside it.
 */
#include "Server.h"

#include "ClientConnection.h"
#include "JsonLine.h"
#include "RecordLog.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace audioserver
{
Server::Server (ServerBehaviour& b, const Fixture& f, RecordLog& r) : behaviour (b), fixture (f), record (r) {}

Server::~Server()
{
    // Moved out under the lock and stopped without it, so a slow stop does not block other users
    // of the list.
    std::vector<std::unique_ptr<ClientConnection>> ending;
    {
        std::lock_guard<std::mutex> guard (lock);
        ending.swap (clients);
    }
    for (auto& c : ending)
        c->stop();
    // Destroyed while the rack registry, which the connections refer to, still exists.
    ending.clear();
    if (listenFd >= 0)
        ::close (listenFd);
}

int Server::listen (int port)
{
    listenFd = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd < 0)
        throw std::runtime_error (std::string ("socket: ") + std::strerror (errno));

    // Lets a restarted server bind a fixed port while old connections on it are still in
    // TIME_WAIT.
    const int on = 1;
    ::setsockopt (listenFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof (on));

    sockaddr_in addr {};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
    addr.sin_port = htons ((uint16_t) port);
    if (::bind (listenFd, reinterpret_cast<sockaddr*> (&addr), sizeof (addr)) != 0)
        throw std::runtime_error ("cannot bind 127.0.0.1:" + std::to_string (port) + ": " + std::strerror (errno));
    if (::listen (listenFd, 16) != 0)
        throw std::runtime_error (std::string ("listen: ") + std::strerror (errno));

    // With port 0 the kernel picks a free one, so the real number is read back from the socket.
    socklen_t len = sizeof (addr);
    ::getsockname (listenFd, reinterpret_cast<sockaddr*> (&addr), &len);
    return ntohs (addr.sin_port);
}

void Server::run (const std::atomic<bool>& stop)
{
    while (! stop.load())
    {
        reapEnded();

        pollfd p { listenFd, POLLIN, 0 };
        // The timeout bounds how long a raised stop flag or an ended connection goes unnoticed
        // while no client arrives. An interrupted poll simply goes round again.
        if (::poll (&p, 1, 100) <= 0)
            continue;

        const int fd = ::accept4 (listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        const int on = 1;
        ::setsockopt (fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof (on));

        // Listed before it starts, so that a control command that follows its first message
        // always finds it.
        auto client = std::make_unique<ClientConnection> (nextNumber++, fd, behaviour, fixture, record, racks);
        // Stays valid after the move into the list, because only this thread reaps connections.
        auto* started = client.get();
        {
            std::lock_guard<std::mutex> guard (lock);
            clients.push_back (std::move (client));
        }
        started->start();
    }
}

void Server::addFaultToAll (const FaultSpec& fault)
{
    std::lock_guard<std::mutex> guard (lock);
    for (auto& c : clients)
        if (! c->hasEnded())
            c->addFault (fault);
}

// The lock is not recursive, so the action must not call back into this method or addFaultToAll().
int Server::forEachLive (const std::function<void (ClientConnection&)>& action)
{
    std::lock_guard<std::mutex> guard (lock);
    int count = 0;
    for (auto& c : clients)
        if (! c->hasEnded())
        {
            action (*c);
            ++count;
        }
    return count;
}

void Server::reapEnded()
{
    std::vector<std::unique_ptr<ClientConnection>> ended;
    {
        std::lock_guard<std::mutex> guard (lock);
        for (auto it = clients.begin(); it != clients.end();)
        {
            if ((*it)->hasEnded())
            {
                ended.push_back (std::move (*it));
                it = clients.erase (it);
            }
            else
            {
                ++it;
            }
        }
    }
    // They are already off the list, so nobody else can reach them. They are destroyed when this
    // function returns.
    for (auto& c : ended)
        c->stop();
}
} // namespace audioserver
