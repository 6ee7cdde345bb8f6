// The settings dialog's content on a Session without a server: every switch and field writes
// user.xml at once, the custom target is checked before it is stored, the idle-time list never
// stores an id it does not hold, the log file is chosen through the file chooser, and "OK" (not
// the close button) applies the logging settings and closes the dialog.
#include <gtest/gtest.h>

#include "editor/settings/SettingsDialogTexts.h"
#include "editor/settings/Settings.h"
#include "helpers/LogCapture.h"
#include "helpers/OfflineServiceConfig.h"
#include "helpers/PanelSnapshot.h"
#include "helpers/ScriptedRunners.h"
#include "helpers/ServerSession.h"
#include "helpers/SettingsFixture.h"
#include "helpers/TestProcessor.h"
#include "log/TimestampLogger.h"
#include "session/Session.h"
#include "session/SessionTexts.h"

using namespace tessivar::test;

namespace
{
class SettingsDialogTest : public SettingsFixture
{
protected:
    // The web service is made local before the Session is built, because the Session takes up its
    // service configuration then. The listener joins last, so messages sent during the set-up
    // never reach the log and the counts start at zero.
    void SetUp() override
    {
        SettingsFixture::SetUp();
        keepWebServiceLocal();
        processor = std::make_unique<TestProcessor>();
        session = std::make_unique<Session> (processor.get(), &processor->treeState);
        processor->attachState();
        session->addActionListener (&broadcasts);
    }

    void TearDown() override
    {
        // A test may have destroyed the Session itself, as the OK test does, and must then have
        // removed the listener too. Otherwise the listener leaves first, while the Session still
        // exists.
        if (session != nullptr)
            session->removeActionListener (&broadcasts);
        session.reset();
        processor.reset();
        SettingsFixture::TearDown();
    }

    /** A setting as user.xml on disk holds it. */
    static juce::String stored (const char* key)
    {
        // The two markers keep a file that was never written and an absent key apart from a key
        // stored as an empty string.
        const auto xml = readUserFile();
        if (xml == nullptr || xml->getChildByName ("settings") == nullptr)
            return "<no file>";
        return xml->getChildByName ("settings")->getStringAttribute (key, "<missing>");
    }

    /** Puts a value into the settings tree without saving it. */
    void setInMemory (const char* key, const juce::var& value)
    {
        // Memory and disk differ from here until the next save, which lets a test recognise a
        // value that was written back.
        const juce::ScopedLock sl (session->userSettings.lock);
        session->userSettings.settingsTree.setProperty (key, value, nullptr);
    }

    // triggerClick only posts the click. The pumping delivers it and runs the button's callbacks
    // before the caller checks anything.
    static void click (juce::Button& button)
    {
        button.triggerClick();
        pumpMessages (30);
    }

    /** Commits text to a field as the field's editor does when the user finishes typing (the
        editor itself needs the field on screen to take the focus). */
    static void type (juce::Label& field, const juce::String& text)
    {
        // The field must open on a single click and keep its text when the focus leaves, or the
        // setText below would exercise a path no user can take.
        EXPECT_TRUE (field.isEditableOnSingleClick() && ! field.isEditableOnDoubleClick());
        EXPECT_FALSE (field.doesLossOfFocusDiscardChanges());
        field.setText (text, juce::sendNotificationSync);
    }

    /** Shows the content in the scripted runner's dialog; returns the request's index. */
    size_t open (ScriptedDialogRunner& runner, Settings& content, int& endings)
    {
        // The counter is captured by reference and the content passed by address, so both must
        // outlive the dialog. Every outcome counts as one ending.
        DialogRunner::launch (requester, { "Settings", &content, Settings::defaultWidth, Settings::defaultHeight },
                              [&endings] (DialogRunner::Outcome) { ++endings; });
        return runner.requests.size() - 1;
    }

    juce::Component requester;
    BroadcastLog broadcasts;
    std::unique_ptr<TestProcessor> processor;
    std::unique_ptr<Session> session;
};
} // namespace

// Three clicks leave each switch opposite to its default: tooltips goes yes, no, yes, no. With an
// even count the last loop could not tell values kept after the close button from untouched
// defaults.
TEST_F (SettingsDialogTest, EverySwitchWritesAtOnceAndTheCloseButtonAppliesNothing)
{
    ScriptedDialogRunner runner;
    Settings settings (session.get());
    int endings = 0;
    const auto dialog = open (runner, settings, endings);

    const struct
    {
        Settings::Switch which;
        const char* startsAs; // the default of a new settings file
    } cases[] = {
        { Settings::watchAlert, "no" },  { Settings::tooltips, "yes" },    { Settings::customServer, "no" },
        { Settings::logging, "no" },     { Settings::autoProcess, "no" },  { Settings::idleTimeout, "yes" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (Settings::keyOf (c.which));
        auto& button = settings.getSwitch (c.which);
        EXPECT_EQ (button.getButtonText(), Settings::textOf (c.which));
        EXPECT_EQ (button.getToggleState(), juce::String (c.startsAs) == "yes");
        click (button);
        EXPECT_EQ (stored (Settings::keyOf (c.which)), juce::String (c.startsAs) == "yes" ? "no" : "yes");
        click (button);
        EXPECT_EQ (stored (Settings::keyOf (c.which)), c.startsAs);
        click (button);
    }

    ASSERT_TRUE (runner.pressCloseButton());
    pumpMessages (50);
    EXPECT_EQ (endings, 1);
    EXPECT_FALSE (runner.isOpen (dialog));
    EXPECT_EQ (broadcasts.count (SessionText::settingsUpdated), 0) << "the close button applies nothing";
    for (const auto& c : cases)
        EXPECT_EQ (stored (Settings::keyOf (c.which)), juce::String (c.startsAs) == "yes" ? "no" : "yes")
            << Settings::keyOf (c.which) << " stays stored after the close button";
}

// The five checks pass through all four on/off pairs and return to the start, so each switch is
// seen to act on its own fields without disturbing the other's.
TEST_F (SettingsDialogTest, SwitchesEnableTheirFieldsAndTheirCaptions)
{
    Settings settings (session.get());
    auto& custom = settings.getSwitch (Settings::customServer);
    auto& logging = settings.getSwitch (Settings::logging);
    const auto expectState = [&] (bool customOn, bool loggingOn) {
        SCOPED_TRACE (juce::String ("custom ") + (customOn ? "on" : "off") + ", logging " + (loggingOn ? "on" : "off"));
        EXPECT_EQ (settings.getAddressField().isEnabled(), customOn);
        EXPECT_EQ (settings.getAddressCaption().isEnabled(), customOn);
        EXPECT_EQ (settings.getPortField().isEnabled(), customOn);
        EXPECT_EQ (settings.getPortCaption().isEnabled(), customOn);
        EXPECT_EQ (settings.getLogFileField().isEnabled(), loggingOn);
        // A log file can be chosen while logging is off, so only the field follows the switch.
        EXPECT_TRUE (settings.getLogFileCaption().isEnabled());
        EXPECT_TRUE (settings.getBrowseButton().isEnabled());
        EXPECT_EQ (settings.getAddressCaption().getText(), "Address: ");
        EXPECT_EQ (settings.getPortCaption().getText(), "Port: ");
        EXPECT_EQ (settings.getLogFileCaption().getText(), "File: ");
    };
    expectState (false, false);
    click (custom);
    expectState (true, false);
    click (logging);
    expectState (true, true);
    click (custom);
    expectState (false, true);
    click (logging);
    expectState (false, false);

    // A dialog built while both are on starts with its fields enabled.
    click (custom);
    click (logging);
    // This dialog has received no click of its own, so its enabled fields can come only from what
    // the first one stored.
    Settings again (session.get());
    EXPECT_TRUE (again.getAddressField().isEnabled() && again.getAddressCaption().isEnabled());
    EXPECT_TRUE (again.getLogFileField().isEnabled());
}

// Ids 1 to 6 stand for 5 to 30 minutes, and anything else falls back to id 3, 15 minutes. "2x" is
// the strict case: JUCE's own number conversion would read it as 2, a valid id, yet 3 is expected.
TEST_F (SettingsDialogTest, IdleTimeListStoresOnlyTheIdsItHolds)
{
    const struct
    {
        juce::var inMemory;
        int selected;
        const char* shown;
    } cases[] = {
        { 3, 3, " 15 min" },  { 6, 6, " 30 min" },  { 1, 1, "  5 min" },   { 0, 3, " 15 min" },  { 7, 3, " 15 min" },
        { -2, 3, " 15 min" }, { "abc", 3, " 15 min" }, { "", 3, " 15 min" }, { "2x", 3, " 15 min" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("stored " + c.inMemory.toString().quoted());
        // No case expects 5, so finding the expected id on disk proves that the dialog wrote it.
        // The in-memory value has to follow this call, which would otherwise replace it.
        session->userSettings.setSetting ("userTimeout", 5); // on disk, to see the write-back
        setInMemory ("userTimeout", c.inMemory);
        Settings settings (session.get());
        pumpMessages (30);
        EXPECT_EQ (settings.getIdleList().getSelectedId(), c.selected);
        EXPECT_EQ (settings.getIdleList().getText(), c.shown);
        EXPECT_EQ (stored ("userTimeout"), juce::String (c.selected)) << "written back once the dialog is built";
        EXPECT_EQ (session->userSettings.getUserTimeoutMs(), c.selected * Session::userIdleStepMs);

        // No case starts with 2 selected, so this is a real change each time; a combo box given
        // the id it already shows sends no notification.
        settings.getIdleList().setSelectedId (2, juce::sendNotificationSync);
        EXPECT_EQ (stored ("userTimeout"), "2");
    }

    Settings settings (session.get());
    auto& list = settings.getIdleList();
    ASSERT_EQ (list.getNumItems(), 6);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (list.getItemId (i), i + 1);
        EXPECT_EQ (list.getItemText (i), juce::String::formatted ("%3d min", (i + 1) * 5));
    }
}

// One dialog takes the entries in table order, so a refusal is measured against the last accepted
// value: "a b" brings longestName back into the field, and "0" brings back 65535.
TEST_F (SettingsDialogTest, TheCustomTargetIsCheckedBeforeItIsStored)
{
    setInMemory ("setServerAddr", "yes");
    session->userSettings.setSetting ("serverAddr", "stored.example");
    session->userSettings.setSetting ("serverPort", "47300");
    Settings settings (session.get());

    const juce::String label63 = juce::String::repeatedString ("a", 63);
    const auto longestName = label63 + "." + label63 + "." + label63 + "." + label63; // 255 characters
    // Three labels of 63, one of 62, one of 1 and four dots make 189 + 62 + 1 + 4 = 256. No label
    // exceeds 63, so the total length alone causes the refusal.
    const auto tooLong = label63 + "." + label63 + "." + label63 + "." + label63.substring (1) + ".a";
    const struct
    {
        bool address;
        juce::String typed;
        juce::String stored; // empty: refused
    } cases[] = {
        { true, " host.example ", "host.example" },
        { true, "10.0.0.7", "10.0.0.7" },
        { true, "2001:db8::7", "2001:db8::7" },
        { true, longestName, longestName },
        { true, "a b", {} },
        { true, "http://x", {} },
        { true, "x:47300", {} },
        { true, "user@x", {} },
        { true, tooLong, {} },
        { true, "300.1.1.1", {} },
        { true, "-x.example", {} },
        { true, "", {} },
        { false, " 8000 ", "8000" },
        { false, "47300", "47300" },
        { false, "65535", "65535" },
        { false, "0", {} },
        { false, "65536", {} },
        { false, "47a", {} },
        { false, "", {} },
        { false, "-1", {} },
        { false, "+80", {} },
    };
    ASSERT_EQ (longestName.length(), 255);
    ASSERT_EQ (tooLong.length(), 256);
    for (const auto& c : cases)
    {
        const char* key = c.address ? "serverAddr" : "serverPort";
        SCOPED_TRACE (juce::String (key) + " typed " + c.typed.quoted());
        auto& field = c.address ? settings.getAddressField() : settings.getPortField();
        const auto before = stored (key);
        // The whole text is kept, so a refused entry that touched some other setting would show as
        // well.
        const auto fileBefore = userFile().loadFileAsString();
        LogCapture log;
        type (field, c.typed);
        const auto refusedLine = juce::String (SettingsDialogText::settingRefused) + key;
        if (c.stored.isNotEmpty())
        {
            EXPECT_EQ (stored (key), c.stored);
            // Surrounding blanks go from both places: " 8000 " leaves 8000 in the file and in the
            // field.
            EXPECT_EQ (field.getText(), c.stored);
            EXPECT_EQ (log.count (refusedLine), 0);
        }
        else
        {
            EXPECT_EQ (userFile().loadFileAsString(), fileBefore) << "user.xml unchanged";
            EXPECT_EQ (field.getText(), before) << "the field shows the stored value again";
            EXPECT_EQ (log.count (refusedLine), 1);
        }
    }
}

// Browses twice, first answered and then cancelled. The second round starts from the chosen path,
// so a cancel that restored the default or emptied the field would be noticed.
TEST_F (SettingsDialogTest, TheChosenLogFileIsStoredAndShownAndACancelChangesNothing)
{
    ScriptedFileChooserRunner chooser;
    Settings settings (session.get());
    const auto before = stored ("logFileName");
    EXPECT_EQ (settings.getLogFileField().getText(), before);
    EXPECT_EQ (before, TimestampLogger::getDefaultLogFile().getFullPathName());

    const auto chosen = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("chosen log.txt");
    // The answer is queued before the click that asks for it. The blank in the name shows that the
    // path is stored whole.
    chooser.script ({ chosen });
    click (settings.getBrowseButton());
    pumpMessages (30);
    ASSERT_EQ (chooser.requests.size(), 1u);
    EXPECT_EQ (chooser.requests[0].title, "Select File");
    EXPECT_EQ (chooser.requests[0].mode, FileChooserRunner::Mode::saveFile);
    EXPECT_EQ (chooser.requests[0].initialFile, TimestampLogger::getDefaultLogFile());
    EXPECT_TRUE (chooser.requests[0].patterns.isEmpty());
    EXPECT_EQ (stored ("logFileName"), chosen.getFullPathName());
    EXPECT_EQ (settings.getLogFileField().getText(), chosen.getFullPathName());

    chooser.scriptCancel();
    click (settings.getBrowseButton());
    pumpMessages (30);
    EXPECT_EQ (chooser.requests.size(), 2u);
    EXPECT_EQ (stored ("logFileName"), chosen.getFullPathName());
    EXPECT_EQ (settings.getLogFileField().getText(), chosen.getFullPathName());
    EXPECT_FALSE (chosen.exists()) << "choosing creates no file";
}

// The Session's log goes to the chosen file only after "OK"; "OK" with logging switched off
// closes the file, so that no later line reaches it.
TEST_F (SettingsDialogTest, OkAppliesTheLoggingSettingsAndCloses)
{
    const auto logFile = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("dialog-log.txt");
    // A file left by an earlier run could already hold the lines searched for.
    logFile.deleteFile();
    ScriptedDialogRunner runner;
    ScriptedFileChooserRunner chooser;
    chooser.script ({ logFile });
    {
        Settings settings (session.get());
        int endings = 0;
        click (settings.getOkButton());
        EXPECT_EQ (broadcasts.count (SessionText::settingsUpdated), 0) << "outside a dialog OK does nothing";

        // From here both choices are stored but not applied, which is the state the close button
        // has to leave alone.
        click (settings.getBrowseButton());
        click (settings.getSwitch (Settings::logging));
        auto dialog = open (runner, settings, endings);
        ASSERT_TRUE (runner.pressCloseButton());
        pumpMessages (50);
        juce::Logger::writeToLog ("line after the close button");
        EXPECT_EQ (broadcasts.count (SessionText::settingsUpdated), 0);

        dialog = open (runner, settings, endings);
        click (settings.getOkButton());
        pumpMessages (50);
        EXPECT_FALSE (runner.isOpen (dialog));
        EXPECT_EQ (endings, 2);
        EXPECT_EQ (broadcasts.count (SessionText::settingsUpdated), 1);
        juce::Logger::writeToLog ("line while logging");

        click (settings.getSwitch (Settings::logging));
        dialog = open (runner, settings, endings);
        click (settings.getOkButton());
        pumpMessages (50);
        EXPECT_FALSE (runner.isOpen (dialog));
        EXPECT_EQ (broadcasts.count (SessionText::settingsUpdated), 2);
        juce::Logger::writeToLog ("line after logging was switched off");
    }
    // TearDown skips a Session that is already gone, so the listener is removed here.
    session->removeActionListener (&broadcasts);
    session.reset(); // flushes and closes whatever file is open

    const auto text = logFile.loadFileAsString();
    EXPECT_FALSE (text.contains ("line after the close button"));
    EXPECT_TRUE (text.contains ("line while logging"));
    EXPECT_FALSE (text.contains ("line after logging was switched off"));
    logFile.deleteFile();
}

// Each component is a direct child, so the bounds are dialog coordinates. The idle row has no
// slack: its switch ends at 25 + 250 = 275, exactly where the list begins.
TEST_F (SettingsDialogTest, LayoutAtTheDialogSize)
{
    Settings settings (session.get());
    ASSERT_EQ (settings.getBounds(), juce::Rectangle<int> (0, 0, 400, 420));
    const struct
    {
        const char* name;
        juce::Component& component;
        juce::Rectangle<int> bounds;
    } cases[] = {
        { "watch alert", settings.getSwitch (Settings::watchAlert), { 25, 30, 300, 30 } },
        { "tooltips", settings.getSwitch (Settings::tooltips), { 25, 70, 300, 30 } },
        { "automatic processing", settings.getSwitch (Settings::autoProcess), { 25, 110, 300, 30 } },
        { "idle time-out", settings.getSwitch (Settings::idleTimeout), { 25, 150, 250, 30 } },
        { "idle-time list", settings.getIdleList(), { 275, 150, 80, 30 } },
        { "custom server", settings.getSwitch (Settings::customServer), { 25, 190, 300, 20 } },
        { "address", settings.getAddressField(), { 80, 220, 120, 20 } },
        { "port", settings.getPortField(), { 80, 250, 120, 20 } },
        { "logging", settings.getSwitch (Settings::logging), { 25, 290, 300, 20 } },
        { "log file", settings.getLogFileField(), { 75, 315, 225, 20 } },
        { "...", settings.getBrowseButton(), { 310, 315, 25, 20 } },
        { "OK", settings.getOkButton(), { 150, 365, 100, 20 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.component.getBounds(), c.bounds);
        EXPECT_EQ (c.component.getParentComponent(), &settings);
        EXPECT_TRUE (c.component.isVisible());
    }
    for (auto* caption : { &settings.getAddressCaption(), &settings.getPortCaption(), &settings.getLogFileCaption() })
    {
        SCOPED_TRACE (caption->getText());
        EXPECT_EQ (caption->getParentComponent(), &settings);
        EXPECT_EQ (caption->getRight(), caption->getAttachedComponent()->getX()) << "left of its field";
        EXPECT_EQ (caption->getY(), caption->getAttachedComponent()->getY());
    }

    // Sent synchronously, so the switch's change is handled before the snapshot without any
    // pumping.
    settings.getSwitch (Settings::customServer).setToggleState (true, juce::sendNotificationSync);
    const auto image = snapshotToPng (settings, "settings-dialog");
    // The point lies above the first row, which starts at y = 30, so only the background can make
    // it opaque.
    EXPECT_EQ (image.getPixelAt (200, 10).getAlpha(), 0xff) << "the background image covers the dialog";
}
