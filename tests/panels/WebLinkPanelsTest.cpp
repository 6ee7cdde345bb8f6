// The IA_LH95, MA_VAMU and LG_AR1 panels, which carry a button that opens a web page through the
// URL opener by link name, on the units the stand-in serves from their fixture file: what each
// click starts (a stand-in browser records it), the service configuration's makers' sites, the
// models' own pairs, MA_VAMU's meters and defaults, and LG_AR1 without parameters.
#include "helpers/BrowserStandIn.h"
#include "helpers/ModelLookup.h"
#include "helpers/PanelTestKit.h"
#include "helpers/ScopedLogCapture.h"
#include "helpers/UnitsServer.h"
#include "settings/ServiceConfig.h"
#include "settings/SettingsTexts.h"
#include "ui/UiTexts.h"

#include <gtest/gtest.h>

using namespace tessivar::test;

namespace
{
constexpr const char* fixture = "ia-ma-lg.txt";
// Names under .test are reserved and lead to no real site, so an address built from one reaches
// nobody.
constexpr const char* serviceHost = "svc.example.test";

// Replaces the whole file, so sites from an earlier call are gone. The folder is created first
// because the write needs it to exist, and the inner XML goes in without escaping.
bool writeService (const juce::String& inner)
{
    const auto file = ServiceConfig::getFile();
    return file.getParentDirectory().createDirectory()
           && file.replaceWithText ("<service host=\"" + juce::String (serviceHost) + "\">" + inner + "</service>\n");
}

std::vector<float> valuesOf (const ParameterRegistry::ParamList& params)
{
    std::vector<float> v;
    for (auto* p : params)
        v.push_back (p->getValue());
    return v;
}
} // namespace

TEST (WebLinkPanelsTest, EachLinkButtonStartsTheBrowserOnceWithItsAddressAndNothingElseDoes)
{
    // Set up before there are panels, so that no click can reach a real browser.
    BrowserStandIn browser;
    ASSERT_TRUE (writeService ("<equipmentSite model=\"IA_LH95\" host=\"ia.example.test\"/>"
                               "<equipmentSite model=\"LG_AR1\" host=\"\"/>"));
    UnitsServer s (fixture);
    ASSERT_TRUE (s.installed && s.connected);

    struct Case { const char* unit; const char* text; juce::String address; };
    // Three sources of an address: MA_VAMU's link is a path on the service's own host, IA_LH95's
    // is the site configured for the model, and LG_AR1's configured host is empty.
    const Case cases[] = {
        { "MA_VAMU_1", "?", "https://" + juce::String (serviceHost) + "/product/manley-variable-mu-1/" },
        { "IA_LH95_1", "Buy", "https://ia.example.test/" },
        { "LG_AR1_1", "Buy", {} },   // no site configured: nothing opens
    };
    int starts = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.unit);
        auto probe = s.probe (s.unit (c.unit));
        auto* link = probe.engine->getLinkButton();
        ASSERT_NE (link, nullptr);
        EXPECT_EQ (link->getButtonText(), c.text);
        EXPECT_TRUE (link->isEnabled());
        // JUCE paints the last child on top and offers it the mouse first, so no other part of the
        // panel can cover the link.
        EXPECT_EQ (probe.panel->getChildren().getLast(), link) << "above every other child";

        // Clicks on its knobs and switches start nothing, in any link mode; the link button moves
        // no control in any link mode.
        const auto& params = s.f.registry().getEquipParams (c.unit);
        for (int mode : { EquipComp::linkNone, EquipComp::linkAbsolute, EquipComp::linkRelative })
        {
            probe.panel->setLink (mode);
            pumpMessages();
            // getButton gives null for a row that has no button, and such rows are passed over.
            for (int i = 0; i < (int) probe.engine->getTable().controls.size(); ++i)
                if (auto* b = probe.engine->getButton (i))
                {
                    // triggerClick posts a message instead of clicking at once, so the click
                    // happens during the pump that follows.
                    b->triggerClick();
                    pumpMessages (5);
                }
            // Taken after the switches were clicked, since those clicks do change parameters. What
            // is compared is the effect of the link button alone.
            const auto before = valuesOf (params);
            link->triggerClick();
            pumpMessages();
            EXPECT_EQ (valuesOf (params), before) << mode;
        }
        if (c.address.isNotEmpty())
        {
            starts += 3;
            const auto args = browser.waitForStarts (starts);
            EXPECT_EQ (browser.countStarts(), starts);
            for (int k = 0; k < 3; ++k)
            {
                // Each start leaves two entries, the address and "--end", and k counts starts from
                // the newest. For k = 0 these are the last two entries, for k = 2 the sixth and
                // fifth from the end.
                EXPECT_EQ (args[args.size() - 2 * (k + 1)], c.address);
                EXPECT_EQ (args[args.size() - 2 * k - 1], "--end");
            }
        }
        else
        {
            // There is no event to wait for when nothing should happen, so a late start gets 300
            // ms to show up.
            juce::Thread::sleep (300);
            EXPECT_EQ (browser.countStarts(), starts);
            EXPECT_EQ (s.f.log.count (" " + juce::String (UiTexts::noAddress) + UiTexts::lgAr1BuyLink), 1) << "three clicks, one line";
        }
    }
}

TEST (WebLinkPanelsTest, MakersSitesAreHostNamesAlone)
{
    struct Case { const char* host; bool kept; };
    const Case cases[] = {
        { "www.example.com", true }, { "shop.example.com:8443", true }, { "", false },
        { "https://www.example.com", false }, { "user@www.example.com", false }, { "www.example.com/buy", false },
        { "www.example .com", false }, { " ", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.host);
        ASSERT_TRUE (writeService ("<equipmentSite model=\"LG_AR1\" host=\"" + juce::String (c.host) + "\"/>"));
        ScopedLogCapture log;
        const auto config = ServiceConfig::load();
        EXPECT_EQ (config.getEquipmentSite ("LG_AR1"), c.kept ? juce::String (c.host) : juce::String());
        // An empty host means that no site is given and is not logged. The host of a single blank
        // is not empty, so it is refused with a log line.
        EXPECT_EQ (log.contains (SettingsTexts::serviceBadEquipmentSite), ! c.kept && *c.host != 0);
        EXPECT_EQ (config.getEquipmentSite ("IA_LH95"), juce::String()) << "none by default";
    }
}

TEST (WebLinkPanelsTest, MaVamuSendsUnusedShowsItsMetersAndDefaults)
{
    UnitsServer s (fixture);
    ASSERT_TRUE (s.installed && s.connected);
    auto unit = s.unit ("MA_VAMU_1");
    // Set before the panel is made, so its first drawing has them. 0.5 gives frame 45, and 2.0 is
    // beyond the scale and stops at the last frame, 89.
    unit->setIndicator (0, 0.5);
    unit->setIndicator (1, 2.0);
    auto probe = s.probe (unit);
    const auto& table = probe.engine->getTable();
    probe.render ("ma-vamu-defaults");
    EXPECT_EQ (probe.readMeter (0), codeOf (table.meters[0].image, 45)) << "before any refresh";
    EXPECT_EQ (probe.readMeter (1), codeOf (table.meters[1].image, 89));

    // At the defaults: Bypass on, Recovery 2, Threshold, Output and Attack 45, Dual Input 62.
    struct Frame { int row, frame; };
    // The first number is a row of the panel's table and not a control id; the link test below
    // needs rowOf to get from one to the other.
    for (const auto& f : { Frame { 0, 1 }, Frame { 13, 1 }, Frame { 2, 2 }, Frame { 10, 2 }, Frame { 3, 45 }, Frame { 4, 45 },
                           Frame { 5, 45 }, Frame { 8, 45 }, Frame { 9, 45 }, Frame { 11, 45 }, Frame { 6, 62 }, Frame { 1, 0 },
                           Frame { 7, 0 }, Frame { 12, 0 } })
        EXPECT_EQ (probe.readControl (f.row), codeOf (table.controls[(size_t) f.row].image, f.frame)) << f.row;

    // The frame is the value times 89, rounded: 0.0056 gives 0.498 and so 0, 0.0057 gives 0.507
    // and so 1, and 0.25 gives 22.25 and so 22.
    for (const auto& c : { std::pair<double, int> { 0.0056, 0 }, { 0.0057, 1 }, { 0.25, 22 } })
    {
        unit->setIndicator (0, c.first);
        // Called directly, so the test does not depend on when the real timer fires.
        probe.panel->timerCallback (EquipComp::indicatorTimerId);
        probe.render();
        EXPECT_EQ (probe.readMeter (0), codeOf (table.meters[0].image, c.second)) << c.first;
    }

    UnitsServer::settle();
    // Counted once earlier traffic has settled, so the single additional record must come from the
    // automation below.
    const auto before = probe.received (unit->id, 8).size();
    ProcessorServer::automate (s.f.param ("MA_VAMU_1", 8), 1.0f);
    UnitsServer::settle();
    const auto sent = probe.received (unit->id, 8);
    ASSERT_EQ (sent.size(), before + 1);
    EXPECT_EQ (ProcessorServer::field (sent.back(), "value"), 1.0);
}

TEST (WebLinkPanelsTest, OwnPairsFollowTheLinkModes)
{
    UnitsServer s (fixture);
    ASSERT_TRUE (s.installed && s.connected);
    // Values are in the control's own units, not normalised. A switch counts as on above 0.5.
    struct Step { int control; double value; int partner; double expected; };
    struct Case { const char* unit; int mode; std::vector<std::pair<int, double>> before; std::vector<Step> steps; std::vector<int> never; };
    // In relative mode IA_LH95 starts with 3 and 5, a difference of 2: moving the left knob to 4
    // gives 6, and moving it to 10 would give 12, which is limited to 10. MA_VAMU's 0.3 and 0.5
    // differ by 0.2, so 0.4 gives 0.6. With linkNone the expected numbers are simply what the
    // partner already had.
    const Case cases[] = {
        // IA_LH95: Mid Gain Left 6 gives Right 6, Mid Freq Right 1 gives Left 1, High Pass Right copies.
        { "IA_LH95_1", EquipComp::linkAbsolute, {}, { { 1, 6, 7, 6 }, { 10, 1, 4, 1 }, { 9, 1, 3, 1 } }, {} },
        // Relative: a right knob keeps its difference, within its range.
        { "IA_LH95_1", EquipComp::linkRelative, { { 0, 3 }, { 6, 5 } }, { { 0, 4, 6, 6 }, { 0, 10, 6, 10 } }, {} },
        { "IA_LH95_1", EquipComp::linkNone, {}, { { 1, 2, 7, 4 }, { 9, 1, 3, 0 } }, {} },
        // MA_VAMU: Attack Left moves Right, Bypass Right copies to Left; Dual Input and Link never move.
        { "MA_VAMU_1", EquipComp::linkAbsolute, {}, { { 5, 0.8, 10, 0.8 }, { 14, 0, 0, 0 }, { 3, 0.9, 12, 0.9 } }, { 6, 7 } },
        { "MA_VAMU_1", EquipComp::linkRelative, { { 4, 0.3 }, { 9, 0.5 } }, { { 4, 0.4, 9, 0.6 }, { 9, 0.6, 4, 0.4 } }, { 6, 7 } },
        { "MA_VAMU_1", EquipComp::linkNone, {}, { { 5, 0.1, 10, 0.5 }, { 0, 0, 14, 1 } }, {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.unit) + " mode " + juce::String (c.mode));
        const auto& params = s.f.registry().getEquipParams (c.unit);
        // The cases share one server and its parameters, so each starts from the defaults and not
        // from where the last one ended.
        for (auto* p : params)
            p->setValueNotifyingHost (p->getDefaultValue());
        for (const auto& [id, v] : c.before)
            params[(size_t) id]->setValueNotifyingHost (params[(size_t) id]->convertTo0to1 ((float) v));
        auto probe = s.probe (s.unit (c.unit));
        auto& panel = *probe.engine;
        pumpMessages();
        // Linking starts after the panel has taken over the starting values, so setting those up
        // cannot itself move a partner.
        panel.setLink (c.mode);
        pumpMessages();
        auto rowOf = [&] (int id) {
            for (size_t i = 0; i < panel.getTable().controls.size(); ++i)
                if (panel.getTable().controls[i].controlId == id)
                    return (int) i;
            return -1;
        };
        const auto neverBefore = valuesOf (params);
        for (const auto& step : c.steps)
        {
            SCOPED_TRACE (step.control);
            const auto row = rowOf (step.control);
            // A row has either a slider or a button. The synchronous notification makes the panel
            // react as it does to a change by hand.
            if (auto* slider = panel.getSlider (row))
                slider->setValue (step.value, juce::sendNotificationSync);
            else
                panel.getButton (row)->setToggleState (step.value > 0.5, juce::sendNotificationSync);
            pumpMessages();
            EXPECT_NEAR (s.f.plainValue (c.unit, step.partner), step.expected, 1e-4);
        }
        // Compared exactly, because these controls must not have been touched at all.
        for (int id : c.never)
            EXPECT_EQ (params[(size_t) id]->getValue(), neverBefore[(size_t) id]) << "moved with another control: " << id;
    }
}

TEST (WebLinkPanelsTest, LgAr1DrawsItsKnobsDisabledAndItsMeterFromTheFirstRefresh)
{
    BrowserStandIn browser;
    ASSERT_TRUE (writeService ("<equipmentSite model=\"LG_AR1\" host=\"lg.example.test\"/>"));
    UnitsServer s (fixture);
    ASSERT_TRUE (s.installed && s.connected);
    auto unit = s.unit ("LG_AR1_1");
    unit->setIndicator (0, 0.5);
    auto probe = s.probe (unit);
    const auto& table = panelTableOf ("LG_AR1");
    probe.render ("lg-ar1");
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE (probe.engine->getControl (i).isEnabled()) << i;
    // The unit already reports 0.5, but this panel's meter stays at frame 0 until its timer runs,
    // unlike the MA_VAMU meters above.
    EXPECT_EQ (probe.readMeter (0), codeOf (table.meters[0].image, 0)) << "until the first refresh";
    // 1.7 and -1.0 lie outside the scale and stop at the last and the first frame.
    for (const auto& c : { std::pair<double, int> { 0.5, 45 }, { 1.7, 89 }, { -1.0, 0 } })
    {
        unit->setIndicator (0, c.first);
        probe.panel->timerCallback (EquipComp::indicatorTimerId);
        probe.render();
        EXPECT_EQ (probe.readMeter (0), codeOf (table.meters[0].image, c.second)) << c.first;
    }
    // The link has to work although the knobs on the same panel are disabled.
    probe.engine->getLinkButton()->triggerClick();
    pumpMessages();
    const auto args = browser.waitForStarts (1);
    // Compares the complete record, so a second start or an additional argument would fail too.
    EXPECT_EQ (args, (juce::StringArray { "https://lg.example.test/", "--end" }));
}
