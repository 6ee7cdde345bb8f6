// Rack editing in the plug-in window over the stand-in audio server's menu fixture
// (tests/editor/units/equipment-menu.txt): selection clicks, the context menus, Remove and
// Clear All, insertion of units, pairs and chains with the slot settings that move along and
// the slots that are reset, the refusals, choices made on a rack that changed while the menu
// was open, and the one configuration each edit sends (the stand-in's record).
#include <gtest/gtest.h>

#include "editor/MenuTexts.h"
#include "helpers/EditorWindow.h"
#include "helpers/PresetFiles.h"
#include "helpers/PresetWindow.h"
#include "helpers/ScriptedRunners.h"
#include "rack/DualPanelComp.h"
#include "params/PanelParams.h"
#include "session/SessionTexts.h"

#include <atomic>
#include <functional>
#include <thread>

using namespace tessivar::test;

namespace
{
using Rows = std::vector<std::pair<int, int>>;

std::string menuUnits()
{
    return (juce::String (TESSIVAR_SOURCE_DIR) + "/tests/editor/units/equipment-menu.txt").toStdString();
}

std::string rowsJson (const Rows& rows)
{
    std::string json = "[";
    for (size_t i = 0; i < rows.size(); ++i)
        json += (i ? ",[" : "[") + std::to_string (rows[i].first) + "," + std::to_string (rows[i].second) + "]";
    return json + "]";
}

/** The slot settings a test puts in before an edit, so that it can tell where each went. */
float mixMark (int slot) { return 0.05f * (float) (slot + 1); }

const juce::ModifierKeys rightButton (juce::ModifierKeys::rightButtonModifier);
const juce::ModifierKeys leftButton (juce::ModifierKeys::leftButtonModifier);
const juce::ModifierKeys ctrlLeft (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);

/** The texts of a recorded menu's top level. */
std::vector<juce::String> titlesOf (const ScriptedMenuRunner::Request& request)
{
    std::vector<juce::String> titles;
    for (const auto& item : request.items)
        titles.push_back (item.text);
    return titles;
}

/** The window, connected to the stand-in, with the menus answered by script. */
struct RackFixture : EditorWindow
{
    RackFixture() : EditorWindow (menuUnits())
    {
        // The stand-in factory file lists the pairs {12, 15} and {12, 77} for the stand-in.
        factoryInstalled = PresetFolders::installStandInFactory();
    }

    ~RackFixture()
    {
        editor.reset();
        if (session().isConnected())
            disconnect();
    }

    /** Writes the rack and opens a new window on it. */
    void openOn (const Rows& rows, int selected)
    {
        editor.reset();
        setRack (rows, selected);
        editor = open();
    }

    void press (juce::Point<int> at, juce::ModifierKeys mods)
    {
        const auto p = at.toFloat();
        editor->mouseDown (mouseEvent (*editor, p, p, false, mods));
    }

    juce::Point<int> onStrip (int i) const { return editor->strips[(size_t) i]->getBounds().getCentre(); }
    juce::Point<int> onFreeArea() const { return editor->insertArea.getCentre(); }

    /** Right-clicks at `at`, answers the menu with id and lets the choice run. */
    void choose (juce::Point<int> at, int id)
    {
        menus.script (id);
        press (at, rightButton);
        pumpMessages (60);
    }

    Rows stripRows() const
    {
        Rows rows;
        for (const auto& s : editor->strips)
            rows.push_back ({ s->getLeftEquipId(), s->getRightEquipId() });
        return rows;
    }

    Rows rackRows()
    {
        Rows rows;
        for (const auto& pos : rack())
            rows.push_back ({ (int) pos.getProperty (StateKeys::left), (int) pos.getProperty (StateKeys::right) });
        return rows;
    }

    int rackSelected() { return (int) rack().getProperty (StateKeys::selected, -1); }

    std::vector<std::string> configures() const { return server.recordLinesWith ({ "\"type\":\"CONFIGURE\"" }); }

    juce::RangedAudioParameter* slotParam (const juce::String& id) { return store().getParameter (id); }
    float slotValue (const juce::String& id)
    {
        auto* p = slotParam (id);
        return p->convertFrom0to1 (p->getValue());
    }

    /** Every slot's Mix to its mark and its M/S on. */
    void markSlots()
    {
        for (int s = 0; s < PanelParams::numSlots; ++s)
        {
            const auto& ids = PanelParams::audioParamIds[(size_t) s];
            slotParam (ids.mix)->setValueNotifyingHost (mixMark (s));
            slotParam (ids.ms)->setValueNotifyingHost (1.0f);
        }
    }

    bool factoryInstalled = false;
    ScriptedMenuRunner menus;
    std::unique_ptr<MainEditor> editor;
};
} // namespace

// Remove table: the later strips move down one slot each with their settings, the selection is
// clamped, a chain's strip clears the rack; the rack then holds the strips' rows and one
// CONFIGURE with the same rows reaches the server.
TEST (RackEditingTest, RemoveTable)
{
    RackFixture f;
    ASSERT_TRUE (f.connect());

    struct Case
    {
        const char* name;
        Rows rows;
        int selected, clicked;
        Rows after;
        int selectedAfter;
    };
    const Case cases[] = {
        { "the middle of three", { { 11, 11 }, { 12, 200 }, { 16, 16 } }, 2, 1, { { 11, 11 }, { 16, 16 } }, 1 },
        { "the first of three, the second selected", { { 11, 11 }, { 12, 200 }, { 16, 16 } }, 1, 0,
          { { 12, 200 }, { 16, 16 } }, 1 },
        { "the only strip", { { 11, 11 } }, 0, 0, {}, 0 },
        { "a strip of a chain", { { 12, 200 }, { 20, 20 }, { 16, 16 } }, 0, 1, {}, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        f.openOn (c.rows, c.selected);
        ASSERT_EQ (f.editor->strips.size(), c.rows.size());
        f.markSlots();
        const auto sent = f.configures().size();

        f.choose (f.onStrip (c.clicked), 2);
        ASSERT_FALSE (f.menus.requests.empty());
        EXPECT_EQ (titlesOf (f.menus.requests.back()),
                   (std::vector<juce::String> { MenuTexts::remove, MenuTexts::clearAll, MenuTexts::insert }));

        ASSERT_EQ (f.stripRows(), c.after);
        EXPECT_EQ (f.rackRows(), c.after);
        EXPECT_EQ (f.editor->selectedStrip, c.selectedAfter);
        EXPECT_EQ (f.rackSelected(), c.selectedAfter);
        for (size_t i = 0; i < c.after.size(); ++i)
        {
            SCOPED_TRACE ("strip " + std::to_string (i));
            auto& strip = *f.editor->strips[i];
            EXPECT_EQ (strip.getSlot(), (int) i);
            EXPECT_EQ (strip.selected, (int) i == c.selectedAfter);
            EXPECT_TRUE (strip.isVisible());
            const int from = (int) i < c.clicked ? (int) i : (int) i + 1;
            EXPECT_FLOAT_EQ (f.slotValue (PanelParams::audioParamIds[i].mix), mixMark (from)) << "the settings moved along";
            EXPECT_NEAR (strip.mixKnob.getValue(), mixMark (from), 1e-6);
        }
        const auto records = f.server.waitForRecord ({ "\"type\":\"CONFIGURE\"" }, sent + 1);
        ASSERT_EQ (records.size(), sent + 1) << "one configuration per edit";
        EXPECT_NE (records.back().find ("\"rows\":" + rowsJson (c.after)), std::string::npos) << records.back();
    }
}

// Clicks: a left click selects and writes "selected" only; Ctrl with the left button opens the
// menu as the right button does; the free area's menu is Clear All and the equipment menu; a
// right click outside the strip row opens none; a dismissed menu changes and sends nothing;
// nothing reacts while not connected.
TEST (RackEditingTest, ClickTable)
{
    RackFixture f;
    const Rows rows { { 11, 11 }, { 12, 200 }, { 16, 16 } };

    enum Menu { none, stripMenu, freeMenu };
    struct Case
    {
        const char* name;
        std::function<juce::Point<int> (RackFixture&)> where;
        juce::ModifierKeys mods;
        Menu menu;
        int selectedAfter, rackSelectedAfter;
    };
    const Case cases[] = {
        { "left on the third strip", [] (RackFixture& r) { return r.onStrip (2); }, leftButton, none, 2, 2 },
        { "left on the free area", [] (RackFixture& r) { return r.onFreeArea(); }, leftButton, none, 1, 1 },
        { "left on the unit area", [] (RackFixture&) { return juce::Point<int> (600, 400); }, leftButton, none, 1, 1 },
        { "right on a strip", [] (RackFixture& r) { return r.onStrip (0); }, rightButton, stripMenu, 1, 5 },
        { "ctrl-left on a strip", [] (RackFixture& r) { return r.onStrip (2); }, ctrlLeft, stripMenu, 1, 5 },
        { "right on the free area", [] (RackFixture& r) { return r.onFreeArea(); }, rightButton, freeMenu, 1, 5 },
        { "ctrl-left on the free area", [] (RackFixture& r) { return r.onFreeArea(); }, ctrlLeft, freeMenu, 1, 5 },
        { "right outside the row", [] (RackFixture&) { return juce::Point<int> (600, 400); }, rightButton, none, 1, 5 },
    };

    // Not connected: nothing at all.
    f.openOn (rows, 1);
    {
        const juce::ScopedLock sl (f.session().rackLock);
        f.rack().setProperty (StateKeys::selected, 5, nullptr);
    }
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("disconnected, ") + c.name);
        f.press (c.where (f), c.mods);
        pumpMessages (20);
        EXPECT_TRUE (f.menus.requests.empty());
        EXPECT_EQ (f.editor->selectedStrip, 1);
        EXPECT_EQ (f.rackSelected(), 5);
    }

    ASSERT_TRUE (f.connect());
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        f.openOn (rows, 1);
        // "selected" differs from the window's selection, so that a rewrite shows.
        {
            const juce::ScopedLock sl (f.session().rackLock);
            f.rack().setProperty (StateKeys::selected, 5, nullptr);
        }
        const auto sent = f.configures().size();
        const auto menusBefore = f.menus.requests.size();
        if (c.menu != none)
            f.menus.script (0);
        f.press (c.where (f), c.mods);
        pumpMessages (60);

        ASSERT_EQ (f.menus.requests.size(), menusBefore + (c.menu == none ? 0u : 1u));
        if (c.menu != none)
        {
            const auto& request = f.menus.requests.back();
            EXPECT_EQ (request.target, f.editor.get());
            const auto t = titlesOf (request);
            ASSERT_FALSE (t.empty());
            if (c.menu == stripMenu)
                EXPECT_EQ (t, (std::vector<juce::String> { MenuTexts::remove, MenuTexts::clearAll, MenuTexts::insert }));
            else
            {
                EXPECT_EQ (t.front(), MenuTexts::clearAll);
                EXPECT_EQ (t.back(), MenuTexts::presets);
                EXPECT_NE (std::find (t.begin(), t.end(), MenuTexts::compressors), t.end());
            }
        }
        EXPECT_EQ (f.editor->selectedStrip, c.selectedAfter);
        EXPECT_EQ (f.rackSelected(), c.rackSelectedAfter);
        EXPECT_EQ (f.rackRows(), rows);
        for (size_t i = 0; i < f.editor->strips.size(); ++i)
            EXPECT_EQ (f.editor->strips[i]->titleComp->isVisible(), (int) i == c.selectedAfter);
        pumpMessages (150);
        EXPECT_EQ (f.configures().size(), sent) << "a selection or a dismissed menu sends nothing";
    }
}

// Insert table: where the strips and their slot settings go, which slots are reset (also the
// one after the last strip when the menu was opened on the free area), the selection, and the
// refusals (a full rack, entries naming units the Session does not hold), each logged. Every
// choice sends one CONFIGURE with the strips' rows.
TEST (RackEditingTest, InsertTable)
{
    RackFixture f;
    ASSERT_TRUE (f.factoryInstalled);
    ASSERT_TRUE (f.connect());

    const Rows two { { 12, 200 }, { 16, 16 } };
    const Rows four { { 15, 200 }, { 13, 200 }, { 11, 11 }, { 12, 200 } };
    const Rows nine { { 11, 11 }, { 12, 200 }, { 13, 200 }, { 14, 200 }, { 15, 200 }, { 16, 16 }, { 11, 11 }, { 12, 200 }, { 13, 200 } };
    const std::vector<int> same4 { 0, 1, 2, 3 }, same9 { 0, 1, 2, 3, 4, 5, 6, 7, 8 };
    constexpr int freeArea = -1;

    struct Case
    {
        const char* name;
        Rows rows;
        int selected, where, id;
        Rows after;
        int selectedAfter;
        std::vector<int> from;   // the slot each strip's settings came from; -1 for a new strip
        std::vector<int> reset;  // the slots put back to their defaults
        juce::String log;
    };
    const Case cases[] = {
        { "a unit at 0 of two", two, 1, 0, 1011, { { 11, 11 }, { 12, 200 }, { 16, 16 } }, 0, { -1, 0, 1 }, { 0 }, {} },
        { "a unit after the last of two", two, 0, freeArea, 1011, { { 12, 200 }, { 16, 16 }, { 11, 11 } }, 2, { 0, 1, -1 }, { 2, 3 }, {} },
        { "a pair before the second", { { 11, 11 }, { 16, 16 } }, 0, 1, 32000, { { 11, 11 }, { 12, 15 }, { 16, 16 } }, 1, { 0, -1, 1 }, { 1 }, {} },
        { "a four-row chain, two strips present", { { 15, 200 }, { 13, 200 } }, 1, freeArea, 20001,
          { { 15, 200 }, { 13, 200 }, { 16, 16 }, { 14, 200 } }, 0, { 0, 1, -1, -1 }, { 2, 3, 4 }, {} },
        { "the four-row chain, four strips present", four, 3, 2, 20001, four, 0, same4, {}, {} },
        { "a unit into nine strips", nine, 4, 4, 1011, nine, 4, same9, {}, MenuTexts::insertRackFull },
        { "a pair into nine strips, free area", nine, 4, freeArea, 32000, nine, 4, same9, {}, MenuTexts::insertRackFull },
        { "a pair naming a missing unit", { { 11, 11 } }, 0, freeArea, 32001, { { 11, 11 } }, 0, { 0 }, {},
          MenuTexts::insertMissingUnit + juce::String (32001) },
        { "a chain starting with a missing unit", {}, 0, freeArea, 20004, {}, 0, {}, {}, MenuTexts::insertMissingUnit + juce::String (20004) },
        { "a unit the Session does not hold", { { 11, 11 } }, 0, 0, 1077, { { 11, 11 } }, 0, { 0 }, {},
          MenuTexts::insertMissingUnit + juce::String (1077) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        f.openOn (c.rows, c.selected);
        ASSERT_EQ (f.editor->strips.size(), c.rows.size());
        f.markSlots();
        const auto sent = f.configures().size();
        const auto logged = c.log.isEmpty() ? 0 : f.log.count (" " + c.log);

        f.choose (c.where == freeArea ? f.onFreeArea() : f.onStrip (c.where), c.id);

        ASSERT_EQ (f.stripRows(), c.after);
        EXPECT_EQ (f.rackRows(), c.after);
        EXPECT_EQ (f.editor->selectedStrip, c.selectedAfter);
        EXPECT_EQ (f.rackSelected(), c.selectedAfter);
        for (size_t i = 0; i < f.editor->strips.size(); ++i)
        {
            auto& strip = *f.editor->strips[i];
            EXPECT_EQ (strip.getSlot(), (int) i) << i;
            EXPECT_TRUE (strip.isVisible()) << i;
            EXPECT_EQ (strip.titleComp->isVisible(), (int) i == c.selectedAfter) << i;
            EXPECT_EQ (dynamic_cast<DualPanelComp*> (&strip) != nullptr, c.after[i].second != 200 && c.after[i].second != c.after[i].first) << i;
        }
        for (int s = 0; s < PanelParams::numSlots; ++s)
        {
            SCOPED_TRACE ("slot " + std::to_string (s));
            const auto& ids = PanelParams::audioParamIds[(size_t) s];
            const bool reset = std::find (c.reset.begin(), c.reset.end(), s) != c.reset.end();
            const int from = s < (int) c.from.size() ? c.from[(size_t) s] : s;
            if (reset)
            {
                EXPECT_EQ (f.slotValue (ids.mix), 1.0f);
                EXPECT_EQ (f.slotValue (ids.ms), 0.0f);
            }
            else
            {
                ASSERT_GE (from, 0) << "a new strip's slot is reset";
                EXPECT_FLOAT_EQ (f.slotValue (ids.mix), mixMark (from));
                EXPECT_EQ (f.slotValue (ids.ms), 1.0f);
            }
        }
        if (c.log.isNotEmpty())
        {
            EXPECT_EQ (f.log.count (" " + c.log), logged + 1);
        }

        const auto records = f.server.waitForRecord ({ "\"type\":\"CONFIGURE\"" }, sent + 1);
        ASSERT_EQ (records.size(), sent + 1) << "one configuration per choice";
        EXPECT_NE (records.back().find ("\"rows\":" + rowsJson (c.after)), std::string::npos) << records.back();
        if (c.rows.size() == 2 && c.id == 20001)
            saveRender (f.editor->createComponentSnapshot (f.editor->getLocalBounds(), true, 1.0f), "rack-after-chain-insert");
        if (c.id == 32000 && c.where == 1)
            saveRender (f.editor->createComponentSnapshot (f.editor->getLocalBounds(), true, 1.0f), "rack-after-pair-insert");
    }
}

// A broadcast handled while a menu is open replaces or empties the strips: the choice made
// afterwards is dropped, nothing is written or sent, and the window stays whole.
TEST (RackEditingTest, ChoiceOnAReplacedRackDoesNothing)
{
    RackFixture f;
    const Rows rows { { 11, 11 }, { 12, 200 } };

    struct Case
    {
        const char* name;
        bool disconnects;
        int choice;
    };
    const Case cases[] = {
        { "server disconnected, then a unit", true, 1011 },
        { "server disconnected, then Clear All", true, 1 },
        { "received config, then Remove", false, 2 },
        { "received config, then a unit", false, 1011 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        if (! f.session().isConnected())
        {
            ASSERT_TRUE (f.connect());
        }
        f.openOn (rows, 1);
        const auto sent = f.configures().size();
        const auto menus = f.menus.requests.size();
        f.press (f.onStrip (0), rightButton);
        ASSERT_EQ (f.menus.requests.size(), menus + 1);

        if (c.disconnects)
        {
            f.disconnect();
            ASSERT_TRUE (pumpUntil ([&] { return f.editor->strips.empty(); }));
        }
        else
        {
            f.broadcast (SessionText::receivedConfig);
        }
        const auto rowsBefore = f.rackRows();
        ASSERT_TRUE (f.menus.answer (c.choice));
        pumpMessages (100);

        EXPECT_EQ (f.rackRows(), rowsBefore);
        EXPECT_EQ (f.stripRows(), c.disconnects ? Rows {} : rows);
        EXPECT_EQ (f.configures().size(), sent);
    }
}

// initParams puts the slot's seven parameters back to their defaults with host notification;
// the Session then sends the slot's audio-link settings. Slots outside 0..8 are ignored.
TEST (RackEditingTest, InitParamsResetsTheSlotAndTheServerHearsIt)
{
    RackFixture f;
    ASSERT_TRUE (f.connect());
    f.openOn ({}, 0);

    struct HostListener : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { changed.push_back (index); }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        std::vector<int> changed;
    } host;

    const auto& ids = PanelParams::audioParamIds[4];
    // In/Out, Mix, Link, M/S, Gain Left, Gain Right, Gain Link: a value away from each default.
    const std::vector<std::pair<juce::String, float>> settings {
        { ids.inOut, 0.0f }, { ids.mix, 0.3f }, { ids.link, 3.0f }, { ids.ms, 1.0f },
        { ids.gainLeft, 6.0f }, { ids.gainRight, -6.0f }, { ids.gainLink, 0.0f },
    };
    for (const auto& [id, value] : settings)
        f.slotParam (id)->setValueNotifyingHost (f.slotParam (id)->convertTo0to1 (value));
    ASSERT_EQ (f.server.waitForRecord ({ "\"type\":\"SET_AUDIO_LINK\"", "\"slot\":4,", "\"mid_side\":true" }).size(), 1u);

    f.processor.addListener (&host);
    for (const int outside : { -1, 9 })
        f.editor->initParams (outside);
    EXPECT_TRUE (host.changed.empty());

    f.editor->initParams (4);
    f.processor.removeListener (&host);
    const float defaults[] = { 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f };
    std::vector<int> expectedIndices;
    for (size_t i = 0; i < settings.size(); ++i)
    {
        SCOPED_TRACE (settings[i].first);
        EXPECT_FLOAT_EQ (f.slotValue (settings[i].first), defaults[i]);
        expectedIndices.push_back (f.slotParam (settings[i].first)->getParameterIndex());
    }
    EXPECT_EQ (host.changed, expectedIndices) << "each told to the host, in order";

    const auto sent = f.server.waitForRecord ({ "\"type\":\"SET_AUDIO_LINK\"", "\"slot\":4,", "\"mid_side\":false" });
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (ProcessorServer::field (sent[0], "mix"), 1.0);
    EXPECT_EQ (ProcessorServer::field (sent[0], "gain_left"), 1.0);
    EXPECT_EQ (ProcessorServer::field (sent[0], "gain_right"), 1.0);
}

// A thread that rewrites "rack" under the rack lock, as the Session's handler does, while menu
// edits rewrite it from the strips: the tree stays whole (a thread-sanitizer build reports any
// write made without the lock).
TEST (RackEditingTest, EditsAndAnotherWriterShareTheRackLock)
{
    RackFixture f;
    ASSERT_TRUE (f.connect());
    f.openOn ({ { 11, 11 } }, 0);

    std::atomic<bool> stop { false };
    std::thread writer ([&]
                        {
                            while (! stop.load())
                            {
                                f.putInRack ({ { 12, 200 }, { 16, 16 } }, false);
                                std::this_thread::sleep_for (std::chrono::milliseconds (1));
                            }
                        });
    for (int i = 0; i < 6; ++i)
    {
        f.choose (f.onFreeArea(), 1016);
        f.choose (f.onStrip (0), 2);
    }
    stop = true;
    writer.join();

    const auto rows = f.rackRows();
    EXPECT_TRUE (rows == f.stripRows() || rows == (Rows { { 12, 200 }, { 16, 16 } }));
}

// A rack preset chosen in the rack's menu is recalled: the rack is rebuilt from it and sent to
// the server once, not once by the recall and again by the menu.
TEST (RackEditingTest, PresetChosenInTheMenuIsRecalledAndSentOnce)
{
    PresetWindow f;
    ASSERT_TRUE (PresetWindow::installPresetFiles());
    ScriptedMenuRunner menus;
    ASSERT_TRUE (f.connect());
    f.putInRack ({ { 22, 200 } });
    auto editor = f.open();
    ASSERT_EQ (editor->strips.size(), 1u);
    const auto sent = f.configures();

    menus.script (30000);
    const auto at = editor->insertArea.getCentre().toFloat();
    editor->mouseDown (mouseEvent (*editor, at, at, false, rightButton));
    pumpMessages (100);

    ASSERT_EQ (menus.requests.size(), 1u);
    EXPECT_EQ (titlesOf (menus.requests[0]).back(), MenuTexts::presets);
    ASSERT_EQ (editor->factoryPresetMap.count (30000), 1u);
    EXPECT_EQ (editor->factoryPresetMap[30000]->getStringAttribute ("name"), "Two Compressors");
    const std::vector<std::pair<int, int>> recalled { { 21, 21 }, { 25, 200 } };
    EXPECT_EQ (PresetWindow::stripIds (*editor), recalled);
    EXPECT_EQ (f.rackRows(), recalled);

    const auto lines = f.server.waitForRecord ({ "\"dir\":\"in\"", "\"type\":\"CONFIGURE\"" }, sent + 1);
    ASSERT_EQ (lines.size(), sent + 1);
    EXPECT_NE (lines.back().find ("\"rows\":" + rowsJson (recalled)), std::string::npos) << lines.back();
    pumpMessages (300);
    EXPECT_EQ (f.configures(), sent + 1) << "sent once";
    editor.reset();
    f.disconnect();
}
