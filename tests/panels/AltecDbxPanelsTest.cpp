// The ALT_1567A, ALT_RS124 and DBX_165A panels' own edge cases, on the units the stand-in serves
// from their fixture file: a float knob over 0..9 on ten frames, meters that show frame 0 until
// the first refresh, a fresh unit's knobs, a panel without meters, a two-state button's halves.
#include "helpers/ModelLookup.h"
#include "helpers/PanelTestKit.h"
#include "helpers/UnitsServer.h"

#include <gtest/gtest.h>

using namespace tessivar::test;

namespace
{
// Each test starts its own UnitsServer from this fixture, so values set in one test do not carry
// over to the next.
constexpr const char* fixture = "altec-dbx.txt";
} // namespace

TEST (AltecDbxPanelsTest, AttackReleaseShowsTheNearestWholeNumberAndSendsTheExactValue)
{
    UnitsServer s (fixture);
    ASSERT_TRUE (s.installed && s.connected);
    auto unit = s.unit ("ALT_RS124_1");
    auto probe = s.probe (unit);
    const auto& rows = panelTableOf ("ALT_RS124").controls;
    auto* attackRelease = s.f.param ("ALT_RS124_1", 1);

    probe.render();
    EXPECT_EQ (probe.readControl (2), codeOf (rows[2].image, 2)) << "Output at its default";

    struct Case { float value; int frame; };
    // The ten frames stand for the whole numbers 0 to 9, so a value shows the frame of its nearest
    // integer and a half goes up: 4.5 gives 5, 4.49 gives 4.
    for (const auto& c : { Case { 4.5f, 5 }, Case { 4.49f, 4 }, Case { 0.5f, 1 }, Case { 8.51f, 9 }, Case { 9.0f, 9 } })
    {
        SCOPED_TRACE (c.value);
        // The host call takes a normalised value, so the plain one is converted first; over 0..9,
        // 4.5 becomes 0.5.
        attackRelease->setValueNotifyingHost (attackRelease->convertTo0to1 (c.value));
        pumpMessages();
        probe.render ("alt-rs124-attack-release");
        EXPECT_EQ (probe.readControl (1), codeOf (rows[1].image, c.frame));
    }

    // The opposite direction: the slider moves and the server must get its value. 4.49 draws as
    // frame 4, so sending the displayed number would fail the check below, while 1e-6 still leaves
    // room for float rounding.
    probe.engine->getSlider (1)->setValue (4.49, juce::sendNotificationSync);
    UnitsServer::settle();
    const auto sent = probe.received (unit->id, 1);
    ASSERT_FALSE (sent.empty());
    EXPECT_NEAR (ProcessorServer::field (sent.back(), "value"), 4.49, 1e-6);
}

TEST (AltecDbxPanelsTest, MetersShowFrameZeroUntilTheFirstRefreshThenTheLevel)
{
    UnitsServer s (fixture);
    ASSERT_TRUE (s.installed && s.connected);
    for (const char* key : { "ALT_RS124_1", "ALT_RS124_2", "DBX_165A_1" })
    {
        SCOPED_TRACE (key);
        auto unit = s.unit (key);
        // Set before the probe exists, so frame 0 in the first render shows that building the
        // panel does not draw the waiting level, which would be frame 45.
        unit->setIndicator (0, 0.5);
        auto probe = s.probe (unit);
        const auto& meter = probe.engine->getTable().meters.at (0);
        probe.render();
        EXPECT_EQ (probe.readMeter (0), codeOf (meter.image, 0));
        EXPECT_TRUE (probe.panel->isTimerRunning (EquipComp::indicatorTimerId));

        struct Case { double value; int frame; };
        // Levels outside 0..1 stay on the end frames: 3.0 shows 89 just as 1.0 does, and -0.2
        // shows 0.
        for (const auto& c : { Case { 0.5, 45 }, Case { 1.0, 89 }, Case { 3.0, 89 }, Case { -0.2, 0 } })
        {
            SCOPED_TRACE (c.value);
            unit->setIndicator (0, c.value);
            // Calling the callback directly refreshes the meter now, without waiting for the
            // running timer.
            probe.panel->timerCallback (EquipComp::indicatorTimerId);
            probe.render();
            EXPECT_EQ (probe.readMeter (0), codeOf (meter.image, c.frame));
        }
    }
}

TEST (AltecDbxPanelsTest, FreshAlt1567AShowsItsDefaultsAndIgnoresIndicatorValues)
{
    UnitsServer s (fixture);
    ASSERT_TRUE (s.installed && s.connected);
    auto unit = s.unit ("ALT_1567A_1");
    // The unit does have an indicator value, so the unchanged picture below is not down to a
    // missing one.
    ASSERT_EQ (unit->getNumIndicators(), 1);
    auto probe = s.probe (unit);
    const auto& rows = panelTableOf ("ALT_1567A").controls;
    const auto first = probe.render ("alt-1567a-fresh");
    const int frames[] = { 18, 18, 45, 45, 18 }; // Mix 1, Mix 2, Bass, Treble, Master
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (probe.readControl (i), codeOf (rows[(size_t) i].image, frames[i])) << i;

    for (double v : { 0.5, 1.0, -1.0 })
    {
        unit->setIndicator (0, v);
        probe.panel->timerCallback (EquipComp::indicatorTimerId);
        const auto after = probe.render();
        bool same = true;
        for (int y = 0; y < first.getHeight() && same; ++y)
            for (int x = 0; x < first.getWidth() && same; ++x)
                same = first.getPixelAt (x, y) == after.getPixelAt (x, y);
        EXPECT_TRUE (same) << v;
    }
}

TEST (AltecDbxPanelsTest, AutoAttackReleaseShowsTheTopHalfOffAndTheBottomHalfOn)
{
    UnitsServer s (fixture);
    ASSERT_TRUE (s.installed && s.connected);
    auto probe = s.probe (s.unit ("DBX_165A_1"));
    const auto& button = panelTableOf ("DBX_165A").controls[3];
    auto* autoParam = s.f.param ("DBX_165A_1", 3);
    // The final 0 checks that the button also returns to its off half.
    for (int on : { 0, 1, 0 })
    {
        autoParam->setValueNotifyingHost ((float) on);
        pumpMessages();
        probe.render (on == 1 ? "dbx-165a-auto-on" : "dbx-165a-auto-off");
        // The loop value doubles as the frame number: 0 is the top half, 1 the bottom.
        EXPECT_EQ (probe.readControl (3), codeOf (button.image, on));
    }
}
