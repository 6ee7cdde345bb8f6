// The top panel in a real window on the test display (Xvfb with a window manager, started by
// tools/run-tests.sh's window check), against the stand-in web service and audio server: Connect
// clicked with the mouse signs in and connects, the graph fills while audio streams, Disconnect
// clicked brings Connect back. Skipped when no test display is set.
#include <gtest/gtest.h>

#include "editor/top/TopPanelComp.h"
#include "helpers/PacedAudioThread.h"
#include "helpers/PrivateSecretService.h"
#include "helpers/ScriptedRunners.h"
#include "helpers/ServerSession.h"
#include "helpers/SettingsFixture.h"
#include "helpers/WebServiceStandIn.h"
#include "helpers/WindowDisplay.h"

using namespace tessivar::test;

namespace
{
class TopPanelWindowTest : public SettingsFixture
{
};

/** Clicks the middle of a component with the pointer, as the user does. */
bool clickOnScreen (juce::Component& c)
{
    const auto centre = c.getScreenBounds().getCentre();
    // A move with --sync waits for the pointer to change place, so it first leaves the spot.
    return runXdotool ({ "mousemove", juce::String (centre.x + 200), juce::String (centre.y + 200), "mousemove", "--sync",
                         juce::String (centre.x), juce::String (centre.y), "click", "1" })
               .exitCode
           == 0;
}
} // namespace

TEST_F (TopPanelWindowTest, ConnectAndDisconnectClickedOnScreen)
{
    TESSIVAR_SKIP_WITHOUT_TEST_DISPLAY();
    std::string why;
    if (! WebServiceStandIn::ensureTrustedCa (why))
        GTEST_SKIP() << why;

    NoSecretService noStore;
    ScriptedMessageBoxRunner boxes;
    AudioServerProcess audio;
    WebServiceStandIn web (R"({"auth_reply": "ok"})");
    ASSERT_TRUE (web.isRunning());
    web.writeServiceConfig();

    LogCapture log;
    BroadcastLog broadcasts;
    TestProcessor processor;
    Session session (&processor, &processor.treeState);
    juce::Logger::setCurrentLogger (&log);
    processor.attachState();
    session.addActionListener (&broadcasts);
    session.userSettings.setSetting ("setServerAddr", "yes");
    session.userSettings.setSetting ("serverAddr", "127.0.0.1");
    session.userSettings.setSetting ("serverPort", audio.getPort());
    session.setEmail ("ana@example.org");
    session.setPassword ("s3cret pass");
    session.setHostSettings (48000.0, 512, 2, 2);
    session.reset (true);
    PacedAudioThread host (session, 48000.0, 512);

    {
        TopPanelComp panel (&session);
        panel.setName ("Top Panel");
        panel.setBounds (40, 40, 1095, 109);
        panel.addToDesktop (juce::ComponentPeer::windowHasTitleBar);
        panel.setVisible (true);
        panel.toFront (true);
        ASSERT_TRUE (pumpUntil ([&] { return panel.isShowing(); }, 5000));
        pumpUntil ([] { return false; }, 300);
        EXPECT_EQ (panel.connectButton.getButtonText(), "Connect");

        ASSERT_TRUE (clickOnScreen (panel.connectButton));
        ASSERT_TRUE (pumpUntil ([&] { return panel.connectButton.getButtonText() == "Disconnect"; }, 30000))
            << "boxes: " << boxes.boxes.size();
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

        ASSERT_TRUE (clickOnScreen (panel.connectButton));
        ASSERT_TRUE (pumpUntil ([&] { return panel.connectButton.getButtonText() == "Connect"; }, 15000));
        EXPECT_TRUE (panel.connectButton.isEnabled());
        EXPECT_TRUE (panel.serverCombo.isEnabled());
        EXPECT_FALSE (panel.isTimerRunning());
        EXPECT_FALSE (session.isConnected());
        EXPECT_TRUE (boxes.boxes.empty());
        pumpUntil ([] { return false; }, 300); // the screen catches up
        EXPECT_TRUE (saveScreen ("top-panel-disconnected"));
        panel.removeFromDesktop();
    }
    host.stop();
    session.removeActionListener (&broadcasts);
}
