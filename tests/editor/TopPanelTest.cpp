// The top panel off screen, against a Session whose web service leads nowhere (and, where a
// connection must be open, the stand-in audio server): the connect checks, the notices and the
// boxes they show, the states of the controls, the settings it writes, the password's road,
// the graph's feed, and the layout.
#include <gtest/gtest.h>

#include "editor/top/TopPanelComp.h"
#include "editor/top/TopTexts.h"
#include "helpers/OfflineServiceConfig.h"
#include "helpers/PanelSnapshot.h"
#include "helpers/PrivateSecretService.h"
#include "helpers/ScriptedRunners.h"
#include "helpers/ServerSession.h"
#include "helpers/SettingsFixture.h"
#include "helpers/SlowBuild.h"
#include "session/SessionTexts.h"
#include "settings/SecretStore.h"

#include <cmath>
#include <functional>
#include <iostream>
#include <memory>

using namespace tessivar::test;

namespace
{
/** The width the editor gives the panel: the window's 1230 less 135. */
constexpr int panelWidth = 1095;

struct ControlState
{
    juce::String connectText;
    bool connectEnabled;
    bool serverEnabled;
    bool timerRunning;

    bool operator== (const ControlState& o) const
    {
        return connectText == o.connectText && connectEnabled == o.connectEnabled && serverEnabled == o.serverEnabled
               && timerRunning == o.timerRunning;
    }
};

std::ostream& operator<< (std::ostream& os, const ControlState& s)
{
    return os << "{ \"" << s.connectText << "\", connect " << (s.connectEnabled ? "enabled" : "disabled") << ", server "
              << (s.serverEnabled ? "enabled" : "disabled") << ", timer " << (s.timerRunning ? "running" : "stopped") << " }";
}

ControlState stateOf (TopPanelComp& p)
{
    return { p.connectButton.getButtonText(), p.connectButton.isEnabled(), p.serverCombo.isEnabled(), p.isTimerRunning() };
}

/** A Session beside the panel, its log, broadcasts, boxes and dialogs captured; no secret store
    is reachable unless a test brings its own. */
class TopPanelTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        keepWebServiceLocal();
        session = std::make_unique<Session> (&processor, &processor.treeState);
        juce::Logger::setCurrentLogger (&log); // in place of the Session's own log
        processor.attachState();
        session->addActionListener (&broadcasts);
    }

    void TearDown() override
    {
        panel.reset();
        session->removeActionListener (&broadcasts);
        session.reset();
        SettingsFixture::TearDown();
    }

    /** Builds the panel at the editor's size and lets the selections' change callbacks run. */
    TopPanelComp& makePanel()
    {
        panel.reset();
        panel = std::make_unique<TopPanelComp> (session.get());
        panel->setBounds (0, 0, panelWidth, 109);
        pumpMessages (100);
        return *panel;
    }

    /** Types into a field as the user does (the change reaches the panel through the loop). */
    static void type (juce::TextEditor& field, const juce::String& text)
    {
        field.setText (text, true);
        pumpMessages (30);
    }

    bool logHas (const juce::String& part) const
    {
        for (const auto& l : log.lines())
            if (juce::String (l).contains (part))
                return true;
        return false;
    }

    /** Waits for every handler posted to the Session's thread, then runs the message loop. */
    void settle()
    {
        auto done = std::make_shared<std::atomic<bool>> (false);
        session->post ([done] { *done = true; });
        pumpUntil ([&] { return done->load(); }, 10000);
        pumpMessages (50);
    }

    juce::String storedPassword() const
    {
        const auto xml = readUserFile();
        return xml != nullptr && xml->getChildByName ("settings") != nullptr
                   ? xml->getChildByName ("settings")->getStringAttribute ("password")
                   : juce::String ("(no file)");
    }

    NoSecretService noStore;
    LogCapture log;
    ScriptedMessageBoxRunner boxes;
    ScriptedDialogRunner dialogs;
    BroadcastLog broadcasts;
    TestProcessor processor;
    std::unique_ptr<Session> session;
    std::unique_ptr<TopPanelComp> panel;
};

void expectBox (const MessageBoxRunner::Box& box, const char* text)
{
    EXPECT_EQ (box.text, text);
    EXPECT_EQ (box.title, "Error");
    EXPECT_EQ (box.icon, juce::MessageBoxIconType::WarningIcon);
}
} // namespace

// Connect checks the fields as typed: an empty e-mail wins over an empty password, blanks pass.
TEST_F (TopPanelTest, ConnectChecksTheFieldsBeforeAnyAttempt)
{
    struct Case
    {
        const char* email;
        const char* password;
        const char* box; // nullptr: the attempt starts
    };
    const Case cases[] = {
        { "", "", TopText::missingEmail },
        { "", "pw", TopText::missingEmail },
        { "ana@example.org", "", TopText::missingPassword },
        { "   ", "  ", nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string ("\"") + c.email + "\", \"" + c.password + "\"");
        boxes.boxes.clear();
        auto& p = makePanel();
        type (p.emailEditor, c.email);
        type (p.passwordEditor, c.password);

        p.buttonClicked (&p.connectButton);
        EXPECT_TRUE (log.contains (" connect button pressed, isConnected: 0"));
        if (c.box != nullptr)
        {
            pumpMessages (200);
            ASSERT_EQ (boxes.boxes.size(), 1u);
            expectBox (boxes.boxes[0], c.box);
            EXPECT_EQ (stateOf (p), (ControlState { "Connect", true, true, false }));
            EXPECT_FALSE (SessionTestAccess::signInBusy (*session));
            EXPECT_FALSE (logHas ("authenticating")) << "no attempt starts";
        }
        else
        {
            EXPECT_EQ (stateOf (p), (ControlState { "Connect", false, false, false }));
            EXPECT_TRUE (boxes.boxes.empty());
            // The web service leads nowhere: the attempt fails, its box shows, the controls return.
            ASSERT_TRUE (pumpUntil ([&] { return ! boxes.boxes.empty(); }, 30000));
            EXPECT_TRUE (logHas ("authenticating"));
            EXPECT_EQ (boxes.boxes[0].title, "Error");
            EXPECT_EQ (stateOf (p), (ControlState { "Connect", true, true, false }));
        }
    }
}

// Every notice the panel knows, as the Session broadcasts it or (the two preset-recall notices)
// as the editor hands it over.
TEST_F (TopPanelTest, NoticesShowTheirBoxesAndGiveTheControlsBack)
{
    enum Kind
    {
        connectFailure, // box, then Connect and the server choice are enabled again
        endsConnection, // box; the controls come back with "server disconnected"
        boxOnly,
    };
    struct Case
    {
        const char* message;
        const char* box;
        Kind kind;
        bool handedOver;
    };
    const Case cases[] = {
        { SessionText::connectFailAuthTimeout, "Authentication timeout, cannot access website", connectFailure, false },
        { SessionText::connectFailInvalidEmail, "Authentication failed, invalid email", connectFailure, false },
        { SessionText::connectFailUnknownUser, "Unknown user, check email", connectFailure, false },
        { SessionText::connectFailInvalidPassword, "Authentication failed, invalid password", connectFailure, false },
        { SessionText::connectFailUnknownError, "Authentication failed, unknown error", connectFailure, false },
        { SessionText::connectFailConfigError, "Configuration file error, reinstall plugin", connectFailure, false },
        { SessionText::connectFailAudioServer, "Connection failed, possible firewall or VPN issue", connectFailure, false },
        { SessionText::invalidPluginVersion,
          "Plugin update is required to access the server, visit the download page on the website", endsConnection, false },
        { SessionText::invalidChannelCount, "Invalid number of channels, try using plugin on a different track",
          endsConnection, false },
        { "preset recall, equipment not available", "One or more devices in this preset are not currently available",
          boxOnly, true },
        { "preset recall, not enough credits", "Not enough credits to use this preset", boxOnly, true },
        { SessionText::fileLoadFail,
          "File channel format does not match plugin channel count, insert plugin on a different track", boxOnly, false },
        { SessionText::fileLoadFailFormat, "Invalid wav file format, possibly wrong sample format", boxOnly, false },
    };
    auto& p = makePanel();
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        // As after a Connect press whose checks passed.
        p.connectButton.setEnabled (false);
        p.serverCombo.setEnabled (false);
        const auto before = boxes.boxes.size();
        if (c.handedOver)
            p.handleNotice (c.message);
        else
            session->sendActionMessage (c.message);
        ASSERT_TRUE (pumpUntil ([&] { return boxes.boxes.size() > before; }, 2000));
        ASSERT_EQ (boxes.boxes.size(), before + 1);
        expectBox (boxes.boxes.back(), c.box);

        const bool back = c.kind == connectFailure;
        EXPECT_EQ (p.connectButton.isEnabled(), back);
        EXPECT_EQ (p.serverCombo.isEnabled(), back);
        if (c.kind == endsConnection)
        {
            session->sendActionMessage (SessionText::serverDisconnected);
            pumpMessages (50);
            EXPECT_EQ (stateOf (p), (ControlState { "Connect", true, true, false }));
        }
    }

    // Texts the panel does not know change nothing (the feed runs, but without a delay it adds
    // nothing to the graph).
    SessionTestAccess::setDelayMs (*session, 0.0);
    p.handleNotice (SessionText::serverConnected);
    p.bufferGraph.setClientValue (0.5f);
    p.bufferGraph.underflow = true;
    const auto state = stateOf (p);
    const auto count = boxes.boxes.size();
    for (const char* other : { SessionText::serverUpdated, "server updated ", "Server Connected", "" })
    {
        SCOPED_TRACE (juce::String ("\"") + other + "\"");
        session->sendActionMessage (other);
        pumpMessages (50);
        EXPECT_EQ (stateOf (p), state);
        EXPECT_EQ (boxes.boxes.size(), count);
        EXPECT_TRUE (p.bufferGraph.underflow);
        EXPECT_EQ (p.bufferGraph.getValues (BufferGraph::client).size(), 1u);
    }
}

// The controls through a connection's life, from a panel built while not connected; the
// attempt is a real one that fails (the web service leads nowhere).
TEST_F (TopPanelTest, ControlsFollowTheConnection)
{
    auto& p = makePanel();
    type (p.emailEditor, "ana@example.org");
    type (p.passwordEditor, "pw");

    struct Step
    {
        const char* what;
        std::function<void()> act;
        ControlState expected;
    };
    const auto notice = [&] (const char* text) { return [&p, text] { p.actionListenerCallback (text); }; };
    const Step steps[] = {
        { "built while not connected", [] {}, { "Connect", true, true, false } },
        { "Connect pressed", [&] { p.buttonClicked (&p.connectButton); }, { "Connect", false, false, false } },
        { "the attempt fails",
          [&] { pumpUntil ([&] { return ! boxes.boxes.empty(); }, 30000); },
          { "Connect", true, true, false } },
        { "Connect pressed again", [&] { p.buttonClicked (&p.connectButton); }, { "Connect", false, false, false } },
        { "server connected", notice (SessionText::serverConnected), { "Disconnect", true, false, true } },
        { "capture start", notice (SessionText::captureStart), { "Disconnect", true, false, false } },
        { "a connect failure", notice (SessionText::connectFailAudioServer), { "Disconnect", true, true, false } },
        { "server disconnected", notice (SessionText::serverDisconnected), { "Connect", true, true, false } },
        // Not connected: the offline engine's cancel on a lost connection reports this after the loss.
        { "processing stop while not connected", notice (SessionText::processingStop), { "Connect", true, true, false } },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);
        step.act();
        EXPECT_EQ (stateOf (p), step.expected);
        EXPECT_TRUE (p.emailEditor.isEnabled() && p.passwordEditor.isEnabled() && p.bufferCombo.isEnabled()
                     && p.formatCombo.isEnabled());
    }
    // Whatever the second attempt broadcasts comes after; let it pass before the Session goes.
    pumpUntil ([&] { return boxes.boxes.size() >= 3; }, 30000);
}

// Built while a connection is open; Disconnect closes it and the panel waits for the Session's
// word before it offers Connect again.
TEST (TopPanelConnectedTest, BuiltConnectedAndDisconnectPressed)
{
    NoSecretService noStore;
    ScriptedMessageBoxRunner boxes;
    ServerSession s;
    ASSERT_TRUE (s.connect());

    TopPanelComp p (&s.session);
    p.setBounds (0, 0, panelWidth, 109);
    EXPECT_EQ (stateOf (p), (ControlState { "Disconnect", true, false, true }));

    // Offline work pauses the feed while connected.
    const std::pair<const char*, bool> pauses[] = {
        { SessionText::captureStart, false }, { SessionText::captureStop, true },
        { SessionText::processingStart, false }, { SessionText::processingStop, true },
    };
    for (const auto& [notice, running] : pauses)
    {
        SCOPED_TRACE (notice);
        p.actionListenerCallback (notice);
        EXPECT_EQ (stateOf (p), (ControlState { "Disconnect", true, false, running }));
    }

    p.buttonClicked (&p.connectButton);
    EXPECT_TRUE (s.log.contains (" connect button pressed, isConnected: 1"));
    EXPECT_FALSE (s.session.isConnected());
    EXPECT_EQ (stateOf (p), (ControlState { "Disconnect", false, false, true }));

    ASSERT_TRUE (pumpUntil ([&] { return p.connectButton.isEnabled(); }, 10000));
    EXPECT_EQ (stateOf (p), (ControlState { "Connect", true, true, false }));
    EXPECT_TRUE (boxes.boxes.empty());
}

// The graph's feed and the underflow mark, as the panel drives them.
TEST_F (TopPanelTest, UnderflowMarkAndFeed)
{
    auto& p = makePanel();
    auto& graph = p.bufferGraph;
    const auto values = [&] { return graph.getValues (BufferGraph::client).size(); };
    const auto press = [&] (juce::Button& b) { return [&p, &b] { p.buttonClicked (&b); }; };
    const auto notice = [&] (const char* text) { return [&p, text] { p.actionListenerCallback (text); }; };

    struct Case
    {
        const char* what;
        std::function<void()> act;
        bool valuesStay;
    };
    const Case cases[] = {
        { "Clear", press (p.clearButton), false },
        { "Reset", press (p.resetButton), true },
        { "session reset", notice (SessionText::sessionReset), true },
    };
    for (const char* underflow : { SessionText::clientUnderflow, SessionText::serverUnderflow })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (underflow) + " cleared by " + c.what);
            graph.clear();
            for (int i = 0; i < 3; ++i)
                p.timerCallback();
            session->sendActionMessage (underflow);
            pumpMessages (30);
            ASSERT_TRUE (graph.underflow);
            c.act();
            EXPECT_FALSE (graph.underflow);
            EXPECT_EQ (values(), c.valuesStay ? 3u : 0u);
        }

    // "capture start" stops a running feed and forgets the curves.
    p.actionListenerCallback (SessionText::serverConnected);
    p.timerCallback();
    p.timerCallback();
    p.actionListenerCallback (SessionText::serverUnderflow);
    p.actionListenerCallback (SessionText::captureStart);
    EXPECT_FALSE (p.isTimerRunning());
    EXPECT_EQ (values(), 0u);
    EXPECT_FALSE (graph.underflow);

    // "server disconnected" while the feed is stopped takes away only the mark.
    graph.setClientValue (0.25f);
    p.actionListenerCallback (SessionText::serverUnderflow);
    p.actionListenerCallback (SessionText::serverDisconnected);
    EXPECT_FALSE (graph.underflow);
    EXPECT_EQ (values(), 1u);

    // The timer itself feeds the graph every 150 ms once connected.
    p.actionListenerCallback (SessionText::serverConnected);
    ASSERT_TRUE (pumpUntil ([&] { return values() >= 3; }, 3000));
}

// A rebuild that throws (a codec that cannot start) is logged; the press still clears the mark.
TEST_F (TopPanelTest, ResetThatFailsIsLoggedAndGoesNoFurther)
{
    auto& p = makePanel();
    SessionTestAccess::setCodecType (*session, (CodecType) 7);
    p.actionListenerCallback (SessionText::clientUnderflow);
    EXPECT_NO_THROW (p.buttonClicked (&p.resetButton));
    EXPECT_TRUE (logHas (" exception: "));
    EXPECT_FALSE (p.bufferGraph.underflow);
    SessionTestAccess::setCodecType (*session, FLAC);
}

// What one timer tick reads: the first return channel's fill and the server's queue, as
// fractions of the buffering delay.
TEST_F (TopPanelTest, GraphInput)
{
    auto& p = makePanel();
    const double delay = session->getDelayMs();
    ASSERT_GT (delay, 0.0);
    const auto last = [&] (BufferGraph::Curve curve) {
        const auto v = p.bufferGraph.getValues (curve);
        return v.empty() ? -1.0f : v.back();
    };
    auto& serverQueue = SessionTestAccess::clientToServer (*session).serverQueueMs;

    // No return channel yet.
    serverQueue = delay / 2;
    p.timerCallback();
    EXPECT_EQ (last (BufferGraph::client), 0.0f);
    EXPECT_FLOAT_EQ (last (BufferGraph::server), 0.5f);

    session->reset (true);
    auto& chans = SessionTestAccess::serverToClient (*session).chans;
    ASSERT_FALSE (chans.empty());
    const double rate = chans[0]->clientRate;
    struct Case
    {
        const char* what;
        double returnMs; // added to the first return ring
        double serverMs;
        float client;
        float server;
    };
    const Case cases[] = {
        { "a quarter", delay / 4, delay / 4, 0.25f, 0.25f },
        { "more than the delay", delay, 3 * delay, 1.0f, 1.0f },
        { "not a number", 0.0, std::nan (""), 1.0f, 0.0f },
        { "below zero", 0.0, -50.0, 1.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        chans[0]->pushZeros ((int) std::lround (c.returnMs * rate / 1000.0));
        serverQueue = c.serverMs;
        p.timerCallback();
        EXPECT_NEAR (last (BufferGraph::client), c.client, 0.001);
        EXPECT_EQ (last (BufferGraph::server), c.server);
    }

    // Without a delay a tick adds nothing.
    for (double none : { 0.0, -1.0 })
    {
        SessionTestAccess::setDelayMs (*session, none);
        const auto before = p.bufferGraph.getValues (BufferGraph::client).size();
        p.timerCallback();
        EXPECT_EQ (p.bufferGraph.getValues (BufferGraph::client).size(), before);
        EXPECT_EQ (p.bufferGraph.getValues (BufferGraph::server).size(), before);
    }
}

// The buffer and format choices hand their ids to the Session, which acts only on a change.
TEST_F (TopPanelTest, BufferAndFormatChoices)
{
    SessionTestAccess::setConnectionState (*session, Session::connected); // a change would reset
    auto& p = makePanel();
    const int storedDelay = (int) session->userSettings.getSetting ("delaySize");
    EXPECT_EQ (p.bufferCombo.getSelectedId(), storedDelay);
    EXPECT_EQ (p.formatCombo.getSelectedId(), (int) session->userSettings.getSetting ("format"));
    settle();
    EXPECT_FALSE (logHas ("set delay")) << "the stored choice, selected at construction, changes nothing";
    EXPECT_FALSE (logHas ("set codec"));

    // The stored buffer id chosen again: no log, no save, no reset.
    ASSERT_TRUE (userFile().deleteFile());
    p.comboBoxChanged (&p.bufferCombo);
    settle();
    EXPECT_FALSE (userFile().exists()) << "nothing was saved";
    EXPECT_FALSE (logHas ("set delay"));
    EXPECT_EQ (broadcasts.count (SessionText::sessionReset), 0);

    // A format change while not connected: stored, no reset.
    SessionTestAccess::setConnectionState (*session, Session::notConnected);
    const int oldFormat = p.formatCombo.getSelectedId();
    const int newFormat = oldFormat == 9 ? 10 : 9;
    p.formatCombo.setSelectedId (newFormat, juce::sendNotificationSync);
    settle();
    EXPECT_EQ ((int) session->userSettings.getSetting ("format"), newFormat);
    EXPECT_EQ (readUserFile()->getChildByName ("settings")->getIntAttribute ("format"), newFormat);
    EXPECT_TRUE (log.contains (" set codec, old: " + std::to_string (oldFormat) + ", new: " + std::to_string (newFormat)));
    EXPECT_EQ (broadcasts.count (SessionText::sessionReset), 0);
}

// Stored values without a matching choice leave their combo empty.
TEST_F (TopPanelTest, StoredValuesOutsideTheChoices)
{
    for (int delaySize : { 0, 9 })
    {
        SCOPED_TRACE ("delaySize " + std::to_string (delaySize));
        session->userSettings.setSetting ("delaySize", delaySize);
        auto& p = makePanel();
        EXPECT_EQ (p.bufferCombo.getSelectedId(), 0);
        EXPECT_EQ (p.bufferCombo.getText(), "");
    }

    const int current = session->serverList.getCurrentServer();
    const int outside = (int) session->serverList.getServers().size() + 3;
    session->userSettings.setSetting ("server", outside);
    auto& p = makePanel();
    EXPECT_EQ (p.serverCombo.getSelectedId(), 0);
    EXPECT_EQ (p.serverCombo.getText(), "");
    EXPECT_EQ ((int) session->userSettings.getSetting ("server"), -1);
    EXPECT_EQ (session->serverList.getCurrentServer(), current);

    // A position inside the list is selected and made the Session's server.
    session->userSettings.setSetting ("server", (int) session->serverList.getServers().size() - 1);
    auto& q = makePanel();
    EXPECT_EQ (q.serverCombo.getSelectedId(), (int) session->serverList.getServers().size());
    EXPECT_EQ (session->serverList.getCurrentServer(), (int) session->serverList.getServers().size() - 1);
}

// The e-mail is stored and used lower-cased without surrounding blanks, never logged; the field
// shows what was typed. The Session uses it at once; the file is written once, after the typing
// stops, or at once when the field loses the focus.
TEST_F (TopPanelTest, EmailIsStoredCleanedAndNotLogged)
{
    auto& p = makePanel();
    const auto linesBefore = log.lines().size();
    const juce::String typed ("  Ana.Lee@Example.ORG \t");
    for (int n = 1; n <= typed.length(); ++n)
        type (p.emailEditor, typed.substring (0, n)); // key by key, 30 ms apart
    EXPECT_EQ (log.lines().size(), linesBefore) << "an e-mail edit writes no log line";
    EXPECT_EQ (p.emailEditor.getText(), typed);
    EXPECT_EQ (session->getEmail(), "ana.lee@example.org");
    EXPECT_TRUE (p.isEmailSavePending());
    EXPECT_FALSE (userFile().loadFileAsString().contains ("ana.lee")) << "nothing written while typing";

    ASSERT_TRUE (pumpUntil ([&] { return ! p.isEmailSavePending(); }, scaledMs (5000)));
    EXPECT_EQ (session->userSettings.getSetting ("email").toString(), "ana.lee@example.org");
    EXPECT_EQ (readUserFile()->getChildByName ("settings")->getStringAttribute ("email"), "ana.lee@example.org");
    EXPECT_FALSE (logHas ("ana.lee")) << "no log line carries the address";

    type (p.emailEditor, "bo@example.org");
    EXPECT_TRUE (p.isEmailSavePending());
    p.textEditorFocusLost (p.emailEditor);
    EXPECT_FALSE (p.isEmailSavePending());
    EXPECT_EQ (readUserFile()->getChildByName ("settings")->getStringAttribute ("email"), "bo@example.org");
}

// A password edit stays in memory; Connect remembers it in the secret store for the stored
// address; neither the file nor the log ever holds it.
TEST_F (TopPanelTest, PasswordGoesToTheSecretStoreOnlyOnConnect)
{
    if (! PrivateSecretService::isSupported())
        GTEST_SKIP() << "built without the Secret Service";
    PrivateSecretService service;
    ASSERT_TRUE (service.isReady()) << service.problem();

    const juce::String password = juce::CharPointer_UTF8 ("p\xc3\xa4ss w\xc3\xb6rd \xe2\x9c\x93 \xf0\x9f\x8e\xb8");
    auto& p = makePanel();
    type (p.emailEditor, "Ana@Example.org");
    type (p.passwordEditor, password);
    EXPECT_EQ (session->getPassword(), password);
    EXPECT_EQ (log.count (" session, password"), 1);

    juce::String found;
    EXPECT_EQ (SecretStore::lookup ("ana@example.org", found), SecretStore::Result::notFound)
        << "an edit alone remembers nothing";
    EXPECT_EQ (storedPassword(), "");

    p.buttonClicked (&p.connectButton); // the sign-in thread remembers it: the click never waits on the store
    EXPECT_TRUE (waitUntil ([&] { return SecretStore::lookup ("ana@example.org", found) == SecretStore::Result::ok; },
                            scaledMs (10000)));
    EXPECT_EQ (found, password);
    EXPECT_EQ (storedPassword(), "");
    pumpUntil ([&] { return ! boxes.boxes.empty(); }, 30000); // the attempt ends

    const auto utf8 = password.toUTF8();
    const auto base64 = juce::Base64::toBase64 (utf8.getAddress(), utf8.sizeInBytes() - 1);
    for (const auto& l : log.lines())
    {
        const juce::String line (juce::CharPointer_UTF8 (l.c_str()));
        EXPECT_FALSE (line.contains (password) || line.contains (password.substring (0, 4)) || line.contains (base64)) << l;
    }
    EXPECT_FALSE (userFile().loadFileAsString().contains (base64));
}

// Where no store is reachable, Connect keeps the password as the settings always kept it; edits
// still write nothing.
TEST_F (TopPanelTest, PasswordWithoutASecretStore)
{
    auto& p = makePanel();
    type (p.emailEditor, "ana@example.org");
    type (p.passwordEditor, "open sesame");
    EXPECT_EQ (storedPassword(), "") << "an edit writes nothing";
    p.buttonClicked (&p.connectButton);
    EXPECT_TRUE (waitUntil ([&] { return storedPassword() == juce::Base64::toBase64 ("open sesame"); }, scaledMs (10000)))
        << "kept as the settings keep it without a store";
    EXPECT_FALSE (logHas ("open sesame"));
    pumpUntil ([&] { return ! boxes.boxes.empty(); }, 30000);
}

// Every child where the editor's layout puts it, the captions, the logo and the settings dialog.
TEST_F (TopPanelTest, LayoutCaptionsLogoAndSettingsDialog)
{
    auto& p = makePanel();
    const int w = panelWidth;
    const std::pair<juce::Component*, juce::Rectangle<int>> bounds[] = {
        { &p.emailEditor, { 100, 15, 170, 20 } },   { &p.passwordEditor, { 100, 45, 170, 20 } },
        { &p.serverCombo, { 100, 75, 170, 20 } },   { &p.versionLabel, { 410, 48, 60, 15 } },
        { &p.connectButton, { 381, 75, 120, 20 } }, { &p.bufferCombo, { 625, 25, 185, 20 } },
        { &p.formatCombo, { 625, 75, 185, 20 } },   { &p.bufferGraph, { w - 233, 8, 130, 90 } },
        { &p.prefButton, { w - 86, 25, 60, 20 } },  { &p.clearButton, { w - 86, 50, 60, 20 } },
        { &p.resetButton, { w - 86, 75, 60, 20 } },
    };
    for (const auto& [child, rect] : bounds)
    {
        SCOPED_TRACE (child->getName() + " " + rect.toString());
        EXPECT_EQ (child->getBounds(), rect);
        EXPECT_EQ (child->getParentComponent(), &p);
        EXPECT_TRUE (child->isVisible());
    }
    // The captions sit beside or above their fields.
    EXPECT_EQ (p.emailLabel.getText(), "Email: ");
    EXPECT_EQ (p.emailLabel.getRight(), p.emailEditor.getX());
    EXPECT_EQ (p.passwordLabel.getText(), "Password: ");
    EXPECT_EQ (p.serverLabel.getText(), "Rack: ");
    EXPECT_EQ (p.serverLabel.getRight(), p.serverCombo.getX());
    EXPECT_EQ (p.bufferLabel.getText(), "Buffer");
    EXPECT_EQ (p.bufferLabel.getBottom(), p.bufferCombo.getY());
    EXPECT_EQ (p.formatLabel.getText(), "Transmit Format");
    EXPECT_EQ (p.versionLabel.getText(), "v6.0.4");
    EXPECT_EQ (p.prefButton.getButtonText(), "Pref...");
    EXPECT_EQ (p.bufferCombo.getNumItems(), 7);
    EXPECT_EQ (p.bufferCombo.getItemText (6), "2500ms");
    EXPECT_EQ (p.formatCombo.getNumItems(), 11);
    EXPECT_EQ (p.formatCombo.getItemText (10), "Compressed, 48kHz, 128kBit");
    EXPECT_EQ (p.serverCombo.getNumItems(), (int) session->serverList.getServers().size());
    EXPECT_EQ (p.passwordEditor.getPasswordCharacter(), (juce::juce_wchar) 0x2022);

    // The panel paints only the logo, covering (350, -5, 185, 75) in proportion: where its
    // visible pixels land follows from the image's own.
    juce::Image painted (juce::Image::ARGB, panelWidth, 109, true);
    {
        juce::Graphics g (painted);
        p.paint (g);
    }
    const auto opaqueBounds = [] (const juce::Image& im) {
        juce::Rectangle<int> r;
        for (int y = 0; y < im.getHeight(); ++y)
            for (int x = 0; x < im.getWidth(); ++x)
                if (im.getPixelAt (x, y).getAlpha() > 128)
                    r = r.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : r.getUnion ({ x, y, 1, 1 });
        return r;
    };
    const auto& logo = p.logo;
    ASSERT_EQ (logo.getBounds(), juce::Rectangle<int> (337, 118));
    const auto fit = juce::RectanglePlacement (juce::RectanglePlacement::fillDestination)
                         .getTransformToFit (logo.getBounds().toFloat(), { 350.0f, -5.0f, 185.0f, 75.0f });
    const auto expected = opaqueBounds (logo).toFloat().transformedBy (fit).getIntersection ({ 0.0f, 0.0f, (float) panelWidth, 109.0f });
    const auto drawn = opaqueBounds (painted).toFloat();
    EXPECT_NEAR (drawn.getX(), expected.getX(), 2.0);
    EXPECT_NEAR (drawn.getY(), expected.getY(), 2.0);
    EXPECT_NEAR (drawn.getRight(), expected.getRight(), 2.0);
    EXPECT_NEAR (drawn.getBottom(), expected.getBottom(), 2.0);

    // "Pref..." shows the settings content, 400 x 420, in a dialog; it stays for the next time.
    for (int round = 0; round < 2; ++round)
    {
        p.buttonClicked (&p.prefButton);
        ASSERT_EQ (dialogs.requests.size(), (size_t) round + 1);
        const auto& d = dialogs.requests.back();
        EXPECT_EQ (d.title, "Settings");
        EXPECT_EQ (d.content, &p.settings);
        EXPECT_EQ (d.width, 400);
        EXPECT_EQ (d.height, 420);
        EXPECT_TRUE (d.escapeCloses);
        EXPECT_EQ (p.settings.getWidth(), 400);
        EXPECT_TRUE (dialogs.pressEscape());
        pumpMessages (30);
    }
}

// The panel connected, with an underflow mark, over the window's dark background.
TEST_F (TopPanelTest, RendersConnectedWithAnUnderflowMark)
{
    struct Backdrop : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff2d2f34)); }
    } backdrop;
    backdrop.setBounds (0, 0, panelWidth, 109);
    auto& p = makePanel();
    backdrop.addAndMakeVisible (p);
    type (p.emailEditor, "ana@example.org");
    type (p.passwordEditor, "pw");
    p.actionListenerCallback (SessionText::serverConnected);

    // A few real ticks, then a history drawn as the feed would over the last 19.5 seconds.
    for (int i = 0; i < 3; ++i)
        p.timerCallback();
    for (int i = 0; i < 140; ++i)
    {
        const double t = i / 140.0;
        p.bufferGraph.setClientValue (i < 125 ? (float) (0.6 + 0.2 * std::cos (t * 9.0)) : 0.0f);
        p.bufferGraph.setServerValue ((float) (0.45 + 0.3 * std::sin (t * 12.0)));
    }
    p.actionListenerCallback (SessionText::clientUnderflow);

    const auto image = snapshotToPng (backdrop, "top-panel-connected-underflow");
    const auto plot = p.bufferGraph.getPlotArea() + p.bufferGraph.getPosition();
    const auto frame = image.getPixelAt (plot.getX() - 1, plot.getCentreY());
    EXPECT_GT (frame.getRed(), 200);
    EXPECT_LT (frame.getGreen(), 40);
    EXPECT_EQ (p.connectButton.getButtonText(), "Disconnect");
    p.setVisible (false);
    backdrop.removeChildComponent (&p);
}

// The stored password is looked up off the host's thread: with a store that does not answer, the
// Session is built at once, the field fills when the store answers, and a Connect pressed
// before that waits (greyed, no box) and then goes on with the stored password.
TEST_F (TopPanelTest, StoredPasswordArrivesFromASlowStore)
{
    if (! PrivateSecretService::isSupported())
        GTEST_SKIP() << "built without the Secret Service";
    PrivateSecretService service;
    ASSERT_TRUE (service.isReady()) << service.problem();
    ASSERT_EQ (SecretStore::store ("ana@example.org", "stored pw"), SecretStore::Result::ok);
    session->userSettings.setSetting ("email", "ana@example.org");

    for (int attempt = 1;; ++attempt)
    {
        boxes.boxes.clear();
        service.pause();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        auto slow = std::make_unique<Session> (nullptr, nullptr);
        const double builtMs = juce::Time::getMillisecondCounterHiRes() - start;
        juce::Logger::setCurrentLogger (&log);
        log.clear();
        EXPECT_LT (builtMs, scaledMs (1000)) << "the Session waited for the secret store";
        EXPECT_TRUE (slow->isPasswordLookupPending());

        TopPanelComp p (slow.get());
        p.setBounds (0, 0, panelWidth, 109);
        pumpMessages (50);
        EXPECT_EQ (p.emailEditor.getText(), "ana@example.org");
        EXPECT_EQ (p.passwordEditor.getText(), "");

        p.buttonClicked (&p.connectButton);
        EXPECT_TRUE (logHas (TopText::connectAwaitsPassword));
        EXPECT_EQ (stateOf (p), (ControlState { "Connect", false, false, false }));
        pumpMessages (200);
        EXPECT_TRUE (boxes.boxes.empty()) << "no \"Missing password\" while the store is asked";
        snapshotToPng (p, "top-panel-awaiting-stored-password");

        service.resume();
        ASSERT_TRUE (pumpUntil ([&] { return ! slow->isPasswordLookupPending(); }, scaledMs (10000)))
            << "stall: the lookup did not end after the store came back";
        // The lookup gives the store a bounded time in all; a machine too busy to get here and
        // back within it has the lookup end empty, as it should: the case is made again.
        const double endedMs = juce::Time::getMillisecondCounterHiRes() - start;
        if (slow->getPassword().isEmpty() && endedMs >= SecretStore::timeoutMs && attempt < 3)
        {
            std::cout << "stall: the lookup ended " << (int) endedMs << " ms after it began, past the store's bound of "
                      << SecretStore::timeoutMs << " ms; making the case again (try " << attempt << " of 3)" << std::endl;
            pumpUntil ([&] { return ! boxes.boxes.empty(); }, 30000); // the waiting Connect's attempt ends
            continue;
        }
        // The field fills and the waiting Connect goes on when the lookup's notice is delivered,
        // and the sign-in thread says so when it starts: each is waited for.
        EXPECT_TRUE (pumpUntil ([&] { return p.passwordEditor.getText() == "stored pw"; }, scaledMs (5000)));
        EXPECT_EQ (slow->getPassword(), "stored pw");
        EXPECT_TRUE (pumpUntil ([&] { return logHas ("authenticating..."); }, scaledMs (5000))) << "the waiting Connect went on";
        pumpUntil ([&] { return ! boxes.boxes.empty(); }, 30000); // the attempt ends (no web service)
        for (const auto& box : boxes.boxes)
            EXPECT_NE (box.text, TopText::missingPassword);
        snapshotToPng (p, "top-panel-stored-password-arrived");
        break;
    }
}

// A Session closed while the store does not answer returns within about a second, and the cut
// lookup keeps nothing; a password typed while the lookup runs is kept over the stored one.
TEST_F (TopPanelTest, LookupNeverHoldsTheCloseNorOverridesTyping)
{
    if (! PrivateSecretService::isSupported())
        GTEST_SKIP() << "built without the Secret Service";
    PrivateSecretService service;
    ASSERT_TRUE (service.isReady()) << service.problem();
    ASSERT_EQ (SecretStore::store ("ana@example.org", "stored pw"), SecretStore::Result::ok);
    session->userSettings.setSetting ("email", "ana@example.org");

    service.pause();
    auto closing = std::make_unique<Session> (nullptr, nullptr);
    juce::Logger::setCurrentLogger (&log);
    juce::Thread::sleep (200); // the lookup is waiting on the store by now
    EXPECT_TRUE (closing->isPasswordLookupPending());
    const auto start = juce::Time::getMillisecondCounterHiRes();
    closing.reset();
    const double closeMs = juce::Time::getMillisecondCounterHiRes() - start;
    EXPECT_LT (closeMs, scaledMs (1000)) << "closing waited for the secret store";
    EXPECT_FALSE (logHas ("Password lookup did not exit"));
    service.resume();

    service.pause();
    {
        Session typedOver (nullptr, nullptr);
        juce::Logger::setCurrentLogger (&log);
        typedOver.setPassword ("typed");
        service.resume();
        ASSERT_TRUE (waitUntil ([&] { return ! typedOver.isPasswordLookupPending(); }, scaledMs (10000)))
            << "stall: the lookup did not end after the store came back";
        EXPECT_EQ (typedOver.getPassword(), "typed");
    }
}
