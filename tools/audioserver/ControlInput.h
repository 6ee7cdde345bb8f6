#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace audioserver
{
class Fixture;
class Server;
class ServerBehaviour;

/** The control channel: commands read line by line from standard input while the server runs
    (refuse TEXT | grant | ping-delays LIST | process on|off | fault KIND[@TYPE[:N]] |
    min-version V | credits X | status | configure [L:R,...] | indicator ID IND VALUE [TEXT] |
    underflow | unit-state ID free|reserved|elsewhere | unit-cost ID MIN_PER_CREDIT |
    slot-meter SLOT LEFT RIGHT | quit). The commands that speak to clients act on every live connection.
    The end of input, as when the parent test goes away, ends the server like "quit".
    Each command is answered on stdout with "ok: ..." or "error: ...".
    Owned by main(); its thread runs from start() until the stop flag rises. */
class ControlInput
{
public:
    ControlInput (ServerBehaviour& behaviour, Server& server, Fixture& fixture, std::atomic<bool>& stopFlag);
    ~ControlInput();

    // [network] main thread
    void start();

private:
    void run();
    std::string execute (const std::string& line);

    ServerBehaviour& behaviour;
    Server& server;
    Fixture& fixture;
    std::atomic<bool>& stop;
    std::thread thread;
};
} // namespace audioserver
