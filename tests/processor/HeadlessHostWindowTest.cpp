// The headless host's window mode on a real X display: the plug-in's editor in a top-level
// window while the blocks play on a thread of their own, and a screenshot as the X server shows
// it. Skipped when no test display is set (see tools/run-tests.sh's window check).
#include <gtest/gtest.h>

#include "helpers/HeadlessHostRun.h"
#include "helpers/OfflineServiceConfig.h"
#include "helpers/WindowDisplay.h"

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
