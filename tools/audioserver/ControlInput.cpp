/*
 * Reads text commands from standard input on its own thread and answers each non-empty line with
 * one line on standard output, starting with "ok: " or "error: ". The thread collects bytes into
 * lines and hands each to execute(), which parses the argument and changes the shared behaviour,
 * the fixture or the live connections. Unit commands change the fixture first and then request a
 * status from every live connection, so the reply is built from the new values. The stop flag is
 * shared with the owner: the quit command or the end of the input sets it, and the thread leaves
 * its loop once it is set.
 */
#include "ControlInput.h"

#include "OfflineResults.h"

#include "ClientConnection.h"
#include "FaultSpec.h"
#include "Fixture.h"
#include "Server.h"
#include "ServerBehaviour.h"

#include <cstdio>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace audioserver
{
namespace
{
/** "11:11,13:200" -> {{11, 11}, {13, 200}}; an empty text is an empty rack. */
std::vector<std::pair<int, int>> parseRows (const std::string& text)
{
    // Also used for reservation times, where a pair is START:END. An empty item between two commas
    // has no colon and is refused; a comma at the very end adds nothing. Text that isn't a number
    // makes std::stoi throw, which execute() turns into an error answer.
    std::vector<std::pair<int, int>> rows;
    std::stringstream items (text);
    for (std::string item; std::getline (items, item, ',');)
    {
        const auto colon = item.find (':');
        if (colon == std::string::npos)
            throw std::invalid_argument ("bad row (want LEFT:RIGHT): " + item);
        rows.emplace_back (std::stoi (item.substr (0, colon)), std::stoi (item.substr (colon + 1)));
    }
    return rows;
}
} // namespace

// Keeps references only, so all four objects have to outlive the thread.
ControlInput::ControlInput (ServerBehaviour& b, Server& s, Fixture& f, std::atomic<bool>& stopFlag)
    : behaviour (b), server (s), fixture (f), stop (stopFlag)
{
}

// Waits for the thread but doesn't ask it to end. The stop flag has to be set elsewhere, or the
// input has to end, before this can return.
ControlInput::~ControlInput()
{
    if (thread.joinable())
        thread.join();
}

// To be called once: assigning to a std::thread that is still joinable terminates the process.
void ControlInput::start()
{
    thread = std::thread ([this] { run(); });
}

void ControlInput::run()
{
    // Holds an unfinished line from one read to the next. After "status\nqu" the first command
    // runs and "qu" waits for the rest.
    std::string pending;
    char buffer[512];
    while (! stop.load())
    {
        // The 100 ms limit bounds how long a stop set by another thread goes unnoticed; a plain
        // read would block until input came. A timeout and a failed poll both lead back to the
        // check of the flag.
        pollfd p { STDIN_FILENO, POLLIN, 0 };
        if (::poll (&p, 1, 100) <= 0)
            continue;
        // A closed pipe also ends the poll, and the read then returns 0. A read error is handled
        // like the end of the input.
        const auto n = ::read (STDIN_FILENO, buffer, sizeof (buffer));
        if (n <= 0)
        {
            stop = true;   // whoever drove us has gone
            return;
        }
        pending.append (buffer, (size_t) n);
        // One read can bring several lines, so all complete ones are answered in order before the
        // next poll.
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
            // Output to a pipe is buffered in blocks, so without the flush a driver waiting for
            // the answer could wait forever.
            std::fflush (stdout);
        }
    }
}

std::string ControlInput::execute (const std::string& line)
{
    // Only the first space separates, so the argument keeps its own spaces. Without a space the
    // find gives npos and the whole line is the command.
    const auto space = line.find (' ');
    const auto command = line.substr (0, space);
    const auto argument = space == std::string::npos ? std::string() : line.substr (space + 1);
    try
    {
        // The argument is part of the condition here, as it is for process and charging. A missing
        // or wrong one falls through to the unknown command answer.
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
        else if (command == "min-version")
            behaviour.setMinVersion (ServerOptions::parseVersion (argument));
        else if (command == "credits")
        {
            // Parsed before anything is changed, so a bad number leaves both the behaviour and the
            // connections as they were.
            const double credits = ServerOptions::parseCredits (argument);
            behaviour.setCredits (credits);
            server.forEachLive ([credits] (ClientConnection& c) { c.setCredits (credits); });
        }
        else if (command == "status")
            server.forEachLive ([] (ClientConnection& c) { c.requestStatus(); });
        else if (command == "configure")
        {
            // Parsed once, ahead of the loop over the clients, so a bad row is refused before any
            // of them is sent a rack.
            const auto rows = parseRows (argument);
            server.forEachLive ([&rows] (ClientConnection& c) { c.setRackFromServer (rows); });
        }
        else if (command == "indicator")
        {
            std::istringstream in (argument);
            int equipId = 0, index = 0;
            double value = 0.0;
            if (! (in >> equipId >> index >> value))
                throw std::invalid_argument ("want: indicator ID IND VALUE [TEXT]");
            std::string text;
            // Takes the rest of the line with its spaces: "indicator 11 0 -6.5 -6.5 dB" gives the
            // text "-6.5 dB". Without a text it stays empty, and sendIndicator() records no
            // display.
            std::getline (in >> std::ws, text);
            server.forEachLive ([&] (ClientConnection& c) { c.sendIndicator (equipId, index, value, text); });
        }
        else if (command == "unit-state" || command == "unit-cost")
        {
            // The unit changes for every client; each is sent a status reply at once.
            std::istringstream in (argument);
            int equipId = 0;
            std::string value;
            if (! (in >> equipId >> value))
                throw std::invalid_argument ("want: " + command + " ID VALUE");
            // Only the cost is a number; std::stod throws on other text before the fixture is
            // touched.
            const bool known = command == "unit-state" ? fixture.setStanding (equipId, value)
                                                       : fixture.setMinPerCredit (equipId, std::stod (value));
            if (! known)
                throw std::invalid_argument ("no unit " + std::to_string (equipId));
            server.forEachLive ([] (ClientConnection& c) { c.requestStatus(); });
        }
        else if (command == "unit-preview")
        {
            std::istringstream in (argument);
            int equipId = 0, preview = 0;
            if (! (in >> equipId >> preview))
                throw std::invalid_argument ("want: unit-preview ID COUNT");
            if (! fixture.setPreview (equipId, preview))
                throw std::invalid_argument ("no unit " + std::to_string (equipId));
            server.forEachLive ([] (ClientConnection& c) { c.requestStatus(); });
        }
        else if (command == "unit-reservations")
        {
            // Minutes from the server's start: "none", or START:END pairs separated by commas.
            std::istringstream in (argument);
            int equipId = 0;
            std::string list;
            if (! (in >> equipId >> list))
                throw std::invalid_argument ("want: unit-reservations ID none|START:END,...");
            // "10:20,30:45" gives two reservations, while "none" hands over an empty list. The
            // list is read as one word, so it can't contain spaces.
            std::vector<Fixture::Reservation> reservations;
            if (list != "none")
                for (const auto& [start, end] : parseRows (list))
                    reservations.push_back ({ start, end });
            if (! fixture.setReservations (equipId, std::move (reservations)))
                throw std::invalid_argument ("no unit " + std::to_string (equipId));
            server.forEachLive ([] (ClientConnection& c) { c.requestStatus(); });
        }
        else if (command == "charging" && (argument == "on" || argument == "off"))
            behaviour.setCharging (argument == "on");
        else if (command == "slot-meter")
        {
            std::istringstream in (argument);
            int slot = 0;
            float left = 0.0f, right = 0.0f;
            if (! (in >> slot >> left >> right))
                throw std::invalid_argument ("want: slot-meter SLOT LEFT RIGHT");
            server.forEachLive ([&] (ClientConnection& c) { c.sendSlotMeter (slot, left, right); });
        }
        else if (command == "underflow")
            server.forEachLive ([] (ClientConnection& c) { c.reportUnderflow(); });
        else if (command == "offline-answer")
            behaviour.setOfflineAnswerMs (ServerOptions::parseOfflineAnswer (argument));
        else if (command == "offline-read-delay")
            behaviour.setOfflineReadDelayMs (std::stoi (argument));
        else if (command == "offline-drop-after")
            behaviour.setOfflineDropAfter (std::stoi (argument));
        else if (command == "offline-pace")
            behaviour.setOfflineRealTime (ServerOptions::parsePace (argument));
        else if (command == "offline-result-fault")
        {
            // "KIND" or "KIND FROM": the fault bends the client's results from number FROM on.
            std::istringstream in (argument);
            std::string kind;
            int from = 1;
            in >> kind;
            // When the kind is the whole argument, reading it reaches the end and FROM stays 1.
            // Anything after it, even a lone space, means that a number has to follow.
            if (! in.eof() && ! (in >> from))
                throw std::invalid_argument ("want: offline-result-fault KIND [FROM]");
            // The behaviour keeps the fault as a name, so the kind is parsed and turned back into
            // its name here. startOfflineResult() parses that name again for each result from FROM
            // on.
            behaviour.setOfflineResultFault (OfflineResults::nameOf (OfflineResults::parseFault (kind)), from);
        }
        else if (command == "quit")
            stop = true;
        else
            return "error: unknown command: " + line;
    }
    catch (const std::exception& e)
    {
        // An exception leaving the thread's function would end the process. Caught here, a bad
        // command costs only an error answer and the next line is read as usual.
        return std::string ("error: ") + e.what();
    }
    return "ok: " + line;
}
} // namespace audioserver
