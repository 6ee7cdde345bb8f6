// The batch window over a connected Session's offline engine and the stand-in audio server: its
// layout, its list and buttons through a run, the choosers, the box of a missing folder, and how
// Cancel, Done and a lost connection close the run. Rendered off-screen into PNGs.
#include <gtest/gtest.h>

#include "editor/offline/BatchComp.h"
#include "helpers/BatchRoad.h"
#include "helpers/PanelSnapshot.h"
#include "helpers/ScriptedRunners.h"
#include "offline/OfflineTexts.h"

using namespace tessivar::test;
namespace T = BatchWindowText;

namespace
{
/** The window at its size in the plug-in window, shown, over the road's engine. */
struct BatchWindow
{
    explicit BatchWindow (BatchRoad& r) : road (r), window (&r.s.session.offline)
    {
        window.setSize (1083, 500);
        road.s.session.offline.batchState = 1; // the strip's Batch... opened it
        window.setVisible (true);
    }

    juce::TextButton& button (const char* id)
    {
        auto* b = dynamic_cast<juce::TextButton*> (window.findChildWithID (id));
        EXPECT_NE (b, nullptr) << id;
        return *b;
    }

    juce::Label& label (const char* id)
    {
        auto* l = dynamic_cast<juce::Label*> (window.findChildWithID (id));
        EXPECT_NE (l, nullptr) << id;
        return *l;
    }

    /** Clicks as the user does (a disabled button ignores it) and lets the click arrive. */
    void click (const char* id)
    {
        button (id).triggerClick();
        pumpMessages (30);
    }

    juce::String list() { return label (BatchComp::listId).getText(); }

    /** Which of Add, Clear, "...", Process and Cancel are enabled, as "11111", and Cancel's text. */
    std::string buttons()
    {
        std::string out;
        for (const auto* id : { BatchComp::addId, BatchComp::clearId, BatchComp::folderButtonId, BatchComp::processId,
                                BatchComp::cancelId })
            out += button (id).isEnabled() ? '1' : '0';
        return out + " " + button (BatchComp::cancelId).getButtonText().toStdString();
    }

    BatchRoad& road;
    BatchComp window;
};

juce::String line (int status, const juce::String& name) { return BatchComp::statusPrefix (status) + name + "\n"; }
} // namespace

TEST (BatchCompTest, LayoutTextsAndPrefixes)
{
    BatchRoad road;
    BatchWindow w (road);
    struct Place
    {
        const char* id;
        juce::Rectangle<int> bounds;
    };
    const Place places[] = {
        { BatchComp::listId, { 76, 93, 823, 375 } },        { BatchComp::addId, { 919, 103, 80, 20 } },
        { BatchComp::clearId, { 919, 133, 80, 20 } },       { BatchComp::processId, { 919, 163, 80, 20 } },
        { BatchComp::cancelId, { 919, 193, 80, 20 } },      { BatchComp::folderLabelId, { 76, 38, 778, 25 } },
        { BatchComp::folderButtonId, { 864, 38, 35, 25 } },
    };
    for (const auto& p : places)
    {
        SCOPED_TRACE (p.id);
        ASSERT_NE (w.window.findChildWithID (p.id), nullptr);
        EXPECT_EQ (w.window.findChildWithID (p.id)->getBounds(), p.bounds);
    }
    EXPECT_EQ (w.button (BatchComp::addId).getButtonText(), "Add");
    EXPECT_EQ (w.button (BatchComp::clearId).getButtonText(), "Clear");
    EXPECT_EQ (w.button (BatchComp::processId).getButtonText(), "Process");
    EXPECT_EQ (w.button (BatchComp::folderButtonId).getButtonText(), "...");
    EXPECT_EQ (w.buttons(), "11111 Cancel");
    EXPECT_EQ (w.label (BatchComp::folderLabelId).getText(), road.desktop.getFullPathName());
    EXPECT_TRUE (w.label (BatchComp::listId).getFont().getTypefaceName() == juce::Font::getDefaultMonospacedFontName());

    const juce::String prefixes[] = { "[ waiting    ]  ", "[ processing ]  ", "[ complete   ]  ", "[ error      ]  " };
    for (int status = 0; status < 4; ++status)
    {
        EXPECT_EQ (BatchComp::statusPrefix (status), prefixes[status]);
        EXPECT_EQ (BatchComp::statusPrefix (status).length(), 16);
    }

    // The background fills the window; the frame is white at half opacity along the edge.
    const auto shot = snapshotToPng (w.window, "BatchCompTest_Empty");
    const auto edge = shot.getPixelAt (0, 250);
    EXPECT_GT (edge.getRed(), 120);
    EXPECT_LT (std::abs ((int) edge.getRed() - (int) edge.getBlue()), 12);
    EXPECT_LT (shot.getPixelAt (40, 250).getBrightness(), 0.35f) << "the dark background";
}

// Three files added through the chooser, processed into the desktop folder with no folder chosen;
// the list and the buttons through the run; Done closes it, and the window shown again is empty.
TEST (BatchCompTest, ARunFromAddToDone)
{
    BatchRoad road;
    ASSERT_TRUE (road.connected);
    ScriptedFileChooserRunner chooser;
    BatchWindow w (road);
    auto& offline = road.s.session.offline;
    const auto one = road.input ("one"), two = road.input ("two"), three = road.input ("three");

    chooser.script ({ one, two, three });
    w.click (BatchComp::addId);
    pumpUntil ([&] { return w.list().isNotEmpty(); });
    ASSERT_EQ (chooser.requests.size(), 1u);
    EXPECT_EQ (chooser.requests[0].title, T::addTitle);
    EXPECT_EQ (chooser.requests[0].patterns, "*.wav");
    EXPECT_TRUE (chooser.requests[0].mode == FileChooserRunner::Mode::openFiles);
    EXPECT_EQ (w.list(), line (0, "one.wav") + line (0, "two.wav") + line (0, "three.wav"));

    w.click (BatchComp::processId);
    EXPECT_TRUE (w.list().startsWith ("[ processing ]  one.wav\n")) << w.list();
    EXPECT_EQ (w.buttons(), "00001 Cancel");
    EXPECT_EQ (offline.batchState.load(), 2);
    // A click on a disabled button does nothing.
    w.click (BatchComp::clearId);
    EXPECT_EQ (road.statuses().size(), 3u);

    ASSERT_TRUE (pumpUntil ([&] { return road.statuses() == std::vector<int> { 2, 1, 0 }; }, 30000));
    pumpMessages (30);
    EXPECT_EQ (w.list(), line (2, "one.wav") + line (1, "two.wav") + line (0, "three.wav"));
    snapshotToPng (w.window, "BatchCompTest_RunInProgress");

    ASSERT_TRUE (road.waitForEnd());
    EXPECT_EQ (w.list(), line (2, "one.wav") + line (2, "two.wav") + line (2, "three.wav"));
    EXPECT_EQ (w.buttons(), "00001 Done");
    EXPECT_EQ (road.desktopWaves().joinIntoString ("|"), "one-morlade.wav|three-morlade.wav|two-morlade.wav");
    EXPECT_EQ (offline.getState(), Offline::PROCESSED);
    snapshotToPng (w.window, "BatchCompTest_RunFinished");

    const int done = road.texts.count (OfflineText::batchDone);
    w.click (BatchComp::cancelId);
    EXPECT_EQ (offline.batchState.load(), 0);
    EXPECT_TRUE (road.statuses().empty());
    EXPECT_EQ (w.list(), "");
    EXPECT_TRUE (pumpUntil ([&] { return offline.getState() == Offline::IDLE; })) << "the engine got CANCEL";
    EXPECT_TRUE (pumpUntil ([&] { return road.texts.count (OfflineText::batchDone) == done + 1; }));

    w.window.setVisible (false);
    offline.batchState = 1;
    w.window.setVisible (true);
    EXPECT_EQ (w.list(), "");
    EXPECT_EQ (w.buttons(), "11111 Cancel");
}

// Process that starts nothing: an empty list, a missing output folder (a box names it), a first
// file that cannot be loaded (marked error). The engine stays IDLE and the buttons enabled.
TEST (BatchCompTest, ProcessThatStartsNothing)
{
    BatchRoad road;
    ASSERT_TRUE (road.connected);
    ScriptedMessageBoxRunner boxes;
    BatchWindow w (road);
    auto& offline = road.s.session.offline;

    struct Case
    {
        const char* name;
        std::vector<juce::File> files;
        bool removeDesktop;
        std::vector<int> statuses;
        size_t boxes;
    };
    const Case cases[] = {
        { "an empty list", {}, false, {}, 0 },
        { "a missing output folder", { road.input ("one") }, true, { 0 }, 1 },
        { "a first file that cannot be loaded", { road.input ("bad"), road.input ("one") }, false, { 3, 0 }, 1 },
        { "a first file that is gone", { road.inputs.getChildFile ("gone.wav") }, false, { 3 }, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        {
            const juce::ScopedLock sl (offline.batchLock);
            offline.batchFiles.clear();
            for (const auto& f : c.files)
                offline.batchFiles.push_back ({ f, 0 });
        }
        if (c.removeDesktop)
        {
            ASSERT_TRUE (road.desktop.deleteRecursively());
        }
        w.click (BatchComp::processId);
        pumpMessages (50);
        road.s.drain();

        EXPECT_EQ (road.statuses(), c.statuses);
        EXPECT_EQ (offline.batchState.load(), 1);
        EXPECT_EQ (offline.getState(), Offline::IDLE);
        EXPECT_FALSE (offline.isWorkerRunning());
        EXPECT_EQ (w.buttons(), "11111 Cancel");
        ASSERT_EQ (boxes.boxes.size(), c.boxes);
        if (c.removeDesktop)
        {
            EXPECT_TRUE (boxes.boxes.back().icon == juce::MessageBoxIconType::WarningIcon);
            EXPECT_TRUE (boxes.boxes.back().text.contains (road.desktop.getFullPathName())) << boxes.boxes.back().text;
            road.desktop.createDirectory();
        }
    }
    EXPECT_EQ (road.texts.count (OfflineText::batchDone), 0);
}

// The folder chooser: a confirmed folder becomes the output folder; a confirmed path that is not
// an existing folder, or a cancelled chooser, leaves the folder and the label as they were.
TEST (BatchCompTest, TheFolderChooserTakesOnlyAnExistingFolder)
{
    BatchRoad road;
    ScriptedFileChooserRunner chooser;
    BatchWindow w (road);
    auto& offline = road.s.session.offline;
    const auto chosen = BatchRoad::fresh ("batch-chosen");
    const auto aFile = road.input ("one");

    struct Case
    {
        const char* name;
        juce::Array<juce::File> answer;
        juce::File expected;
    };
    const Case cases[] = {
        { "an existing folder", { chosen }, chosen },
        { "a file", { aFile }, chosen },
        { "a missing folder", { chosen.getChildFile ("missing") }, chosen },
        { "cancelled", {}, chosen },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        chooser.script (c.answer);
        w.click (BatchComp::folderButtonId);
        pumpMessages (50);
        EXPECT_EQ (chooser.requests.back().title, T::folderTitle);
        EXPECT_TRUE (chooser.requests.back().mode == FileChooserRunner::Mode::chooseFolder);
        EXPECT_EQ (chooser.requests.back().initialFile, road.desktop);
        EXPECT_EQ (offline.batchOutputDir, c.expected);
        EXPECT_EQ (w.label (BatchComp::folderLabelId).getText(), c.expected.getFullPathName());
    }
}

// Cancel in the middle of a run, and a lost connection in the middle of another: both close the
// run as Done does, and after a reconnect no run is left.
TEST (BatchCompTest, CancelAndALostConnectionCloseTheRun)
{
    BatchRoad road;
    ASSERT_TRUE (road.connected);
    BatchWindow w (road);
    auto& offline = road.s.session.offline;

    for (const bool disconnect : { false, true })
    {
        SCOPED_TRACE (disconnect ? "lost connection" : "Cancel");
        {
            const juce::ScopedLock sl (offline.batchLock);
            offline.batchFiles = { { road.input ("one"), 0 }, { road.input ("two"), 0 } };
        }
        const int done = road.texts.count (OfflineText::batchDone);
        w.click (BatchComp::processId);
        ASSERT_EQ (offline.batchState.load(), 2);
        if (disconnect)
            road.s.session.disconnect();
        else
            w.click (BatchComp::cancelId);
        ASSERT_TRUE (road.waitForEnd());

        EXPECT_EQ (offline.batchState.load(), 0);
        EXPECT_TRUE (road.statuses().empty());
        EXPECT_EQ (w.list(), "");
        EXPECT_EQ (w.buttons(), "11111 Cancel");
        EXPECT_GE (road.texts.count (OfflineText::batchDone), done + 1);
        EXPECT_TRUE (pumpUntil ([&] {
            return offline.getState() == (disconnect ? Offline::DISCONNECTED : Offline::IDLE) && ! offline.isWorkerRunning();
        }));
        EXPECT_TRUE (road.desktopWaves().isEmpty());
        if (! disconnect)
            offline.batchState = 1; // opened again by the strip
    }

    ASSERT_TRUE (road.s.connect());
    EXPECT_EQ (offline.getState(), Offline::IDLE);
    EXPECT_EQ (offline.batchState.load(), 0);
    EXPECT_TRUE (road.statuses().empty());
}
