// The settings dialog, the watch list and the status strip on a real X display (Xvfb with a
// window manager, started by tools/run-tests.sh's window check): the dialog in the product's
// dialog window, ended by a click on "OK", and a watch list of six rows beside the status strip,
// left as screenshots in the window-check folder. Skipped when no test display is set.
#include <gtest/gtest.h>

#include "editor/settings/Settings.h"
#include "editor/watch/StatusComp.h"
#include "editor/watch/WatchComp.h"
#include "helpers/ServerSession.h"
#include "helpers/SettingsFixture.h"
#include "helpers/WindowDisplay.h"
#include "session/SessionTexts.h"
#include "ui/DialogRunner.h"

#include <optional>

using namespace tessivar::test;

namespace
{
bool settle (juce::Component& c)
{
    if (! tessivar::test::pumpUntil ([&] { return c.isShowing(); }, 5000))
        return false;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (400);
    return true;
}

class WatchSettingsWindowTest : public SettingsFixture
{
};
} // namespace

TEST_F (WatchSettingsWindowTest, SettingsDialogEndsOnOk)
{
    TESSIVAR_SKIP_WITHOUT_TEST_DISPLAY();
    ServerSession f;
    f.session.userSettings.setSetting ("setServerAddr", "yes");
    Settings settings (&f.session);
    OwnerWindow owner ("Settings Owner", { 60, 60, 300, 200 });
    ASSERT_TRUE (settle (owner));

    std::optional<DialogRunner::Outcome> outcome;
    DialogRunner::launch (owner, { "Settings", &settings, Settings::defaultWidth, Settings::defaultHeight },
                          [&outcome] (DialogRunner::Outcome o) { outcome = o; });
    const auto id = findWindow ("Settings");
    ASSERT_TRUE (id.isNotEmpty()) << "no top-level window titled Settings";
    ASSERT_TRUE (settle (settings));
    // The window manager's frame may leave the content a little larger than asked for.
    EXPECT_GE (settings.getWidth(), Settings::defaultWidth);
    EXPECT_GE (settings.getHeight(), Settings::defaultHeight);
    EXPECT_EQ (settings.getOkButton().getBounds(), juce::Rectangle<int> (150, 365, 100, 20).withX ((settings.getWidth() - 100) / 2));
    EXPECT_TRUE (saveScreen ("settings-dialog"));

    ASSERT_TRUE (clickUntil (settings.getOkButton(), [&] { return outcome.has_value(); }));
    EXPECT_EQ (outcome->ending, DialogRunner::Ending::content);
    EXPECT_FALSE (settings.isShowing());
    EXPECT_TRUE (tessivar::test::pumpUntil ([&] { return f.broadcasts.count (SessionText::settingsUpdated) == 1; }, 2000));
}

TEST_F (WatchSettingsWindowTest, WatchListOfSixRowsBesideTheStatusStrip)
{
    TESSIVAR_SKIP_WITHOUT_TEST_DISPLAY();
    ServerSession f;
    ASSERT_TRUE (f.connect());
    ASSERT_TRUE (f.server.control ("credits 42.5"));
    ASSERT_TRUE (f.server.control ("configure 11:11"));
    ASSERT_TRUE (f.server.control ("unit-state 12 elsewhere")); // sends a status reply
    ASSERT_TRUE (tessivar::test::pumpUntil ([&] { return f.session.getCreditBalance() > 40.0f && f.session.getCreditCostPerHour() > 0.0f; }, 5000));
    {
        // Six entries as a user would have added them; one from a chain, under its name.
        auto& settings = f.session.userSettings;
        const juce::ScopedLock sl (settings.lock);
        juce::ValueTree list ("watchEquipIds");
        for (const char* id : { "11", "12", "14", "17", "18", "90" })
            list.appendChild (juce::ValueTree ("Equip", { { "equipId", id } }), nullptr);
        list.getChild (1).setProperty ("name", "Mix bus", nullptr);
        juce::ValueTree server ("Server", { { "name", f.session.getServerName() } });
        server.appendChild (list, nullptr);
        juce::ValueTree data ("serverData");
        data.appendChild (server, nullptr);
        settings.userTree.appendChild (data, nullptr);
    }

    OwnerWindow owner ("Watch Owner", { 60, 60, 300, 300 });
    juce::LookAndFeel_V4 lookAndFeel;
    WatchComp watch (&f.session, f.session.getServerName(), &lookAndFeel);
    StatusComp status (&f.session);
    owner.addAndMakeVisible (watch);
    owner.addAndMakeVisible (status);
    watch.setBounds (10, 10, 135, 265);
    status.setBounds (160, 140, 120, 150);
    ASSERT_EQ (watch.getNumItems(), 6);
    watch.refresh();
    status.refresh();
    ASSERT_TRUE (settle (owner));
    EXPECT_TRUE (saveScreen ("watch-list-six-rows"));

    juce::StringArray statuses;
    for (int i = 0; i < watch.getNumItems(); ++i)
        statuses.add (watch.getItem (i)->getStatusLabel().getText());
    EXPECT_EQ (statuses, juce::StringArray ({ "In Rack", "Unavailable", "Reserved", "Free", "Unavailable", "Update Plugin" }));
    EXPECT_EQ (status.getBalanceBox().getText(), juce::String (f.session.getCreditBalance(), 2) + " cr");
}
