// Sign-in and connect against the stand-in web service (HTTPS, certificate verification on) and
// the stand-in audio server: the reply table, the server choice, the custom address, the
// reconnect, overlapping attempts, and that no secret reaches the log.
#include <gtest/gtest.h>

#include "helpers/LoopbackListener.h"
#include "helpers/ServerSession.h"
#include "helpers/SettingsFixture.h"
#include "helpers/WebServiceStandIn.h"
#include "session/SessionTexts.h"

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

TEST_F (SessionConnectTest, NoResponseIsATimeOut)
{
    writeService ("127.0.0.1:" + juce::String (closedPort()));
    SignInSession s;
    s.session.tryToConnect();
    ASSERT_TRUE (s.waitForEnd());
    EXPECT_EQ (s.broadcasts.count (SessionText::connectFailAuthTimeout), 1);
    EXPECT_TRUE (s.log.contains (" connect fail, auth timeout, response: , conn status:     WUNOTC"));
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
    ASSERT_TRUE (pumpUntil ([&] { return s.session.getConnectionState() == Session::connected; }, 30000));
    pumpUntil ([] { return false; }, 1500);
    ASSERT_EQ (s.session.getConnectionState(), Session::connected);
    const auto requests = (int) audio.recordLinesWith ({ "CONN_REQ" }).size();
    EXPECT_GE (requests, 1);
    EXPECT_LE (requests, 2);
    EXPECT_EQ (s.broadcasts.count (SessionText::serverDisconnected), requests - 1);

    // Connected: a new attempt closes the open connection first.
    s.session.tryToConnect();
    ASSERT_TRUE (pumpUntil ([&] { return (int) audio.recordLinesWith ({ "CONN_REQ" }).size() == requests + 1; }, 30000));
    ASSERT_TRUE (pumpUntil ([&] { return s.session.getConnectionState() == Session::connected; }));
    EXPECT_EQ (s.broadcasts.count (SessionText::serverDisconnected), requests);

    s.session.userSettings.setSetting ("serverPort", closedPort());
    s.session.tryToConnect();
    ASSERT_TRUE (pumpUntil ([&] { return s.broadcasts.count (SessionText::connectFailAudioServer) == 1; }, 30000));
    ASSERT_TRUE (pumpUntil ([&] { return s.broadcasts.count (SessionText::serverDisconnected) == requests + 1; }));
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
