// The stand-in audio server: speaks the client's wire protocol on 127.0.0.1 for tests and for
// running the whole chain on one machine. See ServerOptions::usage() for the command line.

#include "ControlInput.h"
#include "Fixture.h"
#include "JsonLine.h"
#include "RecordLog.h"
#include "Server.h"
#include "ServerBehaviour.h"
#include "ServerOptions.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <thread>

namespace
{
std::atomic<bool> stopRequested { false };

// The handler does nothing but set an atomic flag; the loops that watch the flag do the actual
// stopping, outside signal context.
extern "C" void onStopSignal (int)
{
    stopRequested = true;
}

void installSignals()
{
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset (&action.sa_mask);
    sigaction (SIGTERM, &action, nullptr);
    sigaction (SIGINT, &action, nullptr);
    // With SIGPIPE ignored, a write to a connection the client has closed returns an error instead
    // of ending the whole process.
    std::signal (SIGPIPE, SIG_IGN);
    // If the process that started us dies, we are told to end as well.
    prctl (PR_SET_PDEATHSIG, SIGTERM);
}
} // namespace

int main (int argc, char** argv)
{
    using namespace audioserver;

    ServerOptions options;
    try
    {
        options = ServerOptions::parse (argc, argv);
    }
    catch (const std::exception& e)
    {
        std::fprintf (stderr, "audioserver: %s\n%s", e.what(), ServerOptions::usage());
        return 2;
    }
    if (options.help)
    {
        std::printf ("%s", ServerOptions::usage());
        return 0;
    }

    // Set up before the server and the watchdog exist, so that a signal during start-up already
    // asks for an orderly stop.
    installSignals();

    try
    {
        RecordLog record (options.recordPath);
        ServerBehaviour behaviour (options);
        Fixture fixture = Fixture::load (options.unitsPath.empty() ? Fixture::defaultPath() : options.unitsPath);
        Server server (behaviour, fixture, record);
        const int port = server.listen (options.port);

        // The watchdog: the server never outlives its allotted time.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (options.maxSeconds);
        // The thread looks at the clock every 50 ms, so a stop by deadline or by signal is noticed
        // up to about that much late.
        std::thread watchdog ([deadline] {
            while (! stopRequested.load())
            {
                if (std::chrono::steady_clock::now() >= deadline)
                    stopRequested = true;
                std::this_thread::sleep_for (std::chrono::milliseconds (50));
            }
        });

        ControlInput control (behaviour, server, fixture, stopRequested);
        if (options.controlStdin)
            control.start();

        // The port reported is the one listen() returned, since options.port may be 0.
        JsonLine started;
        started.add ("dir", "event").add ("type", "LISTENING").add ("port", port);
        record.write (0, started);
        std::printf ("listening on 127.0.0.1:%d\n", port);
        // Stdout into a pipe is block-buffered; without the flush, a parent waiting for this line
        // would not see it.
        std::fflush (stdout);

        server.run (stopRequested);

        // run() may return for another reason than the flag. Setting it here ends the watchdog's
        // loop, without which join() would wait until the deadline.
        stopRequested = true;
        watchdog.join();
        JsonLine stopped;
        stopped.add ("dir", "event").add ("type", "STOPPED");
        record.write (0, stopped);
    }
    catch (const std::exception& e)
    {
        std::fprintf (stderr, "audioserver: %s\n", e.what());
        return 1;
    }
    return 0;
}
