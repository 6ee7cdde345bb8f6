// The offline strip through the built plug-in in the headless host's window on the test display,
// as a user works it: connected to a stand-in audio server that processes (the host's fresh state
// names two gain units as the rack), Arm clicked on screen, ten seconds of a 24-bit stereo file played by the host and
// stopped, Process clicked, then Save, answered by a stand-in of the desktop's file chooser. The
// saved file must be the server's result sample for sample, and the upload the played input.
// Screenshot: build/window-checks/offline-strip-host-saved.png. Skipped without a test display.
#include <gtest/gtest.h>

#include "helpers/AudioServerProcess.h"
#include "helpers/HeadlessHostRun.h"
#include "helpers/RiffWave.h"
#include "helpers/SettingsFixture.h"
#include "helpers/SignedInUser.h"
#include "helpers/WavFixtures.h"
#include "helpers/WebServiceStandIn.h"
#include "helpers/WindowDisplay.h"
#include "settings/Paths.h"

#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <thread>

#if defined(TESSIVAR_HEADLESS_HOST) && defined(TESSIVAR_VST3_BUNDLE)

using namespace tessivar::test;

namespace
{
constexpr int rate = 48000, frames = 10 * rate;

/** Puts a folder first on PATH for its lifetime. */
struct PathFirst
{
    explicit PathFirst (const juce::File& folder) : old (std::getenv ("PATH") != nullptr ? std::getenv ("PATH") : "")
    {
        setenv ("PATH", (folder.getFullPathName() + ":" + old).toRawUTF8(), 1);
    }
    ~PathFirst() { setenv ("PATH", old.toRawUTF8(), 1); }
    juce::String old;
};

/** The plug-in window, once it is shown: its X id and its content's size. */
struct Window
{
    juce::String id;
    int width = 0, height = 0;
};

std::optional<Window> findWindow()
{
    const auto run = runXdotool ({ "search", "--sync", "--onlyvisible", "--name", "^Tessivar$", "getwindowgeometry" }, 60000);
    const auto size = run.output.fromFirstOccurrenceOf ("Geometry:", false, false).upToFirstOccurrenceOf ("\n", false, false).trim();
    const auto id = run.output.fromFirstOccurrenceOf ("Window", false, false).upToFirstOccurrenceOf ("\n", false, false).trim();
    if (run.exitCode != 0 || id.isEmpty() || ! size.contains ("x"))
        return std::nullopt;
    return Window { id, size.upToFirstOccurrenceOf ("x", false, false).getIntValue(), size.fromFirstOccurrenceOf ("x", false, false).getIntValue() };
}

/** Clicks at a point of the window's content, as the user does. */
bool clickAt (const Window& w, juce::Point<int> p)
{
    return clickInWindow (w.id, p);
}

/** The one file of the folder that matches the pattern, or none. */
juce::File onlyFile (const juce::File& folder, const juce::String& pattern)
{
    const auto found = folder.findChildFiles (juce::File::findFiles, false, pattern);
    return found.size() == 1 ? found.getFirst() : juce::File();
}

bool waitForFile (const juce::File& f, int timeoutMs)
{
    return pumpUntil ([&] { return f.existsAsFile(); }, timeoutMs);
}

class OfflineStripHostWindowTest : public SettingsFixture
{
};
} // namespace

TEST_F (OfflineStripHostWindowTest, TakeProcessedAndSavedOnScreen)
{
    TESSIVAR_SKIP_WITHOUT_TEST_DISPLAY();
    SignInServices services;
    if (! services.isReady())
        GTEST_SKIP() << services.why;

    const juce::File source (juce::String (TESSIVAR_BINARY_DIR) + "/artwork/test-machine/" + pluginFiles + "Images");
    ASSERT_TRUE (source.copyDirectoryTo (Paths::getMachineLibraryFolder().getChildFile (pluginFiles + "Images")));

    const auto work = juce::File (juce::String (std::getenv ("TMPDIR"))).getNonexistentChildFile ("offline-host", "");
    const auto results = work.getChildFile ("server"), tools = work.getChildFile ("bin");
    ASSERT_TRUE (results.createDirectory() && tools.createDirectory());
    const auto input = makeWav (work.getChildFile ("take.wav"), 2, rate, 24, frames, 7);
    ASSERT_TRUE (input.file.existsAsFile());
    const auto target = work.getChildFile ("saved.wav"), start = work.getChildFile ("start"), end = work.getChildFile ("end");

    // The framework's desktop chooser runs "zenity" and takes the path it prints.
    const auto zenity = tools.getChildFile ("zenity");
    // Plain line feeds: a carriage return would end up in the interpreter's name.
    ASSERT_TRUE (zenity.replaceWithText ("#!/bin/sh\nprintf '%s\\n' '" + work.getChildFile ("saved.aiff").getFullPathName() + "'\n",
                                         false, false, "\n"));
    ASSERT_EQ (chmod (zenity.getFullPathName().toRawUTF8(), 0755), 0);
    PathFirst path (tools);

    AudioServerProcess server ({ "--session", "--process", "--offline-dir", results.getFullPathName().toStdString(),
                                 "--offline-answer-ms", "20" });
    SignedInUser signedIn ("offline@example.org", "offline-secret-1", server.getPort());
    ASSERT_TRUE (signedIn.web.isRunning());
    signedIn.settings.setAttribute ("offlineSampleRate", rate);
    signedIn.settings.setAttribute ("logToFile", "yes");
    signedIn.settings.setAttribute ("logFileName", work.getChildFile ("plugin.log").getFullPathName());
    writeUserFile (signedIn.user.toString());

    // Blocks of 4096: the plug-in takes some 250 ms without a block as the host stopping, so that
    // a loaded machine holding the host's thread back for a moment does not end the take early.
    HostRun run;
    std::thread hostThread ([&]
    {
        run = runHeadlessHost (TESSIVAR_HEADLESS_HOST,
                               { "--plugin", TESSIVAR_VST3_BUNDLE, "--window", "--connect-server", "0", "--connect-timeout", "30000",
                                 "--rack", "12:15", "--layout", "stereo/stereo", "--block", "4096", "--input",
                                 input.file.getFullPathName(), "--tail", "0", "--start-when", start.getFullPathName(),
                                 "--end-when", end.getFullPathName() },
                               240000, HostDisplay::keep);
    });
    // Whatever happens below, the host is let go and waited for.
    struct Release
    {
        juce::File start, end;
        std::thread& thread;
        ~Release()
        {
            start.create();
            end.create();
            if (thread.joinable())
                thread.join();
        }
    } release { start, end, hostThread };
    // What the plug-in logged of its offline engine, for a failure's message.
    const auto engineLog = [&] {
        juce::StringArray kept;
        for (const auto& l : juce::StringArray::fromLines (work.getChildFile ("plugin.log").loadFileAsString()))
            if (l.containsIgnoreCase ("offline") || l.containsIgnoreCase ("pause") || l.containsIgnoreCase ("playback"))
                kept.add (l);
        return kept.joinIntoString ("\n");
    };

    ASSERT_FALSE (server.waitForRecord ({ "\"type\":\"CONNECTED\"" }, 1, std::chrono::seconds (60)).empty()) << "not connected";
    const auto window = findWindow();
    ASSERT_TRUE (window.has_value()) << "the window was not found";
    pumpUntil ([] { return false; }, 3000); // the connection is taken up, the strip made and painted

    // The strip lies along the window's bottom, 99 above it: Arm at (170, 12) in it, Process at
    // (width - 280, 59), Save at (width - 120, 59), each 67 x 20 (Arm 60 x 20).
    const auto inStrip = [&] (int x, int y) { return juce::Point<int> (x, window->height - 99 + y); };
    // The plug-in's log tells when the engine has reached a state.
    const auto reached = [&] (const char* state) {
        return pumpUntil ([&] { return work.getChildFile ("plugin.log").loadFileAsString().contains (juce::String ("new state: ") + state); },
                          60000);
    };
    ASSERT_TRUE (clickAt (*window, inStrip (200, 22))); // Arm
    ASSERT_TRUE (reached ("ARMED")) << engineLog();
    ASSERT_TRUE (start.create());

    // The take is captured and uploaded while the host plays; the server answers its end.
    ASSERT_FALSE (server.waitForRecord ({ "\"type\":\"OFFLINE\"", "\"cmd\":2" }, 1, std::chrono::seconds (60)).empty())
        << "no upload ended\n" << engineLog();
    ASSERT_TRUE (reached ("CAPTURED")) << engineLog();
    ASSERT_TRUE (clickAt (*window, inStrip (1095 - 280 + 33, 69))); // Process
    ASSERT_TRUE (pumpUntil ([&] { return onlyFile (results, "result-*.wav") != juce::File(); }, 60000))
        << "no result sent\n" << engineLog();
    const auto result = onlyFile (results, "result-*.wav");
    ASSERT_TRUE (reached ("PROCESSED")) << engineLog();
    pumpUntil ([] { return false; }, 300); // the strip follows

    ASSERT_TRUE (clickAt (*window, inStrip (1095 - 120 + 33, 69))); // Save
    ASSERT_TRUE (waitForFile (target, 30000)) << "nothing saved\n" << engineLog();
    pumpUntil ([] { return false; }, 500);
    EXPECT_TRUE (saveScreen ("offline-strip-host-saved"));

    const auto saved = RiffWave::read (target), sent = RiffWave::read (result);
    ASSERT_TRUE (saved.error.empty()) << saved.error;
    ASSERT_TRUE (sent.error.empty()) << sent.error;
    EXPECT_EQ (saved.bits, 24);
    EXPECT_EQ (saved.rate, rate);
    EXPECT_EQ (saved.channels, 2);
    EXPECT_EQ (saved.frames, (size_t) frames);
    EXPECT_TRUE (saved.samples == sent.samples) << "the saved file is what the server sent";

    const auto uploaded = RiffWave::read (onlyFile (results, "upload-*.wav"));
    ASSERT_TRUE (uploaded.error.empty()) << uploaded.error;
    EXPECT_TRUE (uploaded.samples == input.expected24) << "the upload is the played input\n" << engineLog();

    ASSERT_TRUE (end.create());
    hostThread.join();
    EXPECT_EQ (run.exitCode, 0) << run.output;
    EXPECT_FALSE (run.assertionSeen) << run.output;
}

#endif
