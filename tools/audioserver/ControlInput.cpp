#include "ControlInput.h"

#include "FaultSpec.h"
#include "Server.h"
#include "ServerBehaviour.h"

#include <cstdio>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>

namespace audioserver
{
ControlInput::ControlInput (ServerBehaviour& b, Server& s, std::atomic<bool>& stopFlag)
    : behaviour (b), server (s), stop (stopFlag)
{
}

ControlInput::~ControlInput()
{
    if (thread.joinable())
        thread.join();
}

void ControlInput::start()
{
    thread = std::thread ([this] { run(); });
}

void ControlInput::run()
{
    std::string pending;
    char buffer[512];
    while (! stop.load())
    {
        pollfd p { STDIN_FILENO, POLLIN, 0 };
        if (::poll (&p, 1, 100) <= 0)
            continue;
        const auto n = ::read (STDIN_FILENO, buffer, sizeof (buffer));
        if (n <= 0)
        {
            stop = true;   // whoever drove us has gone
            return;
        }
        pending.append (buffer, (size_t) n);
        for (auto nl = pending.find ('\n'); nl != std::string::npos; nl = pending.find ('\n'))
        {
            auto line = pending.substr (0, nl);
            pending.erase (0, nl + 1);
            if (! line.empty() && line.back() == '\r')
                line.pop_back();
            if (line.empty())
                continue;
            const auto answer = execute (line);
            std::printf ("%s\n", answer.c_str());
            std::fflush (stdout);
        }
    }
}

std::string ControlInput::execute (const std::string& line)
{
    const auto space = line.find (' ');
    const auto command = line.substr (0, space);
    const auto argument = space == std::string::npos ? std::string() : line.substr (space + 1);
    try
    {
        if (command == "refuse" && ! argument.empty())
            behaviour.setRefusal (argument);
        else if (command == "grant")
            behaviour.setRefusal (std::nullopt);
        else if (command == "ping-delays")
            behaviour.setPingDelays (ServerOptions::parseDelays (argument));
        else if (command == "process" && (argument == "on" || argument == "off"))
            behaviour.setProcessing (argument == "on");
        else if (command == "fault")
            server.addFaultToAll (FaultSpec::parse (argument));
        else if (command == "quit")
            stop = true;
        else
            return "error: unknown command: " + line;
    }
    catch (const std::exception& e)
    {
        return std::string ("error: ") + e.what();
    }
    return "ok: " + line;
}
} // namespace audioserver
