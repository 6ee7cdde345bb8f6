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
    std::string unitsPath;                     // empty: the standard units file
    bool help = false;

    // The live session beside the echo; all off unless asked for (--session turns on the first three).
    int statusPeriodMs = 0;                    // STATUS_RSP this often and on change; 0: never
    bool meters = false;                       // INDICATOR and AUDIO_LINK_IND beside the echoed audio
    int queueReportMs = 0;                     // QUEUE_SIZE at most this often beside the audio; 0: never
    double queueMs = 0.0;                      // the queue each returned channel starts with
    bool holdUntilStart = false;               // after AUDIO_RESET, echo nothing until AUDIO_START
    bool holdWhileStopped = false;             // after AUDIO_STOP, echo nothing until AUDIO_RESUME or AUDIO_START
    bool queueChangesAtOnce = false;           // MODIFY_QUEUE_SIZE on the stream at once, not in the queue
    int minVersion = 0;                        // CONN_REQ below this version: "invalid plugin version"
    double credits = 100.0;                    // each connection's opening credit balance

    // Offline uploads.
    std::string offlineDir;                    // each finished upload is written here as a WAV file
    int offlineAnswerMs = 0;                   // command 2 is answered with 3 after this; -1: never
    int offlineReadDelayMs = 0;                // each OFFLINE_AUDIO is read this much later (a slow server)
    int offlineDropAfter = -1;                 // the connection is closed after this many OFFLINE_AUDIO
    bool offlineRealTime = false;              // results go out at real time, not as fast as taken
    std::string offlineResultFault = "none";   // how the results are sent wrong (OfflineResults::Fault)

    /** Throws std::invalid_argument with a readable reason. */
    static ServerOptions parse (int argc, const char* const* argv);
    static const char* usage();

    /** "40,50,60" -> {40, 50, 60}; throws std::invalid_argument. */
    static std::vector<int> parseDelays (const std::string& text);
    /** Decimal or 0x hex; throws std::invalid_argument. */
    static int parseVersion (const std::string& text);
    static double parseCredits (const std::string& text);
    /** "250" -> 250, "never" -> -1; throws std::invalid_argument. */
    static int parseOfflineAnswer (const std::string& text);
    /** "fast" -> false, "realtime" -> true; throws std::invalid_argument. */
    static bool parsePace (const std::string& text);
};
} // namespace audioserver
