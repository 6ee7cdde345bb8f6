#pragma once

#include "FaultSpec.h"
#include "RackRegistry.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace audioserver
{
class ClientConnection;
class Fixture;
class RecordLog;
class ServerBehaviour;

/** The listening socket on 127.0.0.1 and the clients accepted on it, each a ClientConnection
    with its own threads. Ended connections are reaped as the accept loop goes round.
    Owned by main(); run() blocks on main's thread until the stop flag rises. */
class Server
{
public:
    Server (ServerBehaviour& behaviour, const Fixture& fixture, RecordLog& record);
    ~Server();

    // [network] main thread
    /** Binds and listens; returns the port. Throws std::runtime_error. */
    int listen (int port);
    void run (const std::atomic<bool>& stop);

    // [any]
    /** Gives a fault to every live connection (and, with a trigger, lets it wait there). */
    void addFaultToAll (const FaultSpec& fault);
    /** Calls `action` for every live connection, under the server's lock; returns how many. */
    int forEachLive (const std::function<void (ClientConnection&)>& action);

private:
    void reapEnded();

    ServerBehaviour& behaviour;
    const Fixture& fixture;
    RecordLog& record;
    RackRegistry racks;
    int listenFd = -1;
    int nextNumber = 1;
    std::mutex lock;
    std::vector<std::unique_ptr<ClientConnection>> clients;
};
} // namespace audioserver
