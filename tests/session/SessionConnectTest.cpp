// Sign-in and connect against the stand-in web service (HTTPS, certificate verification on) and
// the stand-in audio server: the reply table, the server choice, the custom address, the
// reconnect, overlapping attempts, and that no secret reaches the log.
#include <gtest/gtest.h>

#include "helpers/LoopbackListener.h"
#include "helpers/PacedAudioThread.h"
#include "helpers/ServerSession.h"
#include "helpers/SettingsFixture.h"
#include "helpers/WebServiceStandIn.h"
#include "session/SessionTexts.h"

#include <atomic>
#include <memory>

using namespace tessivar::test;

namespace
{
/** Points the client at the web service and names the built-in entries: the maker's server and
    the first partner's (index 1), both at the given address on port 47300. */
void writeService (const juce::String& host, const juce::String& partnerName = "Fenwick Audio",
                   const juce::String& address = "127.0.0.1")
{
    const auto file = ServiceConfig::getFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (file.replaceWithText ("<service host=\"" + host + "\"><maker address=\"" + address
                                       + "\"/><partner name=\"" + partnerName + "\" image=\"fenwick\" address=\""
                                       + address + "\"/></service>\n"));
}

/** A port on 127.0.0.1 that nothing listens on. */
int closedPort()
{
    LoopbackListener l;
    return l.port();
}

/** A Session made after the service configuration was written, with its log and broadcasts
    captured and the stand-in audio server as its custom address. */
struct SignInSession
{
    explicit SignInSession (const AudioServerProcess* audio = nullptr, bool waitForServerList = false)
        : session (&processor, &processor.treeState)
    {
        juce::Logger::setCurrentLogger (&log);
        processor.attachState();
        session.addActionListener (&broadcasts);
        session.setEmail ("ana@example.org");
        session.setPassword ("s3cret pass");
        if (audio != nullptr)
        {
            session.userSettings.setSetting ("setServerAddr", "yes");
            session.userSettings.setSetting ("serverAddr", "127.0.0.1");
            session.userSettings.setSetting ("serverPort", audio->getPort());
        }
        if (waitForServerList)
            waitUntil ([&] { return session.serverList.hasWebListArrived(); }, 15000);
    }

    ~SignInSession() { session.removeActionListener (&broadcasts); }

    /** Waits for any of the sign-in's ends: a broadcast of a failure, or the connected state. */
    bool waitForEnd (int timeoutMs = 30000)
    {
        return pumpUntil ([&] {
            for (const auto& t : broadcasts.all())
                if (juce::String (t).startsWith ("connect fail"))
                    return true;
            return session.getConnectionState() == Session::connected;
        }, timeoutMs);
    }

    bool logHasLineStartingWith (const std::string& prefix) const
    {
        for (const auto& l : log.lines())
            if (l.rfind (prefix, 0) == 0)
                return true;
        return false;
    }

    LogCapture log;
    BroadcastLog broadcasts;
    TestProcessor processor;
    Session session;
};

class SessionConnectTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        std::string why;
        if (! WebServiceStandIn::ensureTrustedCa (why))
            GTEST_SKIP() << why;
    }
};
} // namespace

// The first line of the reply decides: "ok" at its start signs in, else the first failure text
// found names the failure.
TEST_F (SessionConnectTest, ReplyTable)
{
    struct Case
    {
        const char* reply;
        const char* broadcast; // nullptr: signed in and connected
        const char* logStart;
    };
    const Case cases[] = {
        { "ok", nullptr, nullptr },
        { "okay, welcome back", nullptr, nullptr },
        { "OK", SessionText::connectFailUnknownError, "connect fail, unknown error, response: OK" },
        { "o", SessionText::connectFailUnknownError, "connect fail, unknown error, response: o" },
        { "error: invalid email, unknown user", SessionText::connectFailInvalidEmail,
          "connect fail, invalid email, response: error: invalid email, unknown user" },
        { "unknown user", SessionText::connectFailUnknownUser, "connect fail, unknown user, response: unknown user" },
        { "authentication failed", SessionText::connectFailInvalidPassword,
          "connect fail, invalid password, response: authentication failed" },
        { "", SessionText::connectFailUnknownError, "connect fail, unknown error, response: " },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string ("reply \"") + c.reply + "\"");
        AudioServerProcess audio;
        WebServiceStandIn web ("{\"auth_reply\": " + juce::JSON::toString (juce::String (c.reply))
                               + ", \"server_replies\": [{\"lines\": [\"Morlade,127.0.0.1,47300,lynx\"]}]}");
        ASSERT_TRUE (web.isRunning());
        writeService (web.getHost());
        SignInSession s (&audio, true);
        ASSERT_TRUE (s.session.serverList.hasWebListArrived());

        s.session.tryToConnect();
        ASSERT_TRUE (s.waitForEnd());
        EXPECT_TRUE (s.log.contains (" authenticating..."));
        if (c.broadcast == nullptr)
        {
            EXPECT_EQ (s.session.getConnectionState(), Session::connected);
            EXPECT_TRUE (s.log.contains (" connecting, addr: 127.0.0.1, port: " + std::to_string (audio.getPort())));
        }
        else
        {
            EXPECT_EQ (s.broadcasts.count (c.broadcast), 1);
            EXPECT_TRUE (s.log.contains (std::string (" ") + c.logStart + ", conn status:     WUC"));
            EXPECT_EQ (s.session.getConnectionState(), 0);
            EXPECT_TRUE (audio.recordLinesWith ({ "CONN_REQ" }).empty());
        }
        s.session.disconnect();
    }
}

// The credential covers every byte of the UTF-8 text; neither the password nor the header
// that carries it reaches the log file.
TEST_F (SessionConnectTest, NonAsciiAccountSignsInAndNoSecretIsLogged)
{
    const juce::String email = juce::CharPointer_UTF8 ("zo\xc3\xab@ex\xc3\xa4mple.org");
    const juce::String password = juce::CharPointer_UTF8 ("p\xc3\xa4ss:w\xc3\xb6rd \xe2\x82\xac");
    auto* accounts = new juce::DynamicObject();
    accounts->setProperty (juce::Identifier (email), password);
    auto* config = new juce::DynamicObject();
    config->setProperty ("accounts", juce::var (accounts));
    WebServiceStandIn web (juce::JSON::toString (juce::var (config)));
    ASSERT_TRUE (web.isRunning());
    writeService (web.getHost());

    AudioServerProcess audio;
    const auto logFile = juce::File::createTempFile ("signin-log.txt");
    {
        BroadcastLog broadcasts;
        TestProcessor processor;
        Session session (&processor, &processor.treeState);
        processor.attachState();
        session.addActionListener (&broadcasts);
        session.userSettings.setSetting ("logToFile", "yes");
        session.userSettings.setSetting ("logFileName", logFile.getFullPathName());
        session.updateSettings();
        session.userSettings.setSetting ("setServerAddr", "yes");
        session.userSettings.setSetting ("serverAddr", "127.0.0.1");
        session.userSettings.setSetting ("serverPort", audio.getPort());
        session.setEmail (email);
        session.setPassword (password);

        session.tryToConnect();
        EXPECT_TRUE (pumpUntil ([&] { return session.getConnectionState() == Session::connected; }, 30000));

        session.setPassword ("wrong");
        session.tryToConnect();
        EXPECT_TRUE (pumpUntil ([&] { return broadcasts.count (SessionText::connectFailInvalidPassword) == 1; }, 30000));
        session.removeActionListener (&broadcasts);
    }

    const auto credential = email + ":" + password;
    const auto utf8 = credential.toUTF8();
    const auto encoded = juce::Base64::toBase64 (utf8.getAddress(), utf8.sizeInBytes() - 1);
    const auto requests = web.connections();
    ASSERT_GE (requests.size(), 1);
    bool sawOurs = false;
    for (const auto& r : requests)
        sawOurs = sawOurs || r["authorization"].toString() == "Basic " + encoded;
    EXPECT_TRUE (sawOurs) << "the header carries Base64 of every UTF-8 byte";

    const auto text = logFile.loadFileAsString();
    EXPECT_TRUE (text.contains ("authenticating..."));
    EXPECT_FALSE (text.contains (password));
    EXPECT_FALSE (text.contains ("wrong"));
    EXPECT_FALSE (text.contains (encoded));
    EXPECT_FALSE (text.containsIgnoreCase ("authorization"));
    EXPECT_FALSE (text.contains ("Basic"));
    logFile.deleteFile();
}

// A web service that is slow, silent, cut off or answers junk: every attempt ends with the
// failure text within the sign-in's time-out, the Session's thread stays free, and the host's
// audio thread, running throughout, never waits.
TEST_F (SessionConnectTest, WebServiceFaults)
{
    constexpr int timeOutMs = 2000;
    const juce::String headers13 = "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 13\r\n\r\n";
    const auto raw = [] (juce::Array<juce::var> chunks, const char* then = "close") {
        auto* script = new juce::DynamicObject();
        script->setProperty ("chunks", chunks);
        script->setProperty ("then", then);
        auto* config = new juce::DynamicObject();
        config->setProperty ("auth_raw", juce::var (script));
        return juce::JSON::toString (juce::var (config), true);
    };
    const auto chunk = [] (const juce::String& text, double byteDelay = 0.0, int repeat = 1) {
        auto* c = new juce::DynamicObject();
        c->setProperty ("text", text);
        c->setProperty ("byte_delay", byteDelay);
        c->setProperty ("repeat", repeat);
        return juce::var (c);
    };
    const auto bytes = [] (const juce::String& hex) {
        auto* c = new juce::DynamicObject();
        c->setProperty ("hex", hex);
        return juce::var (c);
    };
    juce::String noise;
    {
        juce::Random rng (20261212);
        for (int i = 0; i < 512; ++i)
            noise << juce::String::toHexString (rng.nextInt (256)).paddedLeft ('0', 2);
    }
    const std::string timeOutLog = " connect fail, auth timeout, response: , conn status:     WU";

    struct Case
    {
        const char* what;
        juce::String config; // empty: nothing listens on the web service's port
        const char* broadcast;
        std::string logStart;
    };
    const Case cases[] = {
        { "connection refused", {}, SessionText::connectFailAuthTimeout, timeOutLog },
        { "reply trickled, done within the time-out", raw ({ chunk (headers13 + "unknown user\n", 0.01) }),
          SessionText::connectFailUnknownUser, " connect fail, unknown user, response: unknown user, conn status:" },
        { "headers trickled beyond the time-out", raw ({ chunk (headers13 + "unknown user\n", 0.15) }),
          SessionText::connectFailAuthTimeout, timeOutLog },
        { "body trickled beyond the time-out", raw ({ chunk (headers13), chunk ("unknown user\n", 0.5) }),
          SessionText::connectFailAuthTimeout, timeOutLog },
        { "request read, never answered", raw ({}, "hang"), SessionText::connectFailAuthTimeout, timeOutLog },
        { "TLS handshake never completes", R"({"stall_handshake_from": 2, "server_replies": [{"lines": ["Morlade,127.0.0.1,47300,lynx"]}]})", SessionText::connectFailAuthTimeout, timeOutLog },
        { "closed mid-body", raw ({ chunk ("HTTP/1.0 200 OK\r\nContent-Length: 40\r\n\r\nok, welc") }),
          SessionText::connectFailAuthTimeout, timeOutLog },
        { "random bytes", raw ({ bytes (noise) }), SessionText::connectFailAuthTimeout, timeOutLog },
        { "not HTTP", raw ({ chunk ("SSH-2.0-OpenSSH_9.2p1\r\n") }, "hang"), SessionText::connectFailAuthTimeout, timeOutLog },
        { "HTTP 500", raw ({ chunk ("HTTP/1.0 500 Internal Server Error\r\nContent-Length: 22\r\n\r\nInternal Server Error\n") }),
          SessionText::connectFailUnknownError, " connect fail, unknown error, response: Internal Server Error, conn status:" },
        { "huge body", raw ({ chunk ("HTTP/1.0 200 OK\r\nContent-Length: 1048576\r\n\r\n"), chunk ("x", 0.0, 1048576) }),
          SessionText::connectFailUnknownError,
          " connect fail, unknown error, response: " + std::string (1024, 'x') + "...(3072 more), conn status:" },
        { "invalid UTF-8", raw ({ chunk (headers13.replace ("13", "17")), bytes ("fffe756e6b6e6f776e2075736572c3280a") }),
          SessionText::connectFailUnknownUser, " connect fail, unknown user, response: " },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::unique_ptr<WebServiceStandIn> web;
        if (c.config.isEmpty())
            writeService ("127.0.0.1:" + juce::String (closedPort()));
        else
        {
            web = std::make_unique<WebServiceStandIn> (c.config);
            ASSERT_TRUE (web->isRunning());
            writeService (web->getHost());
        }

        SignInSession s;
        if (c.config.contains ("stall_handshake_from"))
        {
            // The server-list request comes first, so that only the sign-in meets the stall.
            ASSERT_TRUE (web->waitForConnections (1, 10000));
        }
        // A case that must end with a reply, not a time-out, gets room for a slow or busy machine:
        // it ends when the reply arrives.
        const bool expectsTimeOut = juce::String (c.broadcast) == SessionText::connectFailAuthTimeout;
        const int caseTimeOutMs = expectsTimeOut ? timeOutMs : (int) (3 * timeOutMs * PacedAudioThread::slowdown());
        SessionTestAccess::setSignInTimeoutMs (s.session, caseTimeOutMs);
        s.session.setHostSettings (48000.0, 512, 2, 2);
        s.session.reset (true);
        PacedAudioThread audio (s.session, 48000.0, 512);

        const auto start = juce::Time::getMillisecondCounterHiRes();
        s.session.tryToConnect();

        // The Session's own thread goes on serving while the sign-in waits.
        std::atomic<bool> served { false };
        s.session.post ([&] { served = true; });
        EXPECT_TRUE (waitUntil ([&] { return served.load(); }, 1000));

        ASSERT_TRUE (s.waitForEnd (caseTimeOutMs + 10000));
        const auto tookMs = juce::Time::getMillisecondCounterHiRes() - start;
        pumpUntil ([] { return false; }, 100); // a further broadcast would arrive by now
        audio.stop();

        EXPECT_LT (tookMs, caseTimeOutMs + 2500.0 * PacedAudioThread::slowdown());
        std::vector<std::string> failures;
        for (const auto& t : s.broadcasts.all())
            if (juce::String (t).startsWith ("connect"))
                failures.push_back (t);
        EXPECT_EQ (failures, std::vector<std::string> { c.broadcast });
        EXPECT_TRUE (s.logHasLineStartingWith (c.logStart));
        for (const auto& line : s.log.lines())
            EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (line.c_str(), (int) line.size())) << line;
        EXPECT_EQ (s.session.getConnectionState(), 0);
        EXPECT_GT (audio.blocksRun(), 0);
        audio.blockTimes().sayIfStalled (PacedAudioThread::slowestBlockBoundMs(), "the host's audio thread");
        EXPECT_LT (audio.blockTimes().slowestOwnMs, PacedAudioThread::slowestBlockBoundMs())
            << "the audio thread never waits for the sign-in";
        EXPECT_TRUE (audio.outputWasFinite());
    }
}

// The server entry named "None": the sign-in still happens, then a configuration error with no
// log line. A custom address counts only for the exact word "yes".
TEST_F (SessionConnectTest, ServerChoice)
{
    AudioServerProcess audio;
    WebServiceStandIn web (R"({"auth_reply": "ok"})");
    ASSERT_TRUE (web.isRunning());

    {
        writeService (web.getHost(), "None");
        SignInSession s (&audio);
        s.session.setCurrentServer (1);
        s.session.tryToConnect();
        ASSERT_TRUE (s.waitForEnd());
        EXPECT_EQ (s.broadcasts.count (SessionText::connectFailConfigError), 1);
        EXPECT_FALSE (s.logHasLineStartingWith (" connect"));
        EXPECT_TRUE (web.waitForConnections (2, 5000)) << "the sign-in came first";
    }
    {
        writeService (web.getHost());
        SignInSession s (&audio);
        s.session.userSettings.setSetting ("setServerAddr", "Yes");
        s.session.tryToConnect();
        ASSERT_TRUE (s.waitForEnd());
        EXPECT_TRUE (s.log.contains (" connecting, addr: 127.0.0.1, port: 47300"));
        if (s.broadcasts.count (SessionText::connectFailAudioServer) == 1)
        {
            EXPECT_TRUE (s.log.contains (" connect fail, audio server, conn status:     WUNOTC"));
        }
        s.session.disconnect();
    }
}

// A custom target is checked when an attempt reads it, as the settings dialog checks what is
// typed: one that fails (a hand-edited user.xml) ends the attempt as a configuration error,
// logged by the name of the refused setting, before any connection is tried. One that passes is
// used trimmed, and the e-mail address reaches the log once, with the connection request.
TEST_F (SessionConnectTest, AnInvalidCustomTargetIsAConfigError)
{
    AudioServerProcess audio;
    WebServiceStandIn web (R"({"auth_reply": "ok"})");
    ASSERT_TRUE (web.isRunning());
    writeService (web.getHost());
    const juce::String port (audio.getPort());

    const struct
    {
        juce::String address, port;
        const char* refused; // nullptr: connects
    } cases[] = {
        { "a b", port, "serverAddr" },
        { "http://127.0.0.1", port, "serverAddr" },
        { "127.0.0.1:" + port, port, "serverAddr" },
        { "user@127.0.0.1", port, "serverAddr" },
        { juce::String::repeatedString ("a", 256), port, "serverAddr" },
        { "", port, "serverAddr" },
        { "127.0.0.1", "0", "serverPort" },
        { "127.0.0.1", "65536", "serverPort" },
        { "127.0.0.1", "47a", "serverPort" },
        { "127.0.0.1", "", "serverPort" },
        { " 127.0.0.1 ", " " + port + " ", nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.address.quoted() + " " + c.port.quoted());
        SignInSession s (&audio);
        const juce::String email ("ana@example.org");
        for (int typed = 1; typed <= email.length(); ++typed) // as the top panel's field passes each keystroke
            s.session.setEmail (email.substring (0, typed));
        s.session.userSettings.setSetting ("serverAddr", c.address);
        s.session.userSettings.setSetting ("serverPort", c.port);
        s.session.tryToConnect();
        ASSERT_TRUE (s.waitForEnd());
        if (c.refused != nullptr)
        {
            EXPECT_EQ (s.broadcasts.count (SessionText::connectFailConfigError), 1);
            EXPECT_TRUE (s.log.contains (std::string (" ") + SessionText::customTargetRefused + c.refused));
            EXPECT_FALSE (s.logHasLineStartingWith (" connecting"));
            EXPECT_EQ (s.session.getConnectionState(), Session::notConnected);
        }
        else
        {
            EXPECT_EQ (s.session.getConnectionState(), Session::connected);
            EXPECT_TRUE (s.log.contains (" connecting, addr: 127.0.0.1, port: " + port.toStdString()));
            int mentions = 0;
            for (const auto& line : s.log.lines())
                mentions += line.find ("ana@ex") != std::string::npos ? 1 : 0;
            EXPECT_EQ (mentions, 1) << "the address is logged once, with the connection request";
            s.session.disconnect();
        }
    }
    EXPECT_EQ (audio.recordLinesWith ({ "CONN_REQ" }).size(), 1u) << "only the valid target was connected to";
}

// Connecting again closes the open connection first, even when the new socket then fails; two
// attempts asked for at once run one after the other.
TEST_F (SessionConnectTest, ReconnectAndOverlappingAttempts)
{
    AudioServerProcess audio;
    WebServiceStandIn web (R"({"auth_reply": "ok"})");
    ASSERT_TRUE (web.isRunning());
    writeService (web.getHost());
    SignInSession s (&audio);

    // Asked for twice at once: one attempt, or two one after the other, never two together.
    s.session.tryToConnect();
    s.session.tryToConnect();
    // Settled: no attempt runs or waits, and the Session thread has handled what the last one
    // posted (the old connection's loss, the new one's start), so the state is the last one's.
    const auto idle = [&] { return pumpUntil ([&] { return ! SessionTestAccess::signInBusy (s.session); }, 30000); };
    const auto drained = [&] {
        auto handled = std::make_shared<std::atomic<bool>> (false);
        s.session.post ([handled] { *handled = true; });
        return pumpUntil ([&] { return handled->load(); }, 30000);
    };
    const auto settledConnected = [&] {
        for (int tries = 0; tries < 20; ++tries)
        {
            if (! idle() || ! drained()
                || ! pumpUntil ([&] { return s.session.getConnectionState() == Session::connected; }, 30000))
                return false;
            if (! SessionTestAccess::signInBusy (s.session))
                return true;
        }
        return false;
    };
    ASSERT_TRUE (settledConnected());
    const auto requests = (int) audio.recordLinesWith ({ "CONN_REQ" }).size();
    EXPECT_GE (requests, 1);
    EXPECT_LE (requests, 2);
    pumpUntil ([&] { return s.broadcasts.count (SessionText::serverDisconnected) == requests - 1; }, 5000);
    pumpUntil ([] { return false; }, 200); // a further broadcast would arrive by now
    EXPECT_EQ (s.broadcasts.count (SessionText::serverDisconnected), requests - 1);
    ASSERT_EQ (s.session.getConnectionState(), Session::connected);

    // Connected: a new attempt closes the open connection first.
    s.session.tryToConnect();
    ASSERT_TRUE (pumpUntil ([&] { return (int) audio.recordLinesWith ({ "CONN_REQ" }).size() == requests + 1; }, 30000));
    ASSERT_TRUE (settledConnected());
    pumpUntil ([&] { return s.broadcasts.count (SessionText::serverDisconnected) == requests; }, 5000);
    EXPECT_EQ (s.broadcasts.count (SessionText::serverDisconnected), requests);

    s.session.userSettings.setSetting ("serverPort", closedPort());
    s.session.tryToConnect();
    ASSERT_TRUE (pumpUntil ([&] { return s.broadcasts.count (SessionText::connectFailAudioServer) == 1; }, 30000));
    pumpUntil ([&] { return s.broadcasts.count (SessionText::serverDisconnected) == requests + 1; }, 30000);
    EXPECT_EQ (s.broadcasts.count (SessionText::serverDisconnected), requests + 1);
    EXPECT_TRUE (idle() && drained());
    EXPECT_EQ (s.session.getConnectionState(), 0);
}

// The Session may go while an attempt is still signing in or connecting.
TEST_F (SessionConnectTest, DestroyedDuringAnAttempt)
{
    AudioServerProcess audio;
    WebServiceStandIn web (R"({"auth_reply": "ok"})");
    ASSERT_TRUE (web.isRunning());
    writeService (web.getHost());
    for (int delayMs : { 0, 20, 80, 200 })
    {
        SCOPED_TRACE (delayMs);
        SignInSession s (&audio);
        s.session.tryToConnect();
        std::this_thread::sleep_for (std::chrono::milliseconds (delayMs));
    }
    SUCCEED();
}
