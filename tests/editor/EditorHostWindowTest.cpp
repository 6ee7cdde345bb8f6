// The plug-in window in the headless host on the test display, as a user sees it: opened with
// rack rows while not connected (placeholder strips, no hint), and connected to a stand-in audio
// server whose configuration arrives while the window is open (a dual-mono pair's strip
// selected with its title bar, a mono unit beside it, the hint over the free part of the row), and
// the e-mail field and then a preset name typed into the title bar's field as a user clicks and
// types; and opened on an instance already connected, then unloaded, without an assertion.
// Screenshots: build/window-checks/editor-host-*.png. Skipped without a test display.
#include <gtest/gtest.h>

#include "helpers/AudioServerProcess.h"
#include "helpers/HeadlessHostRun.h"
#include "helpers/OfflineServiceConfig.h"
#include "helpers/SettingsFixture.h"
#include "helpers/SignedInUser.h"
#include "helpers/SlowBuild.h"
#include "helpers/WebServiceStandIn.h"
#include "helpers/WindowDisplay.h"
#include "session/Session.h"
#include "settings/Paths.h"

#include <atomic>
#include <iostream>
#include <thread>

#if defined(TESSIVAR_HEADLESS_HOST) && defined(TESSIVAR_VST3_BUNDLE)

using namespace tessivar::test;

namespace
{
class EditorHostWindowTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        // The host's plug-in reads the artwork from the test's machine-wide folder.
        const juce::File source (juce::String (TESSIVAR_BINARY_DIR) + "/artwork/test-machine/" + pluginFiles + "Images");
        ASSERT_TRUE (source.copyDirectoryTo (Paths::getMachineLibraryFolder().getChildFile (pluginFiles + "Images")));
    }

    static HostRun host (juce::StringArray args)
    {
        juce::StringArray all { "--plugin", TESSIVAR_VST3_BUNDLE, "--window" };
        all.addArray (args);
        return runHeadlessHost (TESSIVAR_HEADLESS_HOST, all, 120000, HostDisplay::keep);
    }

    static void expectScreenshot (const HostRun& run, const juce::File& png)
    {
        ASSERT_EQ (run.exitCode, 0) << run.output;
        EXPECT_FALSE (run.assertionSeen) << run.output;
        const auto image = juce::ImageFileFormat::loadFrom (png);
        ASSERT_TRUE (image.isValid()) << run.output;
        const auto window = run.first ("window");
        EXPECT_EQ (image.getWidth(), window["width"].getIntValue());
        EXPECT_EQ (image.getHeight(), window["height"].getIntValue());
        EXPECT_GE (image.getWidth(), 1230);
        EXPECT_GE (image.getHeight(), 720);
    }
};
} // namespace

TEST_F (EditorHostWindowTest, DisconnectedWindowShowsPlaceholderStrips)
{
    TESSIVAR_SKIP_WITHOUT_TEST_DISPLAY();
    keepWebServiceLocal();
    const auto png = windowCheckFolder().getChildFile ("editor-host-disconnected.png");
    png.deleteFile();
    const auto run = host ({ "--screenshot", png.getFullPathName(), "--rack", "5:7,6:200", "--signal", "silence", "--seconds", "1" });
    expectScreenshot (run, png);
}

TEST_F (EditorHostWindowTest, ConnectedWindowShowsTheServersRack)
{
    TESSIVAR_SKIP_WITHOUT_TEST_DISPLAY();
    SignInServices services;
    if (! services.isReady())
        GTEST_SKIP() << services.why;

    AudioServerProcess server ({ "--units", (juce::String (TESSIVAR_SOURCE_DIR) + "/tests/editor/units/window.txt").toStdString(),
                                 "--session", "--news", "Stand-in news" });
    SignedInUser signedIn ("window@example.org", "window-secret-1", server.getPort());
    ASSERT_TRUE (signedIn.web.isRunning());
    writeUserFile (signedIn.user.toString());

    const auto png = windowCheckFolder().getChildFile ("editor-host-connected.png");
    png.deleteFile();
    HostRun run;
    std::atomic<bool> hostDone { false };
    std::thread hostThread ([&]
    {
        run = host ({ "--screenshot", png.getFullPathName(), "--connect-server", "0", "--connect-timeout", "30000",
                      "--signal", "silence", "--seconds", juce::String (juce::jmin (60, scaledMs (9000) / 1000)) });
        hostDone = true;
    });
    // Once connected, the server sends its configuration: the window rebuilds its rack from it.
    const bool connected = ! server.waitForRecord ({ "\"type\":\"CONNECTED\"" }, 1, std::chrono::seconds (40)).empty();
    const juce::String presetName ("Typed preset 7"), typedEmail ("other.window@example.org");
    if (connected)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (300));
        EXPECT_TRUE (server.control ("configure 5:7,6:200"));

        // The selected strip's title bar: its "+" (1040, 6, 18 x 30 in the bar, whose top lies
        // at 263 in the window) opens the preset-name field, typed into and closed with Return.
        const auto window = findWindow ("Tessivar");
        EXPECT_TRUE (window.isNotEmpty());
        std::this_thread::sleep_for (std::chrono::milliseconds (scaledMs (1500)));
        // First the e-mail field (100, 15, 170 x 20) clicked and typed into, so that the name
        // field is not the first field to take the keys: they follow the clicks all the same.
        EXPECT_TRUE (clickInWindow (window, { 185, 25 }));
        runXdotool ({ "sleep", "0.5" });
        runXdotool ({ "type", "--delay", "20", typedEmail }, scaledMs (20000));
        EXPECT_TRUE (clickInWindow (window, { 1049, 284 }));
        runXdotool ({ "sleep", "0.5" });
        for (const auto& args : { juce::StringArray { "type", "--delay", "20", presetName }, juce::StringArray { "key", "Return" } })
        {
            const auto xdo = runXdotool (args, scaledMs (20000));
            EXPECT_EQ (xdo.exitCode, 0) << args.joinIntoString (" ") << ": " << xdo.output;
        }
        EXPECT_FALSE (hostDone.load()) << "the host's run ended before the typing was done: the machine stalled";
    }
    hostThread.join();
    ASSERT_TRUE (connected) << run.output;
    expectScreenshot (run, png);
    EXPECT_TRUE (Paths::getUserPresetsFile().loadFileAsString().contains (presetName))
        << "the typed preset name never reached the unit's presets; see " << png.getFullPathName();
    const auto settings = juce::XmlDocument::parse (Paths::getUserSettingsFile());
    ASSERT_NE (settings, nullptr);
    EXPECT_EQ (settings->getChildByName ("settings")->getStringAttribute ("email"), typedEmail)
        << "the e-mail field kept neither more nor less than what was typed into it";
}

// A host that opens the window of an instance that is already connected with a rack of three
// units: to learn whether there is an editor the framework's hosting makes a view and releases
// it on the host's thread, holding the plug-in's message lock, before it opens the window; then
// the window closes and the plug-in is unloaded. Not one framework assertion, in the host or in
// the plug-in, none excepted. Screenshot: build/window-checks/editor-host-opened-connected.png.
TEST_F (EditorHostWindowTest, WindowOpenedWhileConnectedAndUnloadedAssertsNothing)
{
    TESSIVAR_SKIP_WITHOUT_TEST_DISPLAY();
    SignInServices services;
    if (! services.isReady())
        GTEST_SKIP() << services.why;

    AudioServerProcess server ({ "--units", (juce::String (TESSIVAR_SOURCE_DIR) + "/tests/editor/units/window.txt").toStdString(),
                                 "--session" });
    SignedInUser signedIn ("opened@example.org", "opened-secret-1", server.getPort());
    ASSERT_TRUE (signedIn.web.isRunning());
    writeUserFile (signedIn.user.toString());

    // The running instance's state: connected, three units in the rack.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("tessivar-opened", "");
    ASSERT_TRUE (folder.createDirectory());
    const auto chunk = folder.getChildFile ("running.bin");
    const juce::String connectMs (scaledMs (30000));
    const auto running = runHeadlessHost (TESSIVAR_HEADLESS_HOST,
                                          { "--plugin", TESSIVAR_VST3_BUNDLE, "--signal", "silence", "--seconds", "0.2", "--connect-server",
                                            "0", "--rack", "5:7,6:200,8:8", "--connect-timeout", connectMs, "--save-chunk",
                                            chunk.getFullPathName() },
                                          scaledMs (120000));
    ASSERT_EQ (running.exitCode, 0) << running.output;

    // Restored fresh, connected again, and only then the window.
    const auto png = windowCheckFolder().getChildFile ("editor-host-opened-connected.png");
    png.deleteFile();
    HostRun run;
    for (int attempt = 1; attempt <= 3; ++attempt)
    {
        run = host ({ "--load-chunk", chunk.getFullPathName(), "--chunk-age", "0", "--wait-connected", connectMs, "--screenshot",
                      png.getFullPathName(), "--signal", "silence", "--seconds", "1" });
        const auto restored = run.first ("state");
        if (restored.kind.isEmpty() || Session::isFreshStateAge (restored["restored-after-ms"].getLargeIntValue()))
            break;
        std::cout << "[ NOTE ] the fresh state aged on the way in try " << attempt << ": opened again\n";
    }
    folder.deleteRecursively();
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_EQ (run.all ("connected").size(), 1u) << run.output;
    EXPECT_FALSE (run.output.contains ("JUCE Assertion")) << run.output;
    expectScreenshot (run, png);
}

#endif
