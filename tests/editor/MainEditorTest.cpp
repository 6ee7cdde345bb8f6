// The plug-in window over a stand-in audio server: the layout for every number of strips, the
// selection and the strips that each kind of rack row becomes, the children that exist only
// while connected and the broadcasts that make and drop them, the tooltip setting, and what the
// window paints itself (the embedded background, the current server's image fitted into its
// box, the hint while connected). Renders go to build/test-renders/.
#include <gtest/gtest.h>

#include "Artwork.h"
#include "editor/EditorTexts.h"
#include "editor/offline/OfflineComp.h"
#include "helpers/EditorWindow.h"
#include "helpers/ScriptedPlayHead.h"
#include "helpers/SlowBuild.h"
#include "offline/OfflineTexts.h"
#include "settings/ImageStore.h"
#include "ui/FileChooserRunner.h"
#include "rack/DualPanelComp.h"
#include "rack/PlaceholderPanelComp.h"
#include "rack/SinglePanelComp.h"
#include "session/SessionTexts.h"

#include <cmath>
#include <cstdlib>
#include <functional>

using namespace tessivar::test;

namespace
{
using Rows = std::vector<std::pair<int, int>>;

/** n rows of unit ids that no server offers (every row of a disconnected window looks so). */
Rows unknownRows (int n)
{
    Rows rows;
    for (int i = 0; i < n; ++i)
        rows.push_back ({ 100 + i, 100 + i });
    return rows;
}

juce::Rectangle<int> rect (int x, int y, int w, int h) { return { x, y, w, h }; }

/** Installed for its lifetime: answers every chooser with one file, on a later turn of the loop. */
class OneFileChooser : public FileChooserRunner
{
public:
    explicit OneFileChooser (juce::File f) : file (std::move (f)), previous (FileChooserRunner::install (this)) {}
    ~OneFileChooser() override { FileChooserRunner::install (previous); }

protected:
    void run (const Chooser&, std::function<void (const juce::Array<juce::File>&)> answer) override
    {
        juce::MessageManager::callAsync ([answer = std::move (answer), f = file] { answer ({ f }); });
    }

private:
    juce::File file;
    FileChooserRunner* previous;
};

/** What the window paints itself, without its children. */
juce::Image paintOf (MainEditor& editor)
{
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    juce::Graphics g (image);
    editor.paint (g);
    return image;
}

/** The pixels of `area` in which two images differ. */
int differingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;
    return n;
}

juce::Image embeddedBackground()
{
    return ImageStore::fromMemory (Artwork::window_background_jpg, Artwork::window_background_jpgSize);
}

/** Saves the whole window with its children for a person to look at. */
void saveWindow (MainEditor& editor, const juce::String& name)
{
    saveRender (editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f), name);
}

/** One second of a sine, captured and processed through the connected window's Session. */
void processOneSecond (EditorWindow& f, ScriptedPlayHead& head)
{
    auto& offline = f.session().offline;
    offline.processEvent (Offline::ARM);
    ASSERT_EQ (offline.getState(), Offline::ARMED);
    juce::AudioBuffer<float> buffer (2, 512);
    head.playing = true;
    for (int b = 0; b < 94; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (ch, i, 0.5f * std::sin (0.01f * (float) (head.position + i)));
        f.session().processBlock (buffer, false);
        head.position += 512;
    }
    head.playing = false;
    buffer.clear();
    for (int i = 0; i < 200 && offline.getState() == Offline::CAPTURING; ++i)
    {
        f.session().processBlock (buffer, false);
        pumpMessages (10);
    }
    ASSERT_TRUE (pumpUntil ([&] { return offline.getState() == Offline::CAPTURED; }, scaledMs (30000)));
    offline.processEvent (Offline::START_PROCESSING);
    ASSERT_TRUE (pumpUntil ([&] { return offline.getState() == Offline::PROCESSED; }, scaledMs (30000)));
}

/** The strip's buttons that are enabled, in its order, in one text. */
std::string enabledStripButtons (OfflineComp& strip)
{
    std::string on;
    for (auto* child : strip.getChildren())
        if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->isEnabled())
            on += (on.empty() ? "" : " ") + b->getButtonText().toStdString();
    return on;
}

juce::Button* stripButton (OfflineComp& strip, const juce::String& text)
{
    for (auto* child : strip.getChildren())
        if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == text)
            return b;
    return nullptr;
}

/** Pixels of the strip's waveform display drawn in the result's orange (full, or dimmed while
    disconnected); the render is saved for a person to look at. */
int orangePixels (OfflineComp& strip, const juce::String& name)
{
    const auto image = strip.createComponentSnapshot (strip.getLocalBounds(), true, 1.0f);
    saveRender (image, name);
    int n = 0;
    for (int y = 20; y < 80; ++y)
        for (int x = 275; x < 275 + 517; ++x)
        {
            const auto c = image.getPixelAt (x, y);
            n += c.getRed() > 0x60 && c.getRed() > c.getGreen() + 0x30 && c.getGreen() > c.getBlue() ? 1 : 0;
        }
    return n;
}
} // namespace

// Layout table, disconnected (every row a placeholder strip): the fixed places of the top
// panel, the status strip and the unit area, each strip's place at the row's shared width,
// the insert area right of the last strip, and rows past the ninth left out (logged once).
TEST (MainEditorTest, StripRowLayoutFollowsTheNumberOfStrips)
{
    struct Case
    {
        const char* name;
        int rows;             // -1: no "rack" at all
        int built, width;
        juce::Rectangle<int> insert;
        int dropped;
    };
    const Case cases[] = {
        { "no rack", -1, 0, 0, rect (4, 116, 1095, 146), 0 },
        { "one", 1, 1, 136, rect (140, 116, 959, 146), 0 },
        { "eight", 8, 8, 136, rect (1092, 116, 7, 146), 0 },
        { "nine", 9, 9, 121, rect (1093, 116, 6, 146), 0 },
        { "twelve rows", 12, 9, 121, rect (1093, 116, 6, 146), 3 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EditorWindow f;
        if (c.rows < 0)
            f.store().state.removeChild (f.store().state.getChildWithName (StateKeys::rack), nullptr);
        else
            f.setRack (unknownRows (c.rows), 0);

        auto editor = f.open();
        ASSERT_NE (editor, nullptr);
        ASSERT_TRUE (f.rack().isValid());
        EXPECT_EQ (f.rack().getNumChildren(), std::max (0, c.rows)) << "the rows are kept";
        EXPECT_EQ (editor->getBounds(), rect (0, 0, 1230, 720));
        EXPECT_EQ (editor->topPanel.getBounds(), rect (0, 0, 1095, 109));
        EXPECT_EQ (editor->statusStrip.getBounds(), rect (1110, 585, 120, 150));
        EXPECT_TRUE (editor->topPanel.isVisible() && editor->statusStrip.isVisible());

        ASSERT_EQ ((int) editor->strips.size(), c.built);
        for (int i = 0; i < c.built; ++i)
        {
            SCOPED_TRACE (i);
            auto& strip = *editor->strips[(size_t) i];
            ASSERT_NE (dynamic_cast<PlaceholderPanelComp*> (&strip), nullptr);
            EXPECT_EQ (strip.getSlot(), i);
            EXPECT_EQ (strip.getLeftEquipId(), 100 + i);
            EXPECT_EQ (strip.getBounds(), rect (4 + c.width * i, 116, c.width, 146));
            EXPECT_EQ (strip.titleComp->getBounds(), rect (0, 264, 1230, 351));
            EXPECT_EQ (strip.titleComp->getParentComponent(), editor.get());
        }
        EXPECT_EQ (editor->insertArea, c.insert);
        EXPECT_EQ (f.log.count (EditorText::rowsBeyondRack + juce::String (c.dropped)), c.dropped > 0 ? 1 : 0);
        if (c.built == 9)
            saveWindow (*editor, "editor-nine-placeholders");
    }
}

// Selection: the selected strip alone shows its title bar and white labels; a "selected"
// outside the rack shows no unit area and only grey labels; "received config" rebuilds the
// rack as it now stands and selects the first strip, whatever "selected" holds.
TEST (MainEditorTest, SelectionShowsOneTitleBarAndReceivedConfigSelectsTheFirst)
{
    EditorWindow f;
    const juce::Colour white (0xffffffff), grey (0xff808080);
    auto expectSelected = [&] (MainEditor& editor, int selected)
    {
        for (size_t i = 0; i < editor.strips.size(); ++i)
        {
            SCOPED_TRACE ("strip " + std::to_string (i));
            auto& strip = *editor.strips[i];
            const bool want = (int) i == selected;
            EXPECT_EQ (strip.selected, want);
            EXPECT_EQ (strip.titleComp->isVisible(), want);
            EXPECT_EQ (strip.nameLabel.findColour (juce::Label::textColourId), want ? white : grey);
            EXPECT_EQ (strip.makerLabel.findColour (juce::Label::textColourId), want ? white : grey);
        }
        EXPECT_EQ (editor.selectedStrip, selected);
    };

    struct Case
    {
        const char* name;
        int rows, selected;
    };
    const Case cases[] = { { "second of three", 3, 1 }, { "3 with two rows", 2, 3 }, { "negative", 2, -1 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        f.setRack (unknownRows (c.rows), c.selected);
        auto editor = f.open();
        ASSERT_EQ ((int) editor->strips.size(), c.rows);
        for (auto& strip : editor->strips)
            EXPECT_TRUE (strip->isVisible());
        expectSelected (*editor, c.selected);
    }

    f.setRack (unknownRows (2), 1);
    auto editor = f.open();
    expectSelected (*editor, 1);
    f.setRack (unknownRows (4), 1);
    f.broadcast (SessionText::receivedConfig);
    ASSERT_EQ (editor->strips.size(), 4u);
    expectSelected (*editor, 0);
    EXPECT_EQ ((int) f.rack().getProperty (StateKeys::selected), 1) << "the window does not write \"selected\"";
}

// A rack restored before the connection (rows in the state, the window open, no unit records
// yet) shows placeholders, and its panels once connected, with the selection it was saved with
// and nothing inserted again; the server is sent the restored rows. The stand-in keeps the rack
// it is sent and sends no configuration of its own.
TEST (MainEditorTest, ARestoredRackShowsItsPanelsOnceConnected)
{
    EditorWindow f;
    f.setRack ({ { EditorWindow::pairLeft, EditorWindow::pairRight }, { EditorWindow::stereoUnit, EditorWindow::stereoUnit } }, 1);
    auto editor = f.open();
    ASSERT_EQ (editor->strips.size(), 2u);
    for (auto& strip : editor->strips)
        EXPECT_NE (dynamic_cast<PlaceholderPanelComp*> (strip.get()), nullptr);

    ASSERT_TRUE (f.connect());
    const bool shown = pumpUntil ([&]
                                  {
                                      return editor->strips.size() == 2 && dynamic_cast<DualPanelComp*> (editor->strips[0].get()) != nullptr
                                             && dynamic_cast<SinglePanelComp*> (editor->strips[1].get()) != nullptr;
                                  }, scaledMs (5000));
    ASSERT_TRUE (shown) << "the restored rack still shows placeholders after the connection";
    for (auto& strip : editor->strips)
    {
        ASSERT_NE (strip->titleComp, nullptr);
        EXPECT_NE (strip->titleComp->panel, nullptr);
    }
    EXPECT_EQ (editor->selectedStrip, 1);
    EXPECT_TRUE (editor->strips[1]->titleComp->isVisible());
    EXPECT_EQ (f.rack().getNumChildren(), 2);
    EXPECT_TRUE (pumpUntil ([&] { return ! f.server.recordLinesWith ({ "\"type\":\"CONFIGURE\"", "[[5,7],[8,8]]" }).empty(); }, scaledMs (5000)));
    saveWindow (*editor, "editor-restored-rack-connected");
    editor.reset();
    f.disconnect();
}

// Row table, connected: a row becomes a strip of one unit, a pair or a placeholder, by what
// the Session knows of its ids; strip index and slot stay equal throughout.
TEST (MainEditorTest, RowsBecomeSingleDualOrPlaceholderStrips)
{
    EditorWindow f;
    ASSERT_TRUE (f.connect());

    enum Kind { single, dual, placeholder };
    struct Case
    {
        const char* name;
        int left, right;
        Kind kind;
        int wantRight;
    };
    const Case cases[] = {
        { "{5, 200}: a mono unit alone", 5, 200, single, 200 },
        { "{5, 7}: a pair", 5, 7, dual, 7 },
        { "{5, 9}: right unknown", 5, 9, single, 200 },
        { "{8, 8}: a stereo unit", 8, 8, single, 8 },
        { "{42, 42}: left unknown", 42, 42, placeholder, 42 },
        { "{42, 7}: left unknown, right known", 42, 7, placeholder, 7 },
    };
    Rows rows;
    for (const auto& c : cases)
        rows.push_back ({ c.left, c.right });
    f.setRack (rows, 1);

    auto editor = f.open();
    ASSERT_EQ (editor->strips.size(), std::size (cases));
    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.name);
        auto* strip = editor->strips[i].get();
        EXPECT_EQ (strip->getSlot(), (int) i);
        EXPECT_EQ (dynamic_cast<SinglePanelComp*> (strip) != nullptr, c.kind == single);
        EXPECT_EQ (dynamic_cast<DualPanelComp*> (strip) != nullptr, c.kind == dual);
        EXPECT_EQ (dynamic_cast<PlaceholderPanelComp*> (strip) != nullptr, c.kind == placeholder);
        EXPECT_EQ (strip->getLeftEquipId(), c.left);
        EXPECT_EQ (strip->getRightEquipId(), c.wantRight);
    }
    saveWindow (*editor, "editor-connected-row-table");
    editor.reset();
    f.disconnect();
}

// The watch list, the offline strip and the batch panel exist only while a connection is open:
// made when the window opens connected and on "server connected", dropped with the strips and
// the rack's rows (not "selected") on "server disconnected".
TEST (MainEditorTest, ConnectedChildrenFollowTheConnection)
{
    EditorWindow f;
    auto expectConnectedChildren = [] (MainEditor& editor)
    {
        ASSERT_NE (editor.watchList, nullptr);
        ASSERT_NE (editor.offlineStrip, nullptr);
        ASSERT_NE (editor.batchPanel, nullptr);
        EXPECT_EQ (editor.watchList->getBounds(), rect (1095, 0, 135, 265));
        EXPECT_TRUE (editor.watchList->isVisible());
        EXPECT_EQ (editor.offlineStrip->getBounds(), rect (0, 621, 1095, 95));
        EXPECT_TRUE (editor.offlineStrip->isVisible());
        EXPECT_EQ (editor.batchPanel->getBounds(), rect (0, 121, 1083, 500));
        EXPECT_FALSE (editor.batchPanel->isVisible());
        EXPECT_EQ (editor.getIndexOfChildComponent (editor.batchPanel.get()), editor.getNumChildComponents() - 1)
            << "the batch panel is in front";
    };

    ASSERT_TRUE (f.connect());
    f.setRack ({ { 5, 7 }, { 6, 6 } }, 1);
    auto editor = f.open();
    expectConnectedChildren (*editor);
    EXPECT_EQ (editor->newsLabel.getText(), f.session().getNews());
    EXPECT_EQ (editor->strips.size(), 2u);

    f.disconnect();
    ASSERT_TRUE (pumpUntil ([&] { return editor->watchList == nullptr; }));
    EXPECT_TRUE (editor->strips.empty());
    EXPECT_EQ (editor->offlineStrip, nullptr);
    EXPECT_EQ (editor->batchPanel, nullptr);
    EXPECT_EQ (editor->insertArea, rect (4, 116, 1095, 146));
    EXPECT_EQ (f.rack().getNumChildren(), 0);
    EXPECT_EQ ((int) f.rack().getProperty (StateKeys::selected), 1);
    for (auto* child : editor->getChildren())
        EXPECT_TRUE (child == &editor->topPanel || child == &editor->statusStrip || child == &editor->newsLabel)
            << "left behind: " << typeid (*child).name();

    ASSERT_TRUE (f.connect());
    ASSERT_TRUE (pumpUntil ([&] { return editor->watchList != nullptr; }));
    expectConnectedChildren (*editor);
    editor.reset();
    f.disconnect();

    // Opened while not connected: none of the three.
    auto closed = f.open();
    EXPECT_EQ (closed->watchList, nullptr);
    EXPECT_EQ (closed->offlineStrip, nullptr);
    EXPECT_EQ (closed->batchPanel, nullptr);
}

// The strip's "Batch..." opens the batch panel in front of the rack with the engine's list, its
// Cancel closes the run and the strip hides the panel again; opened once more it is empty with
// every button enabled.
TEST (MainEditorTest, TheStripOpensAndTheBatchPanelClosesItself)
{
    EditorWindow f;
    ASSERT_TRUE (f.connect());
    auto editor = f.open();
    ASSERT_NE (editor->offlineStrip, nullptr);
    ASSERT_NE (editor->batchPanel, nullptr);
    auto& offline = f.session().offline;
    const auto folder = juce::File (juce::String (std::getenv ("TMPDIR"))).getChildFile ("batch-window");
    {
        const juce::ScopedLock sl (offline.batchLock);
        offline.batchFiles.push_back ({ folder.getChildFile ("take one.wav"), 2 });
        offline.batchFiles.push_back ({ folder.getChildFile ("take two.wav"), 0 });
    }

    auto button = [] (juce::Component& parent, const juce::String& text) -> juce::Button*
    {
        for (auto* child : parent.getChildren())
            if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == text)
                return b;
        return nullptr;
    };
    auto* list = dynamic_cast<juce::Label*> (editor->batchPanel->findChildWithID (BatchComp::listId));
    ASSERT_NE (list, nullptr);

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round == 0 ? "first opening" : "opened again");
        auto* open = button (*editor->offlineStrip, OfflineStripText::batch);
        ASSERT_NE (open, nullptr);
        ASSERT_TRUE (open->isEnabled());
        open->triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return editor->batchPanel->isVisible(); }));
        EXPECT_EQ (offline.batchState.load(), 1);
        EXPECT_EQ (editor->getIndexOfChildComponent (editor->batchPanel.get()), editor->getNumChildComponents() - 1);
        EXPECT_FALSE (open->isEnabled()) << "the batch panel takes the strip's controls";
        EXPECT_EQ (list->getText(), round == 0 ? juce::String ("[ complete   ]  take one.wav\n[ waiting    ]  take two.wav\n")
                                               : juce::String());
        for (const auto* id : { BatchComp::addId, BatchComp::clearId, BatchComp::processId, BatchComp::cancelId })
            EXPECT_TRUE (editor->batchPanel->findChildWithID (id)->isEnabled()) << id;
        saveWindow (*editor, round == 0 ? "editor-batch-open" : "editor-batch-reopened");

        auto* cancel = dynamic_cast<juce::Button*> (editor->batchPanel->findChildWithID (BatchComp::cancelId));
        ASSERT_NE (cancel, nullptr);
        cancel->triggerClick();
        ASSERT_TRUE (pumpUntil ([&] { return ! editor->batchPanel->isVisible(); }));
        EXPECT_EQ (offline.batchState.load(), 0);
        EXPECT_TRUE (open->isEnabled());
        const juce::ScopedLock sl (offline.batchLock);
        EXPECT_TRUE (offline.batchFiles.empty());
    }
    saveWindow (*editor, "editor-batch-closed");
    editor.reset();
    f.disconnect();
}

// A processed result not yet saved keeps the offline strip and the batch panel when the
// connection goes, the strip showing its disconnected row, until the result is saved: the saved
// file is the result, and then both go.
TEST (MainEditorTest, AnUnsavedOfflineResultKeepsTheOfflineStripUntilItIsSaved)
{
    const auto target = juce::File (juce::String (std::getenv ("TMPDIR"))).getNonexistentChildFile ("held", ".wav");
    OneFileChooser chooser (target);
    EditorWindow f;
    ScriptedPlayHead head;
    f.processor.setPlayHead (&head);
    f.session().setHostSettings (48000.0, 512, 2, 2);
    ASSERT_TRUE (f.connect());
    f.session().reset (true);
    auto editor = f.open();
    ASSERT_NE (editor->offlineStrip, nullptr);
    auto& offline = f.session().offline;
    processOneSecond (f, head);
    ASSERT_EQ (offline.getState(), Offline::PROCESSED);
    juce::MemoryBlock result;
    ASSERT_TRUE (offline.getProcessedFile().loadFileAsData (result));

    f.disconnect();
    ASSERT_TRUE (pumpUntil ([&] { return editor->watchList == nullptr; }));
    ASSERT_NE (editor->offlineStrip, nullptr);
    ASSERT_NE (editor->batchPanel, nullptr);
    EXPECT_TRUE (editor->offlineStrip->isVisible());
    EXPECT_EQ (editor->offlineStrip->getBounds(), rect (0, 621, 1095, 95));
    EXPECT_FALSE (editor->batchPanel->isVisible());

    juce::Button* save = nullptr;
    for (auto* child : editor->offlineStrip->getChildren())
        if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == "Save")
            save = b;
    ASSERT_NE (save, nullptr);
    ASSERT_TRUE (save->isEnabled()) << "the disconnected row saves a result it holds";
    save->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return editor->offlineStrip == nullptr; }));
    EXPECT_EQ (editor->batchPanel, nullptr);
    juce::MemoryBlock saved;
    ASSERT_TRUE (target.loadFileAsData (saved));
    EXPECT_TRUE (saved == result) << "the same bytes after the connection went";

    editor.reset();
    f.processor.setPlayHead (nullptr);
}

// A processed result not yet saved comes back, with Save, in a window opened while disconnected,
// after a reconnect (nothing the new connection does clears it; it cannot be processed again, the
// new server has no upload) and in a window opened while connected; saved and cancelled, it goes.
TEST (MainEditorTest, AnUnsavedOfflineResultSurvivesAReconnectAndAReopenedWindow)
{
    const auto target = juce::File (juce::String (std::getenv ("TMPDIR"))).getNonexistentChildFile ("kept", ".wav");
    OneFileChooser chooser (target);
    EditorWindow f;
    ScriptedPlayHead head;
    f.processor.setPlayHead (&head);
    f.session().setHostSettings (48000.0, 512, 2, 2);
    ASSERT_TRUE (f.connect());
    f.session().reset (true);
    auto editor = f.open();
    auto& offline = f.session().offline;
    processOneSecond (f, head);
    ASSERT_EQ (offline.getState(), Offline::PROCESSED);
    const auto resultFile = offline.getProcessedFile();
    juce::MemoryBlock result;
    ASSERT_TRUE (resultFile.loadFileAsData (result));
    pumpMessages (50);
    const int shown = orangePixels (*editor->offlineStrip, "offline-kept-0-processed");
    EXPECT_GT (shown, 300);

    f.disconnect();
    ASSERT_TRUE (pumpUntil ([&] { return editor->watchList == nullptr; }));
    editor.reset();
    pumpMessages (20);

    // Opened while disconnected: the strip alone, with the result.
    editor = f.open();
    ASSERT_NE (editor->offlineStrip, nullptr) << "a window opened while disconnected shows the kept result";
    EXPECT_EQ (editor->offlineStrip->getBounds(), rect (0, 621, 1095, 95));
    EXPECT_EQ (editor->watchList, nullptr);
    EXPECT_EQ (enabledStripButtons (*editor->offlineStrip), "Cancel Save");
    EXPECT_GT (orangePixels (*editor->offlineStrip, "offline-kept-1-reopened-disconnected"), 300);
    saveWindow (*editor, "offline-kept-1-window-disconnected");

    // Reconnected, twice over (the second time from a carried result): PROCESSED, Save enabled.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round);
        ASSERT_TRUE (f.connect());
        ASSERT_TRUE (pumpUntil ([&] { return editor->watchList != nullptr; }));
        pumpMessages (100); // the connection's resets and broadcasts
        EXPECT_EQ (offline.getState(), Offline::PROCESSED);
        EXPECT_TRUE (offline.isResultCarried());
        ASSERT_NE (editor->offlineStrip, nullptr);
        EXPECT_EQ (enabledStripButtons (*editor->offlineStrip), "Cancel Save") << "Process has nothing to process";
        EXPECT_TRUE (resultFile.existsAsFile());
        EXPECT_GT (orangePixels (*editor->offlineStrip, "offline-kept-2-reconnected-" + juce::String (round)), 300);
        if (round == 0)
        {
            f.disconnect();
            ASSERT_TRUE (pumpUntil ([&] { return editor->watchList == nullptr; }));
            ASSERT_NE (editor->offlineStrip, nullptr);
        }
    }

    // Opened again while connected.
    editor.reset();
    pumpMessages (20);
    editor = f.open();
    ASSERT_NE (editor->offlineStrip, nullptr);
    EXPECT_EQ (enabledStripButtons (*editor->offlineStrip), "Cancel Save");
    EXPECT_GT (orangePixels (*editor->offlineStrip, "offline-kept-3-reopened-connected"), 300);
    saveWindow (*editor, "offline-kept-3-window-connected");

    offline.processEvent (Offline::START_PROCESSING);
    EXPECT_EQ (offline.getState(), Offline::PROCESSED) << "a carried result is not processed again";

    auto* save = stripButton (*editor->offlineStrip, "Save");
    ASSERT_NE (save, nullptr);
    save->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return target.existsAsFile(); }));
    juce::MemoryBlock saved;
    ASSERT_TRUE (target.loadFileAsData (saved));
    EXPECT_TRUE (saved == result) << "the same bytes across the reconnect";

    auto* cancel = stripButton (*editor->offlineStrip, "Cancel");
    ASSERT_NE (cancel, nullptr);
    cancel->triggerClick();
    pumpMessages (50);
    EXPECT_EQ (offline.getState(), Offline::IDLE);
    EXPECT_FALSE (resultFile.exists());
    EXPECT_FALSE (offline.isResultCarried());

    editor.reset();
    f.disconnect();
    f.processor.setPlayHead (nullptr);
}

// A kept result cancelled while disconnected is gone: the next connection starts IDLE.
TEST (MainEditorTest, AKeptResultCancelledWhileDisconnectedIsGoneAtTheNextConnection)
{
    EditorWindow f;
    ScriptedPlayHead head;
    f.processor.setPlayHead (&head);
    f.session().setHostSettings (48000.0, 512, 2, 2);
    ASSERT_TRUE (f.connect());
    f.session().reset (true);
    auto editor = f.open();
    auto& offline = f.session().offline;
    processOneSecond (f, head);
    ASSERT_EQ (offline.getState(), Offline::PROCESSED);
    const auto resultFile = offline.getProcessedFile();

    f.disconnect();
    ASSERT_TRUE (pumpUntil ([&] { return editor->watchList == nullptr; }));
    ASSERT_NE (editor->offlineStrip, nullptr);
    auto* cancel = stripButton (*editor->offlineStrip, "Cancel");
    ASSERT_NE (cancel, nullptr);
    ASSERT_TRUE (cancel->isEnabled());
    cancel->triggerClick();
    ASSERT_TRUE (pumpUntil ([&] { return editor->offlineStrip == nullptr; }));
    EXPECT_FALSE (resultFile.exists());
    EXPECT_FALSE (offline.holdsKeptResult());

    ASSERT_TRUE (f.connect());
    ASSERT_TRUE (pumpUntil ([&] { return editor->watchList != nullptr; }));
    pumpMessages (50);
    EXPECT_EQ (offline.getState(), Offline::IDLE);
    ASSERT_NE (editor->offlineStrip, nullptr);
    EXPECT_LT (orangePixels (*editor->offlineStrip, "offline-kept-4-cancelled-reconnected"), 30) << "no waveform left";

    editor.reset();
    f.disconnect();
    f.processor.setPlayHead (nullptr);
}

// "showTooltips" is read again on "settings updated": "no" drops the tooltip window at once,
// "yes" makes one.
TEST (MainEditorTest, TooltipWindowFollowsTheSetting)
{
    EditorWindow f;
    auto editor = f.open();
    EXPECT_NE (editor->tooltipWindow, nullptr) << "a new settings file shows tooltips";

    for (const auto* value : { "no", "yes", "no" })
    {
        SCOPED_TRACE (value);
        f.session().userSettings.setSetting ("showTooltips", value);
        f.session().updateSettings();
        pumpMessages (30);
        EXPECT_EQ (editor->tooltipWindow != nullptr, juce::String (value) == "yes");
    }
}

// paint: the embedded background; the current server's image fitted, with its proportions and
// centred, into (400, 320, 410, 240), nothing for a server without one; the hint only while a
// connection is open.
TEST (MainEditorTest, PaintsTheServerImageAndTheHintWhileConnected)
{
    EditorWindow f;
    ASSERT_TRUE (f.installed);
    const auto background = embeddedBackground();
    ASSERT_TRUE (background.isValid());
    const auto box = rect (400, 320, 410, 240);
    const auto hintArea = rect (400, 170, 400, 30);

    auto editor = f.open();
    pumpMessages (50); // the top panel makes the stored server the current one
    ASSERT_EQ (f.session().serverList.getCurrentServer(), 0);
    auto image = paintOf (*editor);
    saveRender (image, "editor-paint-disconnected");
    EXPECT_EQ (differingPixels (image, background, rect (0, 0, 1230, 320)), 0) << "the background, unscaled";

    // The 600 x 300 image of the first server is drawn 410 x 205, at y 337.5.
    const auto drawn = juce::Rectangle<float> (400.0f, 337.5f, 410.0f, 205.0f);
    const auto code = readFrameCode (image, drawn.toNearestInt(), 410.0f / 600.0f);
    ASSERT_TRUE (code.has_value());
    EXPECT_EQ (*code, (FrameCode { artworkTag ("Servers/Backgrounds/morlade_bg.png"), 0 }));
    EXPECT_EQ (differingPixels (image, background, rect (400, 320, 410, 16)), 0) << "above the fitted image";
    EXPECT_EQ (differingPixels (image, background, rect (400, 544, 410, 16)), 0) << "below the fitted image";
    EXPECT_EQ (differingPixels (image, background, hintArea), 0) << "no hint while not connected";

    // The second server has no image installed (painted before anything can choose another).
    f.session().setCurrentServer (1);
    EXPECT_FALSE (f.session().serverList.getCurrentEntry().backgroundImage.isValid());
    EXPECT_EQ (differingPixels (paintOf (*editor), background, box), 0);
    f.session().setCurrentServer (0);
    EXPECT_EQ (readFrameCode (paintOf (*editor), drawn.toNearestInt(), 410.0f / 600.0f), code)
        << "the first server's image again";

    ASSERT_TRUE (f.connect());
    image = paintOf (*editor);
    saveRender (image, "editor-paint-connected");
    EXPECT_GT (differingPixels (image, background, hintArea), 200) << "the hint";
    EXPECT_EQ (differingPixels (image, background, rect (400, 194 + 8, 400, 10)), 0) << "nothing below the hint's line";
    saveWindow (*editor, "editor-connected-empty");
    editor.reset();
    f.disconnect();
}

// The window's look and feel: the seven colours it sets, on the window and as the framework's
// default while the window lives; the framework falls back to its own when the window goes.
TEST (MainEditorTest, LookAndFeelCarriesTheWindowsColoursAndIsTheDefaultWhileItLives)
{
    EditorWindow f;
    auto editor = f.open();
    const std::pair<int, juce::uint32> colours[] = {
        { juce::PopupMenu::backgroundColourId, 0xff222222 },
        { juce::ScrollBar::thumbColourId, 0x80e56728 },
        { juce::ComboBox::backgroundColourId, 0xff222222 },
        { juce::TextButton::buttonColourId, 0xff222222 },
        { juce::TextButton::buttonOnColourId, 0xff222222 },
        { juce::TooltipWindow::backgroundColourId, 0xfffaf0e6 },
        { juce::TooltipWindow::textColourId, 0xff000000 },
    };
    for (const auto& [id, argb] : colours)
    {
        SCOPED_TRACE (juce::String::toHexString (id).toStdString());
        EXPECT_TRUE (editor->lookAndFeel.isColourSpecified (id));
        EXPECT_EQ (editor->lookAndFeel.findColour (id), juce::Colour (argb));
    }
    EXPECT_EQ (&editor->getLookAndFeel(), &editor->lookAndFeel);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &editor->lookAndFeel);

    const auto* gone = &editor->lookAndFeel;
    editor.reset();
    EXPECT_NE (&juce::LookAndFeel::getDefaultLookAndFeel(), gone);
}
