// The watch list against stand-in audio servers: the per-server lists in user.xml, the "Add"
// menu and its six-row limit, "Remove", the statuses with their colours, and the alert sound,
// which a counting look and feel hears.
#include <gtest/gtest.h>

#include "ClientAudioMsgs.h"
#include "editor/watch/WatchComp.h"
#include "helpers/PanelSnapshot.h"
#include "helpers/ScriptedRunners.h"
#include "helpers/ServerSession.h"
#include "helpers/SettingsFixture.h"
#include "session/Equip.h"

using namespace tessivar::test;

namespace
{
/** Counts the alert sounds instead of playing them. */
struct CountingLookAndFeel : juce::LookAndFeel_V4
{
    void playAlertSound() override { ++alerts; }
    // Never reset, so an expected count is the total since this object was made, across every row
    // or list that was handed it.
    int alerts = 0;
};

/** Units of every watched kind; chain 7 starts with the Pultec. */
constexpr const char* unitsText =
    "unit|UA_1176|UA_1176_1|UA 1176LN|compressor limiter|11|2|2|Universal Audio|none|0|2.0|\n"
    "unit|PU_EQP1A|PU_EQP1A_1|Pultec EQP-1A|equalizer|12|1|0|Pulse Techniques|none|0|0|\n"
    "unit|NEVE_1057|NEVE_1057_1|Neve 1057|multi_function equalizer|13|1|0|Neve|none|0|4.0|\n"
    "unit|EL_DIST|EL_DIST_1|Elysia Distressor|compressor saturation|14|2|1|Empirical Labs|none|0|1.5|reserved\n"
    "unit|LYNX_LOOP|LYNX_LOOP_1|Lynx Loop|utility|15|2|0|Lynx|none|0|0|\n"
    "unit|BRIC_M7|BRIC_M7_1|Bricasti M7|reverb|16|2|0|Bricasti|none|0|0|\n"
    "unit|SSL_GCOMP|SSL_GCOMP_1|SSL G Bus Compressor|compressor|18|2|1|Solid State Logic|none|0|1.0|elsewhere\n"
    "unit|ZZ_PROTO|ZZ_PROTO_1|Prototype unit|compressor|90|2|0|Stand-in Works|none|0|0|\n"
    "chain|7|Mix bus|equalizer compressor|12:13,11:11\n";

class WatchCompTest : public SettingsFixture
{
protected:
    // The base fixture is set up first and torn down last. A failed write ends SetUp with a fatal
    // failure, and GoogleTest then skips the test body, so no server starts on a missing units
    // file.
    void SetUp() override
    {
        SettingsFixture::SetUp();
        unitsFile = juce::File::createTempFile ("watch-units.txt");
        ASSERT_TRUE (unitsFile.replaceWithText (unitsText));
    }

    void TearDown() override
    {
        unitsFile.deleteFile();
        SettingsFixture::TearDown();
    }

    /** A connected Session beside a stand-in server of this name serving the units above. */
    std::unique_ptr<ServerSession> serve (const std::string& name)
    {
        auto s = std::make_unique<ServerSession> (
            std::vector<std::string> { "--units", unitsFile.getFullPathName().toStdString(), "--server-name", name });
        // EXPECT rather than ASSERT, because ASSERT can only be used in functions that return
        // void. A failed connection is therefore reported here while the test carries on.
        EXPECT_TRUE (s->connect());
        // The name matters beyond the connection: watch() passes it to WatchComp as the name under
        // which the list is stored.
        EXPECT_EQ (s->session.getServerName(), juce::String (name));
        return s;
    }

    // The list is handed plain pointers to the session and the look and feel. Callers declare both
    // before the list, so that reverse destruction order ends the list first.
    static std::unique_ptr<WatchComp> watch (ServerSession& s, CountingLookAndFeel& lf)
    {
        auto w = std::make_unique<WatchComp> (&s.session, s.session.getServerName(), &lf);
        // The bounds checked in the tests follow from this size: a 50 wide "Add" button starts at
        // x = 42 in a width of 135, and its lower edge at 257 is 8 above the bottom.
        w->setSize (135, 265);
        return w;
    }

    /** The "Server" elements of user.xml on disk, with their watched entries. */
    static juce::String storedLists()
    {
        // Reading the file instead of the session's tree shows that a change was really saved. A
        // missing file and a missing "serverData" element give different texts, so a failed
        // comparison tells which it was.
        const auto xml = readUserFile();
        if (xml == nullptr)
            return "<no file>";
        const auto* data = xml->getChildByName ("serverData");
        if (data == nullptr)
            return "<no serverData>";
        juce::StringArray servers;
        for (const auto* server : data->getChildIterator())
        {
            // One server comes out as "Server Alpha Room: watchEquipIds [Equip 12 Mix bus, Equip
            // 11]"; several are joined with "; " in file order.
            juce::String text = server->getTagName() + " " + server->getStringAttribute ("name") + ":";
            for (const auto* list : server->getChildIterator())
            {
                text << " " << list->getTagName() << " [";
                juce::StringArray entries;
                // The name is printed only when the attribute exists. That separates an entry
                // added through a chain ("Equip 12 Mix bus") from one added as a unit ("Equip
                // 12").
                for (const auto* e : list->getChildIterator())
                    entries.add (e->getTagName() + " " + e->getStringAttribute ("equipId")
                                 + (e->hasAttribute ("name") ? " " + e->getStringAttribute ("name") : juce::String()));
                text << entries.joinIntoString (", ") << "]";
            }
            servers.add (text);
        }
        return servers.joinIntoString ("; ");
    }

    // Names in the order of the rows on the panel, which can differ from the stored order after a
    // removal.
    static juce::StringArray rowNames (const WatchComp& w)
    {
        juce::StringArray names;
        for (int i = 0; i < w.getNumItems(); ++i)
            names.add (w.getItem (i)->getNameLabel().getText());
        return names;
    }

    /** Picks one item of the "Add" menu (0 dismisses it). */
    static void add (WatchComp& w, ScriptedMenuRunner& menus, int id)
    {
        // The answer has to be queued before the click, since the menu runner takes it when the
        // menu is asked for. triggerClick() only posts a message, so nothing happens until the
        // messages are pumped.
        menus.script (id);
        w.getAddButton().triggerClick();
        pumpMessages (60);
    }

    // Builds a single press at a point in the list's own coordinates. Tests pass it straight to
    // mouseDown(), which bypasses JUCE's search for the component under the mouse; that the rows
    // let real clicks through is checked in StatusesAndColours.
    static juce::MouseEvent press (WatchComp& w, juce::Point<int> at, juce::ModifierKeys mods)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(), mods,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
                                 juce::MouseInputSource::defaultTiltY, &w, &w, now, at.toFloat(), now, 1, false);
    }

    juce::File unitsFile;
};

// Takes bare numbers so that the tables below stay short. For example, statusOf (5, 1) makes a
// UA_1176 row read "Unavailable" and statusOf (5, 0) makes it read "Free".
ClientAudio::equip_status statusOf (int state, int inUse)
{
    ClientAudio::equip_status status;
    status.set_state (static_cast<ClientAudio::equip_status::equip_state_e> (state));
    status.set_in_use (static_cast<ClientAudio::equip_status::equip_use_e> (inUse));
    return status;
}
} // namespace

// Three sessions follow each other, each in its own scope so that list and server are gone before
// the next starts. The third can only know its row from what the first one stored.
TEST_F (WatchCompTest, EachServerNameKeepsItsOwnListInUserXml)
{
    CountingLookAndFeel lf;
    ScriptedMenuRunner menus;
    {
        auto s = serve ("Alpha Room");
        auto w = watch (*s, lf);
        // Checked before anything is added: the empty list is already on disk once the panel has
        // been built.
        EXPECT_EQ (storedLists(), "Server Alpha Room: watchEquipIds []") << "the first connection creates and saves";
        // Menu ids of units are 1000 plus the unit id, so 1011 picks unit 11.
        add (*w, menus, 1011);
        EXPECT_EQ (rowNames (*w), juce::StringArray ({ "UA 1176LN" }));
    }
    {
        auto s = serve ("Beta Room");
        auto w = watch (*s, lf);
        EXPECT_EQ (w->getNumItems(), 0) << "another name starts its own list";
        add (*w, menus, 1012);
        EXPECT_EQ (storedLists(), "Server Alpha Room: watchEquipIds [Equip 11]; Server Beta Room: watchEquipIds [Equip 12]");
    }
    {
        auto s = serve ("Alpha Room");
        auto w = watch (*s, lf);
        EXPECT_EQ (rowNames (*w), juce::StringArray ({ "UA 1176LN" })) << "an equal name shares the list";
        // Coming back under a known name adds no second "Server" element and leaves the other
        // server's list alone.
        EXPECT_EQ (storedLists(), "Server Alpha Room: watchEquipIds [Equip 11]; Server Beta Room: watchEquipIds [Equip 12]");
    }
}

// A dismissed menu is used first to read what is offered, then units and a chain are picked, and
// last come ids that must be ignored.
TEST_F (WatchCompTest, AddOffersUnitsByCategoryAndChainsByTheirOwnIds)
{
    CountingLookAndFeel lf;
    ScriptedMenuRunner menus;
    auto s = serve ("Alpha Room");
    auto w = watch (*s, lf);

    // Id 0 dismisses the menu, but the runner still records the request, so its contents can be
    // examined without changing the list.
    add (*w, menus, 0);
    ASSERT_EQ (menus.requests.size(), 1u);
    juce::StringArray menu;
    for (const auto& sub : menus.requests[0].items)
    {
        juce::StringArray entries;
        for (const auto& item : sub.subMenu)
        {
            entries.add (juce::String (item.id) + " " + item.text);
            EXPECT_TRUE (item.enabled && ! item.ticked) << item.text;
        }
        menu.add (sub.text + ": " + entries.joinIntoString (", "));
    }
    // A unit appears once under each of its categories that has a submenu: "compressor limiter"
    // puts unit 11 in two, while "compressor saturation" puts unit 14 in one. Chains use 20000
    // plus the chain id, so chain 7 becomes 20007.
    EXPECT_EQ (menu, juce::StringArray ({
                         "Compessors: 1011 UA 1176LN, 1014 Elysia Distressor, 1018 SSL G Bus Compressor, 1090 Prototype unit",
                         "Limiters: 1011 UA 1176LN",
                         "Equalizers: 1012 Pultec EQP-1A, 1013 Neve 1057",
                         "Multi Function: 1013 Neve 1057",
                         "Utilities: 1015 Lynx Loop",
                         "Chains: 20007 Mix bus",
                     }))
        << "no reverb, no saturation";
    EXPECT_EQ (w->getNumItems(), 0);
    EXPECT_EQ (storedLists(), "Server Alpha Room: watchEquipIds []") << "a dismissed menu changes nothing";

    // A chain is watched through the left unit of its first row, under the chain's name.
    add (*w, menus, 20007);
    add (*w, menus, 1011);
    // The same unit again on purpose: duplicates are accepted, and each gets its own row and its
    // own stored entry.
    add (*w, menus, 1011);
    EXPECT_EQ (rowNames (*w), juce::StringArray ({ "Mix bus", "UA 1176LN", "UA 1176LN" }));
    // The chain's first row is "12:13", so the watched unit is 12 even though the row is labelled
    // "Mix bus".
    EXPECT_EQ (w->getItem (0)->getUnit()->id, 12);
    EXPECT_EQ (storedLists(), "Server Alpha Room: watchEquipIds [Equip 12 Mix bus, Equip 11, Equip 11]");
    // Rows are 30 high at a pitch of 35, which leaves a gap of 5. By this formula a sixth row ends
    // at 24 + 175 + 30 = 229, just above the "Add" button at 237.
    for (int i = 0; i < w->getNumItems(); ++i)
        EXPECT_EQ (w->getItem (i)->getBounds(), juce::Rectangle<int> (4, 24 + 35 * i, 129, 30)) << i;
    EXPECT_EQ (w->getAddButton().getBounds(), juce::Rectangle<int> (42, 237, 50, 20));

    // 999 lies just under the range of unit ids, and 20003 would be chain 3, whereas the units
    // file defines only chain 7.
    add (*w, menus, 999);
    add (*w, menus, 20000 + 3);
    EXPECT_EQ (w->getNumItems(), 3) << "ids below 1000 and chains the server does not have add nothing";
}

// The limit applies to adding, not to showing. A list that already holds more than six usable
// entries gets a row for each, and "Add" stays without a menu.
TEST_F (WatchCompTest, SixRowsStopAddWhileMoreStoredRowsAllShow)
{
    CountingLookAndFeel lf;
    ScriptedMenuRunner menus;
    auto s = serve ("Alpha Room");
    {
        auto w = watch (*s, lf);
        for (int id : { 1011, 1012, 1013, 1014, 1015, 1018 })
            add (*w, menus, id);
        EXPECT_EQ (w->getNumItems(), 6);
        // Requests accumulate over the whole test, so the check compares with the count taken just
        // before the click.
        const auto asked = menus.requests.size();
        w->getAddButton().triggerClick();
        pumpMessages (30);
        EXPECT_EQ (menus.requests.size(), asked) << "at six rows \"Add\" shows no menu";
        snapshotToPng (*w, "watch-list-six-rows", juce::Colour (0xff222222));
    }

    // Eight entries edited into user.xml by hand, one of them an id the server does not offer
    // and one not a number: every offered one shows, the others stay stored.
    {
        // The tree is edited under the settings' own lock. The earlier panel has already gone out
        // of scope, so only the one built below sees the new entries.
        const juce::ScopedLock sl (s->session.userSettings.lock);
        auto list = s->session.userSettings.userTree.getChildWithName ("serverData").getChild (0).getChildWithName ("watchEquipIds");
        for (const char* id : { "11", "77", "junk" })
            list.appendChild (juce::ValueTree ("Equip", { { "equipId", id } }), nullptr);
    }
    auto w = watch (*s, lf);
    // Nine entries are stored by now: the six added and the three appended. Unit 77 is not in the
    // units file and "junk" is no number, so seven rows remain, with unit 11 shown twice.
    EXPECT_EQ (w->getNumItems(), 7);
    const auto asked = menus.requests.size();
    w->getAddButton().triggerClick();
    pumpMessages (30);
    EXPECT_EQ (menus.requests.size(), asked);
    EXPECT_EQ (storedLists(), "Server Alpha Room: watchEquipIds [Equip 11, Equip 12, Equip 13, Equip 14, Equip 15, "
                              "Equip 18, Equip 11, Equip 77, Equip junk]");
}

// Rows and stored entries are removed by different rules. With 11, 12, 11 in both, removing the
// third row drops the first stored 11: the rows are then 11, 12 while the file holds 12, 11.
TEST_F (WatchCompTest, RemoveTakesTheFirstStoredEntryAndTheClickedRow)
{
    CountingLookAndFeel lf;
    ScriptedMenuRunner menus;
    auto s = serve ("Alpha Room");
    auto w = watch (*s, lf);
    for (int id : { 1011, 1012, 1011 })
        add (*w, menus, id);
    // The row objects are remembered so that the checks below can tell rows that were kept from
    // rows rebuilt with the same content.
    auto* keptFirst = w->getItem (0);
    auto* keptSecond = w->getItem (1);
    const auto asked = menus.requests.size();

    const auto row2 = w->getItem (2)->getBounds().getCentre();
    // Presses that must not open a menu. Row 0 covers y = 24 to 53 and row 1 starts at 59, so y =
    // 56 falls in the gap between them.
    const struct
    {
        const char* name;
        juce::Point<int> at;
        juce::ModifierKeys mods;
    } ignored[] = {
        { "left click on a row", row2, juce::ModifierKeys::leftButtonModifier },
        { "left click with Shift", row2, juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier },
        { "right click between rows", { 60, 24 + 30 + 2 }, juce::ModifierKeys::rightButtonModifier },
        { "right click on the caption", { 60, 8 }, juce::ModifierKeys::rightButtonModifier },
    };
    for (const auto& c : ignored)
    {
        SCOPED_TRACE (c.name);
        w->mouseDown (press (*w, c.at, c.mods));
        pumpMessages (20);
        EXPECT_EQ (menus.requests.size(), asked);
    }

    // Id 0 closes the menu without a choice, which must leave all three rows in place.
    menus.script (0);
    w->mouseDown (press (*w, row2, juce::ModifierKeys::rightButtonModifier));
    pumpMessages (40);
    ASSERT_EQ (menus.requests.size(), asked + 1);
    ASSERT_EQ (menus.requests.back().items.size(), 1u);
    EXPECT_EQ (menus.requests.back().items[0].text, "Remove");
    EXPECT_EQ (w->getNumItems(), 3) << "dismissed";

    menus.script (WatchComp::removeItem);
    // Ctrl with the left button opens the menu just as the right button does, unlike Shift in the
    // table above.
    w->mouseDown (press (*w, row2, juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier));
    pumpMessages (40);
    ASSERT_EQ (w->getNumItems(), 2);
    EXPECT_EQ (w->getItem (0), keptFirst);
    EXPECT_EQ (w->getItem (1), keptSecond);
    EXPECT_EQ (storedLists(), "Server Alpha Room: watchEquipIds [Equip 12, Equip 11]");

    menus.script (WatchComp::removeItem);
    // Row 1 is unit 12, which is stored first by now. Its entry is found by unit id and not by row
    // position, so 11 is the one left in the file.
    w->mouseDown (press (*w, w->getItem (1)->getBounds().getCentre(), juce::ModifierKeys::rightButtonModifier));
    pumpMessages (40);
    EXPECT_EQ (rowNames (*w), juce::StringArray ({ "UA 1176LN" }));
    EXPECT_EQ (w->getItem (0), keptFirst);
    EXPECT_EQ (storedLists(), "Server Alpha Room: watchEquipIds [Equip 11]");
}

TEST_F (WatchCompTest, StatusesAndColours)
{
    // Each case builds a row without a server. The first case has the same numbers as the
    // "Unavailable" one, so its different text comes from the model alone. In-use value 3 with
    // state 5 gives an empty text in a fully transparent colour.
    const struct
    {
        const char* model;
        int state, inUse;
        const char* text;
        juce::uint32 colour;
    } cases[] = {
        { "ZZ_PROTO", 5, 1, "Update Plugin", 0xffe56728 }, { "UA_1176", 5, 2, "In Rack", 0xff90ee90 },
        { "UA_1176", 5, 1, "Unavailable", 0xffd3d3d3 },    { "UA_1176", 5, 3, "", 0x00000000 },
        { "UA_1176", 5, 0, "Free", 0xff90ee90 },           { "UA_1176", 4, 0, "Reserved", 0xff90ee90 },
        { "UA_1176", 6, 0, "Available", 0xffffffff },      { "UA_1176", 1, 0, "Available", 0xffffffff },
    };
    CountingLookAndFeel lf;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        auto unit = Equip::create (11, c.model, juce::String (c.model) + "_1", 0);
        unit->longName = "Long name";
        // The status is applied before the row is made, because the labels are read below without
        // any updateStatus() call.
        unit->applyStatus (statusOf (c.state, c.inUse));
        WatchItem row (unit, &lf, {});
        EXPECT_EQ (row.getNameLabel().getText(), "Long name");
        EXPECT_EQ (row.getStatusLabel().getText(), c.text);
        EXPECT_EQ (row.getStatusLabel().findColour (juce::Label::textColourId), juce::Colour (c.colour));
        EXPECT_EQ (row.getStatusLabel().findColour (juce::Label::backgroundColourId), juce::Colour (0xff111111));
        // Both start as true, so the check can pass only if the row really reports false for
        // itself and for its children.
        bool clicks = true, childClicks = true;
        row.getInterceptsMouseClicks (clicks, childClicks);
        EXPECT_FALSE (clicks || childClicks) << "clicks reach the list";
    }
    EXPECT_EQ (lf.alerts, 0);
}

// Only leaving "Unavailable" sounds, once, and only with the setting on; the first status,
// set when the row is made, never does.
TEST_F (WatchCompTest, TheAlertSoundsOnceWhenAWatchedUnitLeavesUnavailable)
{
    // In each case "first" is in place when the row is made, and "statuses" are then applied one
    // by one with an update after each. Note that "first" comes after the list in the
    // initialisers.
    const struct
    {
        const char* name;
        std::vector<std::pair<int, int>> statuses; // (state, in use) after the first
        std::pair<int, int> first;
        bool alert;
        int sounds;
    } cases[] = {
        { "unavailable to free", { { 5, 0 } }, { 5, 1 }, true, 1 },
        { "unavailable to reserved", { { 4, 0 } }, { 5, 1 }, true, 1 },
        { "unavailable to available", { { 6, 0 } }, { 5, 1 }, true, 1 },
        { "unavailable to in rack", { { 5, 2 } }, { 5, 1 }, true, 1 },
        { "unavailable to free, twice refreshed", { { 5, 0 }, { 5, 0 } }, { 5, 1 }, true, 1 },
        { "unavailable, free, unavailable, free", { { 5, 0 }, { 5, 1 }, { 5, 0 } }, { 5, 1 }, true, 2 },
        { "setting off", { { 5, 0 } }, { 5, 1 }, false, 0 },
        { "stays unavailable", { { 5, 1 }, { 5, 1 } }, { 5, 1 }, true, 0 },
        { "available at build", { { 5, 0 } }, { 5, 0 }, true, 0 },
        { "free to unavailable", { { 5, 1 } }, { 5, 0 }, true, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new counter for each case, so that sounds from one case cannot add to the next.
        CountingLookAndFeel lf;
        auto unit = Equip::create (11, "UA_1176", "UA_1176_1", 0);
        unit->applyStatus (statusOf (c.first.first, c.first.second));
        WatchItem row (unit, &lf, {});
        EXPECT_EQ (lf.alerts, 0) << "never at build";
        for (const auto& [state, inUse] : c.statuses)
        {
            // The row watches the same unit object, but it reacts only in updateStatus(). In the
            // case with two sounds, (5, 0) gives the first, (5, 1) gives none and the second (5,
            // 0) gives the other.
            unit->applyStatus (statusOf (state, inUse));
            row.updateStatus (c.alert);
        }
        EXPECT_EQ (lf.alerts, c.sounds);
    }
}

// The same through the stand-in and the panel's own refresh, which reads "watchAudioAlert" at
// every tick: two watched units, one unavailable and one available, make no sound by
// themselves; the unavailable one becoming free sounds once with the setting on.
TEST_F (WatchCompTest, TheListFollowsTheServersStatusAndTheSetting)
{
    CountingLookAndFeel lf;
    ScriptedMenuRunner menus;
    auto s = serve ("Alpha Room");
    ASSERT_TRUE (s->server.control ("status"));
    // The control command only makes the server send. The session's copy of the status changes
    // once the reply has been handled, so the test waits for it before building the list.
    ASSERT_TRUE (pumpUntil ([&] { return s->session.getEquipList().at (18)->getStatus().inUse == Equip::useElsewhere; }));
    s->session.userSettings.setSetting ("watchAudioAlert", "yes");
    {
        auto w = watch (*s, lf);
        // These calls fix the row order used below: unit 18 is row 0, unit 11 is row 1 and unit 90
        // is row 2.
        add (*w, menus, 1018);
        add (*w, menus, 1011);
        add (*w, menus, 1090);
        w->refresh();
        EXPECT_EQ (w->getItem (0)->getStatusLabel().getText(), "Unavailable");
        EXPECT_EQ (w->getItem (1)->getStatusLabel().getText(), "Free");
        EXPECT_EQ (w->getItem (2)->getStatusLabel().getText(), "Update Plugin");
        w->refresh();
        EXPECT_EQ (lf.alerts, 0);
    }

    // A new panel built from the stored list, so row 0 is unit 18 again. It starts out as
    // "Unavailable", and the next change is therefore one that sounds.
    auto w = watch (*s, lf);
    EXPECT_EQ (lf.alerts, 0) << "never at build";
    ASSERT_TRUE (s->server.control ("unit-state 18 free"));
    ASSERT_TRUE (pumpUntil ([&] { return s->session.getEquipList().at (18)->getStatus().inUse == Equip::useFree; }));
    w->refresh();
    // The second refresh sees "Free" again, which is no change from "Unavailable", so the count
    // stays at 1.
    w->refresh();
    EXPECT_EQ (lf.alerts, 1);
    EXPECT_EQ (w->getItem (0)->getStatusLabel().getText(), "Free");

    s->session.userSettings.setSetting ("watchAudioAlert", "no");
    ASSERT_TRUE (s->server.control ("unit-state 18 elsewhere"));
    ASSERT_TRUE (pumpUntil ([&] { return s->session.getEquipList().at (18)->getStatus().inUse == Equip::useElsewhere; }));
    // This refresh is needed for the row to take in "Unavailable". Without it the row would go
    // from "Free" to "In Rack", which is silent under either setting, and the check on the setting
    // would prove nothing.
    w->refresh();
    ASSERT_TRUE (s->server.control ("configure 18:18"));
    ASSERT_TRUE (s->server.control ("status"));
    ASSERT_TRUE (pumpUntil ([&] { return s->session.getEquipList().at (18)->getStatus().inUse == Equip::useInRack; }));
    w->refresh();
    EXPECT_EQ (w->getItem (0)->getStatusLabel().getText(), "In Rack");
    EXPECT_EQ (lf.alerts, 1) << "the setting is read afresh at every tick";
    snapshotToPng (*w, "watch-list-statuses", juce::Colour (0xff222222));
}
