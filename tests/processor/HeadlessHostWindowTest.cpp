// The headless host's window mode on a real X display: the plug-in's editor in a top-level
// window while the blocks play on a thread of their own, a screenshot as the X server shows it,
// and keys typed into the plug-in's fields as a user clicks and types into them. Skipped when no test display is set (see tools/run-tests.sh's window check).
#include <gtest/gtest.h>

#include "helpers/HeadlessHostRun.h"
#include "helpers/OfflineServiceConfig.h"
#include "helpers/SlowBuild.h"
#include "helpers/WindowDisplay.h"
#include "settings/Paths.h"

#include <future>
#include <set>

using namespace tessivar::test;

TEST (HeadlessHostWindowTest, WindowModeShowsTheEditorAndSavesAScreenshot)
{
    TESSIVAR_SKIP_WITHOUT_TEST_DISPLAY();
    keepWebServiceLocal();

    const auto png = windowCheckFolder().getChildFile ("headless-host-editor.png");
    png.deleteFile();
    const auto run = runHeadlessHost (TESSIVAR_HEADLESS_HOST,
                                      { "--plugin", TESSIVAR_VST3_BUNDLE, "--window", "--screenshot", png.getFullPathName(),
                                        "--signal", "sine:440:0.25", "--seconds", "1" },
                                      60000, HostDisplay::keep);
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_FALSE (run.assertionSeen) << run.output;
    const auto window = run.first ("window");
    const auto played = run.first ("played");
    ASSERT_EQ (played.kind, "played") << run.output;
    EXPECT_GE (played["seconds"].getDoubleValue(), 0.9) << "the blocks play in real time";

    const auto image = juce::ImageFileFormat::loadFrom (png);
    ASSERT_TRUE (image.isValid()) << run.output;
    EXPECT_EQ (image.getWidth(), window["width"].getIntValue());
    EXPECT_EQ (image.getHeight(), window["height"].getIntValue());

    std::set<juce::uint32> colours;
    for (int y = 0; y < image.getHeight() && colours.size() < 2; y += 3)
        for (int x = 0; x < image.getWidth() && colours.size() < 2; x += 3)
            colours.insert (image.getPixelAt (x, y).getARGB());
    EXPECT_GE (colours.size(), 2u) << "the screenshot is one colour";
}

// The window activated by the window manager, then the plug-in's fields clicked in turn and typed
// into, as a user moves between them with the mouse: e-mail, password, e-mail again (it selects
// its text when clicked, so the second e-mail replaces the first), then a click on the window's
// empty part. Each field holds what was typed into it last: the e-mail field's text reaches the
// test's user settings once it loses the focus, and the password, kept in memory only, shows as
// dots in its own field and is in no file.
TEST (HeadlessHostWindowTest, KeysTypedIntoTheClickedFieldReachIt)
{
    TESSIVAR_SKIP_WITHOUT_TEST_DISPLAY();
    keepWebServiceLocal();
    const auto settingsFile = Paths::getUserSettingsFile();
    settingsFile.deleteFile();

    const auto png = windowCheckFolder().getChildFile ("headless-host-typed.png");
    png.deleteFile();
    const auto seconds = juce::String (juce::jmin (60, scaledMs (10000) / 1000));
    auto host = std::async (std::launch::async, [&] {
        return runHeadlessHost (TESSIVAR_HEADLESS_HOST,
                                { "--plugin", TESSIVAR_VST3_BUNDLE, "--window", "--screenshot", png.getFullPathName(),
                                  "--signal", "sine:440:0.1", "--seconds", seconds, "--realtime" },
                                scaledMs (120000), HostDisplay::keep);
    });

    const auto window = findWindow ("Tessivar");
    ASSERT_TRUE (window.isNotEmpty()) << "the host's window never showed";
    juce::Thread::sleep (500); // the plug-in's view is embedded just after the window maps

    // The middles of the e-mail and password fields as the top panel lays them out (100, 15 and
    // 100, 45, each 170 x 20), and an empty spot of the window; each click on the window made
    // active first. (xdotool's "type" takes every argument after it as text: a run of its own.)
    const auto type = [] (const juce::String& text) {
        const auto run = runXdotool ({ "type", "--delay", "20", text }, scaledMs (20000));
        EXPECT_EQ (run.exitCode, 0) << text << ": " << run.output;
    };
    const auto click = [&] (int x, int y) {
        EXPECT_TRUE (clickInWindow (window, { x, y })) << x << ", " << y;
        runXdotool ({ "sleep", "0.4" });
    };
    const juce::String firstEmail ("first.user@example.org"), email ("typed.user@example.org"), password ("e2e-secret-1");
    click (185, 25);
    type (firstEmail);
    click (185, 55);
    type (password);
    click (185, 25);
    type (email);
    click (600, 400);

    const bool endedEarly = host.wait_for (std::chrono::seconds (0)) == std::future_status::ready;
    const auto result = host.get();
    ASSERT_FALSE (endedEarly) << "the host's run ended before the typing was done: the machine stalled\n" << result.output;
    ASSERT_EQ (result.exitCode, 0) << result.output;
    EXPECT_FALSE (result.assertionSeen) << result.output;
    const auto settings = juce::XmlDocument::parse (settingsFile);
    ASSERT_NE (settings, nullptr) << settingsFile.getFullPathName();
    const auto* values = settings->getChildByName ("settings");
    ASSERT_NE (values, nullptr);
    EXPECT_EQ (values->getStringAttribute ("email"), email) << "see " << png.getFullPathName();

    // The password in no file of the user's, in clear or in Base64.
    const auto encoded = juce::Base64::toBase64 (password);
    for (const auto& entry : juce::RangedDirectoryIterator (Paths::getUserSettingsFile().getParentDirectory(), true, "*",
                                                            juce::File::findFiles))
    {
        const auto text = entry.getFile().loadFileAsString();
        EXPECT_FALSE (text.contains (password) || text.contains (encoded)) << entry.getFile().getFullPathName();
    }

    // The password field shows what was typed as dots: the white inside of the field (100, 45,
    // 170 x 20 less the border), which no longer has the keys, is white all over when empty and
    // holds twelve dots of about seven pixels each (on the grey of the selection a click left).
    const auto image = juce::ImageFileFormat::loadFrom (png);
    ASSERT_TRUE (image.isValid());
    int marked = 0;
    for (int y = 48; y < 63; ++y)
        for (int x = 102; x < 266; ++x)
            marked += image.getPixelAt (x, y).getBrightness() < 0.85f ? 1 : 0;
    EXPECT_GT (marked, 40) << "the password field shows no dots; see " << png.getFullPathName();
}
