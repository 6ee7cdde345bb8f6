// The top panel inside the plug-in window, shown on the test display (Xvfb with a window manager,
// started by tools/run-tests.sh's window check), against the stand-in web service and audio
// server: Connect clicked with the mouse signs in and connects, the graph fills while audio
// streams, Disconnect clicked brings Connect back. Skipped when no test display is set.
#include <gtest/gtest.h>

#include "helpers/EditorWindow.h"
#include "helpers/PacedAudioThread.h"
#include "helpers/PrivateSecretService.h"
#include "helpers/WebServiceStandIn.h"
#include "helpers/WindowDisplay.h"
#include "session/SessionTexts.h"

using namespace tessivar::test;


TEST (TopPanelWindowTest, ConnectAndDisconnectClickedOnScreen)
{
    TESSIVAR_SKIP_WITHOUT_TEST_DISPLAY();
    std::string why;
    if (! WebServiceStandIn::ensureTrustedCa (why))
        GTEST_SKIP() << why;

    NoSecretService noStore;
    BroadcastLog broadcasts; // outlives the Session it listens to, also when a check below ends the test
    EditorWindow f;
    WebServiceStandIn web (R"({"auth_reply": "ok"})");
    ASSERT_TRUE (web.isRunning());
    web.writeServiceConfig();

    auto& session = f.session();
    session.addActionListener (&broadcasts);
    session.userSettings.setSetting ("setServerAddr", "yes");
    session.userSettings.setSetting ("serverAddr", "127.0.0.1");
    session.userSettings.setSetting ("serverPort", f.server.getPort());
    session.setEmail ("ana@example.org");
    session.setPassword ("s3cret pass");
    session.setHostSettings (48000.0, 512, 2, 2);
    session.reset (true);
    PacedAudioThread host (session, 48000.0, 512);

    {
        auto editor = f.open();
        ASSERT_NE (editor, nullptr);
        editor->setTopLeftPosition (20, 20);
        editor->addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible (true);
        editor->toFront (true);
        ASSERT_TRUE (pumpUntil ([&] { return editor->isShowing(); }, 5000));
        pumpUntil ([] { return false; }, 300);

        auto& panel = editor->topPanel;
        EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, editor->getWidth() - 135, 109));
        EXPECT_EQ (panel.connectButton.getButtonText(), "Connect");
        EXPECT_TRUE (panel.serverCombo.isEnabled());

        // A click that was taken greys the button until the connection is made or has failed.
        const auto taken = [&] (const char* next) { return ! panel.connectButton.isEnabled() || panel.connectButton.getButtonText() == next; };
        ASSERT_TRUE (clickUntil (panel.connectButton, [&] { return taken ("Disconnect"); }));
        ASSERT_TRUE (pumpUntil ([&] { return panel.connectButton.getButtonText() == "Disconnect"; }, 30000))
            << "broadcasts: " << juce::StringArray ([&] {
                   juce::StringArray a;
                   for (const auto& t : broadcasts.all())
                       a.add (t);
                   return a;
               }()).joinIntoString (", ");
        EXPECT_TRUE (panel.connectButton.isEnabled());
        EXPECT_FALSE (panel.serverCombo.isEnabled());
        EXPECT_TRUE (session.isConnected());

        // The feed runs: values arrive every 150 ms and the returned audio shows.
        const auto filled = [&] {
            for (auto v : panel.bufferGraph.getValues (BufferGraph::client))
                if (v > 0.05f)
                    return true;
            return false;
        };
        EXPECT_TRUE (pumpUntil ([&] { return filled() && panel.bufferGraph.getValues (BufferGraph::server).size() >= 30; }, 20000));
        pumpUntil ([] { return false; }, 300);
        EXPECT_TRUE (saveScreen ("top-panel-connected"));

        ASSERT_TRUE (clickUntil (panel.connectButton, [&] { return taken ("Connect"); }));
        ASSERT_TRUE (pumpUntil ([&] { return panel.connectButton.getButtonText() == "Connect"; }, 15000));
        EXPECT_TRUE (panel.connectButton.isEnabled());
        EXPECT_TRUE (panel.serverCombo.isEnabled());
        EXPECT_FALSE (panel.isTimerRunning());
        EXPECT_FALSE (session.isConnected());
        for (const auto& t : broadcasts.all())
            EXPECT_FALSE (juce::String (t).startsWith ("connect fail")) << t;
        pumpUntil ([] { return false; }, 300); // the screen catches up
        EXPECT_TRUE (saveScreen ("top-panel-disconnected"));
        editor->removeFromDesktop();
    }
    host.stop();
    session.removeActionListener (&broadcasts);
}
