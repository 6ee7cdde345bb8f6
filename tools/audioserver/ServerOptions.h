#pragma once

#include "FaultSpec.h"

#include <optional>
#include <string>
#include <vector>

namespace audioserver
{
/** The command line of the stand-in server, parsed once by main(). A value type. */
struct ServerOptions
{
    int port = 0;                              // 0: the system picks a free port
    std::string recordPath;                    // empty: no record file
    std::optional<std::string> refuseReason;   // set: every CONN_REQ is refused with it
    std::vector<int> pingDelaysMs;             // delay of the 1st, 2nd, ... PING_RSP; last repeats
    bool process = false;                      // units in the rack change the echoed audio
    std::vector<FaultSpec> faults;             // copied into every new connection
    int maxSeconds = 600;                      // the server ends itself after this long
    bool controlStdin = false;                 // read control commands from stdin; EOF ends
    std::string serverName = "Stand-in Audio Server";
    std::string news;
    bool help = false;

    /** Throws std::invalid_argument with a readable reason. */
    static ServerOptions parse (int argc, const char* const* argv);
    static const char* usage();

    /** "40,50,60" -> {40, 50, 60}; throws std::invalid_argument. */
    static std::vector<int> parseDelays (const std::string& text);
};
} // namespace audioserver
