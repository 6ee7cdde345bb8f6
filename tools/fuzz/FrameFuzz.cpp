// libFuzzer entry for the receiving side of the connection: the input is the byte stream the
// audio server sends. It is cut into frames by the rules of the client's connection reader
// (header word, signed 32-bit length up to the reader's bound, payload), and every payload goes
// where the reader sends it: into a live Session's messageReceived(), which parses it, times ping
// replies and posts everything else to the Session's own thread, where the message handlers act
// on it. After each input the Session forgets the connection, as after a loss, so that inputs
// stay independent. Built with clang and -fsanitize=fuzzer,address,undefined against the core
// library.

#include "helpers/SessionTestAccess.h"
#include "helpers/TestEnvironment.h"
#include "helpers/TestProcessor.h"
#include "protocol/Framing.h"
#include "settings/ServiceConfig.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <thread>

namespace
{
uint32_t readLE32 (const uint8_t* p) noexcept
{
    return static_cast<uint32_t> (p[0]) | (static_cast<uint32_t> (p[1]) << 8)
         | (static_cast<uint32_t> (p[2]) << 16) | (static_cast<uint32_t> (p[3]) << 24);
}

/** Swallows the Session's log lines, which would otherwise slow every run down. */
struct QuietLogger : juce::Logger
{
    void logMessage (const juce::String&) override {}
};

/** Points the maker's web service at a closed port on 127.0.0.1, so that the Session's server
    list never leaves the machine. */
struct LocalWebService
{
    LocalWebService()
    {
        const auto file = ServiceConfig::getFile();
        if (! file.getParentDirectory().createDirectory() || ! file.replaceWithText ("<service host=\"127.0.0.1:1\"/>\n"))
            std::abort();
    }
};

/** Demo mode keeps the Session's server list from fetching in the background, which would
    leave the run's allocations to a thread outside the inputs; the shortest buffering delay keeps
    the audio path that every granted connection rebuilds small. */
struct DemoMode
{
    DemoMode()
    {
        UserSettings settings;
        settings.setSetting ("demoMode", "yes");
        settings.setSetting ("delaySize", (int) UserSettings::delay150ms); // the shortest lines to rebuild
        settings.saveFile();
    }
};

/** One Session for the whole run, in temporary settings folders, with a web service address
    that goes nowhere. Torn down in order when the process exits. */
struct Fixture
{
    Fixture()
    {
        processor.attachState();
        juce::Logger::setCurrentLogger (&quiet);
    }

    ~Fixture()
    {
        juce::Logger::setCurrentLogger (nullptr);
    }

    /** Waits until every handler posted so far has run on the Session thread. */
    void drain()
    {
        std::atomic<bool> done { false };
        session.post ([&done] { done = true; });
        while (! done.load())
            std::this_thread::sleep_for (std::chrono::microseconds (50));
    }

    tessivar::test::TestEnvironment environment;
    LocalWebService localWebService;
    juce::ScopedJuceInitialiser_GUI juce;
    DemoMode demoMode;
    QuietLogger quiet;
    tessivar::test::TestProcessor processor;
    Session session { &processor, &processor.treeState };
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

/** A parsed message must serialise again, and to bytes that parse to the same message. */
void checkRoundTrip (const uint8_t* payload, size_t size)
{
    const auto msg = Framing::parseMessage (payload, size);
    if (msg == nullptr)
        return;
    juce::MemoryBlock again;
    if (! Framing::serialisePayload (*msg, again))
        std::abort();
    const auto reparsed = Framing::parseMessage (again.getData(), again.getSize());
    if (reparsed == nullptr || reparsed->msg_type() != msg->msg_type()
        || reparsed->sub_msg_case() != msg->sub_msg_case())
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    auto& f = fixture();
    juce::MemoryBlock payload;

    size_t pos = 0;
    while (size - pos >= Framing::headerSize)
    {
        // A wrong header word ends the connection.
        if (readLE32 (data + pos) != Framing::magicHeader)
            break;

        // The length is read as a signed value; zero or negative delivers nothing, and a length
        // above the bound ends the connection.
        const auto length = static_cast<int32_t> (readLE32 (data + pos + 4));
        pos += Framing::headerSize;
        if (length <= 0)
            continue;
        const auto declared = static_cast<size_t> (length);
        if (declared > Framing::maxReceivedPayloadSize || declared > size - pos)
            break; // too large, or the stream ends inside the frame: nothing is delivered

        checkRoundTrip (data + pos, declared);
        payload.replaceAll (data + pos, declared);
        SessionTestAccess::receive (f.session, payload);
        pos += declared;
    }

    f.drain();
    SessionTestAccess::postConnectionLost (f.session);
    f.drain();

    // The broadcasts and timer calls that the handlers posted to the message thread.
    static int sinceDispatch = 0;
    if (++sinceDispatch >= 32)
    {
        sinceDispatch = 0;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }
    return 0;
}
