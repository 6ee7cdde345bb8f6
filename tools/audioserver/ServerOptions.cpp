/*
 * Turns the command line into a ServerOptions value and holds the text parsers for single
 * settings. parse() walks the arguments once from left to right, takes an option's value from the
 * argument after it, and settles what depends on --session only after the last one, so its
 * position does not matter. Bad input ends in an exception instead of a silent default, and the
 * caller then gets no partly filled result. The public parsers need no option name, so text from
 * another source can pass through the same checks.
 */
#include "ServerOptions.h"

#include "OfflineResults.h"

#include <stdexcept>

namespace audioserver
{
namespace
{
// Accepts a whole decimal integer from lo to hi, both included. With 0 to 65535, "8080" passes,
// "80x" fails because only two of its three characters were used, and "70000" fails on the range.
// The name in `what` serves only the error text.
int parseInt (const std::string& text, const std::string& what, int lo, int hi)
{
    // std::stoi throws on text without a number and on values beyond int. Swallowing that lets
    // these failures reach the same throw as a failed range check, which names the option and
    // quotes the text.
    try
    {
        size_t used = 0;
        const int v = std::stoi (text, &used);
        if (used == text.size() && v >= lo && v <= hi)
            return v;
    }
    catch (const std::exception&)
    {
    }
    throw std::invalid_argument ("bad value for " + what + ": '" + text + "'");
}
// Works as parseInt does, for fractions. NaN is refused too, because comparisons with it are
// false, and infinity fails against the finite limits that the callers pass.
double parseDouble (const std::string& text, const std::string& what, double lo, double hi)
{
    try
    {
        size_t used = 0;
        const double v = std::stod (text, &used);
        if (used == text.size() && v >= lo && v <= hi)
            return v;
    }
    catch (const std::exception&)
    {
    }
    throw std::invalid_argument ("bad value for " + what + ": '" + text + "'");
}
} // namespace

// Base 0 lets the prefix choose the number base: "0x60000" and "393216" give the same version,
// while a leading zero means octal, so "010" is 8.
int ServerOptions::parseVersion (const std::string& text)
{
    try
    {
        size_t used = 0;
        const long v = std::stol (text, &used, 0);
        // The upper limit is the largest signed 32-bit value, tested while the number is still a
        // long so that the cast to int cannot change it.
        if (used == text.size() && v >= 0 && v <= 0x7fffffff)
            return (int) v;
    }
    catch (const std::exception&)
    {
    }
    throw std::invalid_argument ("bad plugin version: '" + text + "'");
}

// True means realtime. The match is exact, so "Fast" or an empty text throws.
bool ServerOptions::parsePace (const std::string& text)
{
    if (text == "fast" || text == "realtime")
        return text == "realtime";
    throw std::invalid_argument ("bad offline pace (want fast or realtime): " + text);
}

// Gives a delay in milliseconds, or -1 for "never". A typed "-1" is refused, so the word is the
// only way to that value.
int ServerOptions::parseOfflineAnswer (const std::string& text)
{
    // Has to come before the conversion, since std::stoi throws on a word.
    if (text == "never")
        return -1;
    size_t used = 0;
    const int ms = std::stoi (text, &used);
    // Catches trailing text: "250ms" stops after three of its five characters.
    if (used != text.size() || ms < 0)
        throw std::invalid_argument ("bad offline answer delay (want MS or never): " + text);
    return ms;
}

// A negative balance is allowed.
double ServerOptions::parseCredits (const std::string& text)
{
    return parseDouble (text, "credits", -1e9, 1e9);
}

// Gives one entry per comma-separated item, in order, each from 0 to 600000. Empty items are
// refused, so a returned list has at least one entry.
std::vector<int> ServerOptions::parseDelays (const std::string& text)
{
    std::vector<int> delays;
    size_t start = 0;
    // Running once more when start equals the length turns an empty text or a trailing comma into
    // an empty item, which parseInt refuses. After "40," both start and the length are 3.
    while (start <= text.size())
    {
        const auto comma = text.find (',', start);
        // In "40,50" the first comma is at 2, giving two characters from 0; the second search
        // finds none, so the item runs from 3 to the end.
        const auto item = text.substr (start, comma == std::string::npos ? std::string::npos : comma - start);
        delays.push_back (parseInt (item, "ping delay", 0, 600000));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return delays;
}

// Skips argv[0], the program name. A repeated option overwrites its earlier value, except --fault
// and --silent, which each add to the list of faults.
ServerOptions ServerOptions::parse (int argc, const char* const* argv)
{
    ServerOptions o;
    // Left unset until their options appear, so that after the loop an explicit 0 can be told from
    // an option that was not given.
    std::optional<int> statusMs, queueReport;
    bool session = false;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        // Moves i on to the argument it returns, so a branch may call it only once. The text is
        // taken whatever it looks like: in "--news --meters" the second word becomes the news and
        // the meters stay off.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                throw std::invalid_argument ("missing value after " + arg);
            return argv[++i];
        };

        // Options with a value call value() inside their own branch, so a plain switch leaves the
        // next argument alone. --help only sets a flag and parsing goes on, so a bad argument
        // after it still throws.
        if (arg == "--port")
            o.port = parseInt (value(), arg, 0, 65535);
        else if (arg == "--record")
            o.recordPath = value();
        else if (arg == "--refuse")
            o.refuseReason = value();
        else if (arg == "--ping-delay-ms")
            o.pingDelaysMs = parseDelays (value());
        else if (arg == "--process")
            o.process = true;
        else if (arg == "--silent")
            o.faults.push_back ({ FaultSpec::Kind::silent, -1, 1 });
        else if (arg == "--fault")
            o.faults.push_back (FaultSpec::parse (value()));
        else if (arg == "--max-seconds")
            o.maxSeconds = parseInt (value(), arg, 1, 86400 * 7);
        else if (arg == "--control-stdin")
            o.controlStdin = true;
        else if (arg == "--server-name")
            o.serverName = value();
        else if (arg == "--news")
            o.news = value();
        else if (arg == "--session")
            session = true;
        else if (arg == "--status-ms")
            statusMs = parseInt (value(), arg, 0, 3600000);
        else if (arg == "--meters")
            o.meters = true;
        else if (arg == "--queue-report-ms")
            queueReport = parseInt (value(), arg, 0, 3600000);
        else if (arg == "--queue-ms")
            o.queueMs = parseDouble (value(), arg, 0.0, 10000.0);
        else if (arg == "--hold-until-start")
            o.holdUntilStart = true;
        else if (arg == "--hold-while-stopped")
            o.holdWhileStopped = true;
        else if (arg == "--modify-queue")
        {
            // Kept in a variable because it is compared several times, and another value() call
            // would consume the next argument.
            const auto how = value();
            if (how != "hold" && how != "at-once")
                throw std::invalid_argument ("--modify-queue takes hold or at-once, not: " + how);
            // Only the two accepted words get this far, so false means hold.
            o.queueChangesAtOnce = how == "at-once";
        }
        else if (arg == "--min-version")
            o.minVersion = parseVersion (value());
        else if (arg == "--credits")
            o.credits = parseCredits (value());
        else if (arg == "--offline-dir")
            o.offlineDir = value();
        else if (arg == "--offline-answer-ms")
            o.offlineAnswerMs = parseOfflineAnswer (value());
        else if (arg == "--offline-read-delay-ms")
            o.offlineReadDelayMs = parseInt (value(), arg, 0, 60000);
        else if (arg == "--offline-drop-after")
            o.offlineDropAfter = parseInt (value(), arg, 0, 100000000);
        else if (arg == "--offline-pace")
            o.offlineRealTime = parsePace (value());
        else if (arg == "--offline-result-fault")
            o.offlineResultFault = OfflineResults::nameOf (OfflineResults::parseFault (value()));
        else if (arg == "--units")
            o.unitsPath = value();
        else if (arg == "--help" || arg == "-h")
            o.help = true;
        else
            throw std::invalid_argument ("unknown option: " + arg);
    }
    // No option switches meters off, so --session turns them on regardless of the rest.
    if (session)
        o.meters = true;
    // An explicit period wins wherever it stands: "--status-ms 0 --session" gives 0, --session
    // alone gives 1000, and neither gives 0.
    o.statusPeriodMs = statusMs.value_or (session ? 1000 : 0);
    // Settled apart from the status period: with "--session --status-ms 500" the queue reports
    // still come at 100 ms.
    o.queueReportMs = queueReport.value_or (session ? 100 : 0);
    return o;
}

// The pieces join into one string literal, so the pointer stays valid for the whole run and must
// not be freed. parse() does not read this text: an option or default changed there has to be
// changed here by hand.
const char* ServerOptions::usage()
{
    return "usage: tessivar-audioserver [options]\n"
           "  --port N             listen on 127.0.0.1:N (0, the default: any free port)\n"
           "  --record FILE        append one JSON line per received message and event\n"
           "  --refuse TEXT        refuse every CONN_REQ with this reason\n"
           "  --ping-delay-ms LIST delay the 1st, 2nd, ... PING_RSP (\"40,50,60\"; last repeats)\n"
           "  --process            units placed in the rack change the echoed audio\n"
           "  --silent             write nothing at all to clients (same as --fault silent)\n"
           "  --fault KIND[@TYPE[:N]]  silent, stop-reading, close-mid-frame, bad-magic,\n"
           "                       cut-header, close, garbage, huge-length, negative-length,\n"
           "                       bad-protobuf, unhandled-type, unknown-type, invalid-utf8,\n"
           "                       corrupt-audio, bad-channel, bad-unit, bad-indicator, nan-meter,\n"
           "                       inf-meter, nan-queue, inf-queue, nan-status,\n"
           "                       oversized-flac, corrupt-opus, flood, beyond-stream,\n"
           "                       audio-before-codec;\n"
           "                       at once or after the N-th TYPE received\n"
           "  --max-seconds N      end after N seconds (default 600)\n"
           "  --control-stdin      read commands from stdin; end of input ends the server\n"
           "  --server-name TEXT   server_name of the granted reply\n"
           "  --news TEXT          news of the granted reply\n"
           "  --session            the live session: --status-ms 1000 --meters --queue-report-ms 100\n"
           "  --status-ms N        STATUS_RSP every N ms and on change (0, the default: never)\n"
           "  --meters             INDICATOR and AUDIO_LINK_IND beside the echoed audio\n"
           "  --queue-report-ms N  QUEUE_SIZE at most every N ms beside the audio (0: never)\n"
           "  --queue-ms MS        each returned channel's queue at the start (default 0)\n"
           "  --hold-until-start   after an AUDIO_RESET keep the echo back until AUDIO_START\n"
           "                       (by default the echo goes back as soon as it is processed)\n"
           "  --hold-while-stopped after an AUDIO_STOP keep the echo back until AUDIO_RESUME or\n"
           "                       AUDIO_START, as a server whose output stops with the client\n"
           "  --modify-queue HOW   how MODIFY_QUEUE_SIZE is carried out: hold (the default) changes\n"
           "                       the queue and keeps it changed; at-once sends added time as\n"
           "                       silence straight away (queued behind what was received) and\n"
           "                       drops taken time from the audio that arrives next\n"
           "  --min-version V      refuse versions below V with \"invalid plugin version\"\n"
           "                       (0x60000 or 393216; default 0: any)\n"
           "  --credits X          each connection's opening credit balance (default 100)\n"
           "  --offline-dir DIR    write each finished offline upload there as upload-CLIENT-N.wav\n"
           "  --offline-answer-ms N|never  answer an upload's end (2) with 3 after N ms (default 0)\n"
           "  --offline-read-delay-ms N    read each OFFLINE_AUDIO N ms late (a slow server)\n"
           "  --offline-drop-after N       close the connection after N OFFLINE_AUDIO messages\n"
           "  --offline-pace fast|realtime send processed results as fast as taken (default) or at 1x\n"
           "  --offline-result-fault KIND  none, never-end, early-end, audio-after-end, bad-channel,\n"
           "                       corrupt-frame, unequal-lengths, runaway, drop, unknown-command\n"
           "  --units FILE         read the units and chains from FILE (default: units.txt of\n"
           "                       the sources; its opening comment gives the format)\n"
           "Control commands (one per line): refuse TEXT | grant | ping-delays LIST |\n"
           "  process on|off | fault KIND[@TYPE[:N]] | min-version V | credits X | status |\n"
           "  offline-answer MS|never | offline-read-delay MS | offline-drop-after N |\n"
           "  offline-pace fast|realtime | offline-result-fault KIND [FROM] (from result FROM on) |\n"
           "  configure [L:R,...] | indicator ID IND VALUE [TEXT] | underflow |\n"
           "  unit-state ID free|reserved|elsewhere | unit-cost ID MIN_PER_CREDIT |\n"
           "  unit-preview ID COUNT | unit-reservations ID none|START:END,... (minutes from the\n"
           "  start) | charging on|off | slot-meter SLOT LEFT RIGHT | quit\n"
           "Prints \"listening on 127.0.0.1:PORT\" when ready; ends on SIGTERM or SIGINT.\n";
}
} // namespace audioserver
