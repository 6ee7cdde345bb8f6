// The panels whose selectors are stepped by push buttons, read back from their renders and the
// stand-in's record: EL_DIST's three selectors (clicks only through their push buttons, from
// any value at or past the last frame back to 0), its LED ladder and status lamps shown from
// construction, its Link and British Mode lamps following their switches at once, and a pair's
// title bar linking the selectors and switches of two units; BB_HG2's
// hidden Meter Select stepped by its push button and its two LED bars lit from bit masks.
#include "helpers/PanelTestKit.h"
#include "helpers/RenderProbe.h"
#include "helpers/RepaintCounter.h"
#include "helpers/UnitsServer.h"
#include "rack/DualTitleComp.h"
#include "rack/TitleComp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

using namespace tessivar::test;

namespace
{
constexpr int elDistId = 61, hg2Id = 64;   // EL_DIST_1 and BB_HG2_1 in the fixture file

struct SteppedSelectorModelsTest : ::testing::Test
{
    void SetUp() override { ASSERT_TRUE (s.installed && s.connected); }

    /** A factory-built panel of a unit with these indicator values, in the rack and placed on its
        plate. */
    std::unique_ptr<RenderProbe> build (int id, const char* model, const char* key, const std::vector<double>& values)
    {
        f.putInRack ({ { id, id } });
        auto unit = RenderProbe::makeUnit (id, model, key, values);
        return std::make_unique<RenderProbe> (f, unit, std::shared_ptr<EquipComp> (TitleComp::createEquipComp (f.context(), unit)));
    }

    static void settle (int ms = 300) { std::this_thread::sleep_for (std::chrono::milliseconds (ms)); }

    UnitsServer s { "push-steppers.txt" };
    ProcessorServer& f = s.f;
};

// EL_DIST members: controls 0 to 8, then the meter, the yellow and red lamps, the Link and
// British Mode lamps, then the Ratio, Detector and Audio push buttons.
constexpr int meter = 0, yellowLamp = 1, redLamp = 2, linkLamp = 3, britishLamp = 4;
constexpr int ratioButton = 0, audioButton = 2;
const char* const meterStrip = "EL_DIST/dist_meter_stack.png";
const char* const yellowStrip = "EL_DIST/dist_yellow_led_stack.png";
const char* const redStrip = "EL_DIST/dist_red_led_stack.png";
} // namespace

TEST_F (SteppedSelectorModelsTest, ElDistMeterAndStatusLampsShowTheirValuesFromConstruction)
{
    struct Case { std::vector<double> values; int meterFrame, yellow, red; };
    const Case cases[] = {
        { { 0, 1, 2 }, 0, 1, 0 },
        { { 1, 2, 3 }, 1, 0, 1 },
        { { 6, 3, 1 }, 3, 1, 1 },          // 6 has bits 1 and 2
        { { 40000, 0, 0 }, 16, 0, 0 },     // bit 15
        { { 65536, 1, 1 }, 0, 1, 1 },      // bit 16 is not counted
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::PrintToString (c.values));
        auto probe = build (elDistId, "EL_DIST", "EL_DIST_1", c.values);
        probe->render (c.values[0] == 6 ? "el-dist-built-with-values" : "");
        EXPECT_EQ (probe->readMeter (meter), codeOf (meterStrip, c.meterFrame));
        EXPECT_EQ (probe->readMeter (yellowLamp), codeOf (yellowStrip, c.yellow));
        EXPECT_EQ (probe->readMeter (redLamp), codeOf (redStrip, c.red));

        // A refresh follows new values, and changes nothing while they stay.
        probe->setIndicators ({ 0, 0, 0 });
        probe->engine->updateIndicators();
        probe->engine->updateIndicators();
        probe->render();
        for (auto [m, strip] : { std::pair { meter, meterStrip }, std::pair { yellowLamp, yellowStrip }, std::pair { redLamp, redStrip } })
            EXPECT_EQ (probe->readMeter (m), codeOf (strip, 0)) << m;
    }
}

TEST_F (SteppedSelectorModelsTest, ElDistLinkAndBritishModeLampsFollowTheirSwitchesAtOnce)
{
    f.param ("EL_DIST_1", 6)->setValueNotifyingHost (1.0f);   // British Mode on before the panel
    auto probe = build (elDistId, "EL_DIST", "EL_DIST_1", { 1000, 1, 0 });
    auto& panel = *probe->engine;
    EXPECT_EQ (panel.getMeterState (linkLamp), 0);
    EXPECT_EQ (panel.getMeterState (britishLamp), 1);

    struct Step { int control, lamp; bool on; };
    for (const auto& s : { Step { 4, linkLamp, true }, Step { 6, britishLamp, false }, Step { 4, linkLamp, false },
                           Step { 6, britishLamp, true } })
    {
        SCOPED_TRACE (juce::String (s.control) + (s.on ? " on" : " off"));
        panel.getButton (s.control)->setToggleState (s.on, juce::sendNotificationSync);
        probe->render (s.control == 4 && s.on ? "el-dist-link-on" : ""); // no refresh, no message loop
        EXPECT_EQ (probe->readMeter (s.lamp), codeOf (redStrip, s.on ? 1 : 0));
    }
}

TEST_F (SteppedSelectorModelsTest, ElDistPushButtonsStepTheirSelectorsAndEachClickIsSent)
{
    auto probe = build (elDistId, "EL_DIST", "EL_DIST_1", { 0, 0, 0 });
    auto& panel = *probe->engine;
    settle();   // what the new panel announced has been sent
    struct Case { int button, control, clicks; };
    for (const auto& c : { Case { ratioButton, 0, 8 }, Case { 1, 1, 8 }, Case { audioButton, 2, 6 } })
    {
        SCOPED_TRACE (panel.getStepper (c.button).getName());
        for (int k = 1; k <= c.clicks; ++k)
        {
            const auto before = probe->received (elDistId, c.control).size();
            panel.getStepper (c.button).triggerClick();
            pumpMessages();
            const auto expected = (float) (k % c.clicks);
            EXPECT_EQ (f.plainValue ("EL_DIST_1", c.control), expected) << k;
            settle (c.button == 1 ? 0 : 350);   // the Detector's clicks are only counted
            if (c.button == 1)
                continue;
            const auto sent = probe->received (elDistId, c.control);
            ASSERT_EQ (sent.size(), before + 1) << k;
            EXPECT_FLOAT_EQ ((float) ProcessorServer::field (sent.back(), "value"), expected);
        }
    }

    // A value one past the strip's last frame, from the host: the last frame shows, and one
    // click leads back to 0.
    for (auto [button, control, top, lastFrame] : { std::tuple { ratioButton, 0, 8.0f, 7 }, std::tuple { audioButton, 2, 6.0f, 5 } })
    {
        SCOPED_TRACE (control);
        auto* p = f.param ("EL_DIST_1", control);
        p->setValueNotifyingHost (p->convertTo0to1 (top));
        pumpMessages();
        probe->render (control == 0 ? "el-dist-ratio-past-last-frame" : "");
        EXPECT_EQ (probe->readControl (control), codeOf (panel.getTable().controls[(size_t) control].image, lastFrame));
        panel.getStepper (button).triggerClick();
        pumpMessages();
        EXPECT_EQ (f.plainValue ("EL_DIST_1", control), 0.0f);
    }
    settle();
    EXPECT_FLOAT_EQ ((float) ProcessorServer::field (probe->received (elDistId, 0).back(), "value"), 0.0f);
}

TEST_F (SteppedSelectorModelsTest, ElDistSelectorsTakeNoMousePressesOrDrags)
{
    auto probe = build (elDistId, "EL_DIST", "EL_DIST_1", { 0, 0, 0 });
    auto& panel = *probe->engine;
    settle();   // what the new panel announced has been sent
    const auto sentBefore = probe->received (elDistId).size();
    for (int control = 0; control < 3; ++control)
    {
        SCOPED_TRACE (control);
        auto& selector = panel.getControl (control);
        const auto centre = selector.getBounds().getCentre();
        auto* hit = panel.getComponentAt (centre);
        ASSERT_NE (hit, nullptr);
        EXPECT_NE (hit, &selector);
        EXPECT_EQ (hit, &panel) << "the plate takes the press";
        const auto before = f.plainValue ("EL_DIST_1", control);
        click (*hit);
        drag (*hit, -60.0f);
        drag (*hit, 60.0f);
        pumpMessages();
        EXPECT_EQ (f.plainValue ("EL_DIST_1", control), before);
    }
    settle();
    EXPECT_EQ (probe->received (elDistId).size(), sentBefore);
}

//==============================================================================
namespace
{
const juce::Colour hg2Lit (0xff3f97f0), hg2Unlit (0xc0555555);

bool near (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) <= 2 && std::abs (a.getGreen() - b.getGreen()) <= 2
           && std::abs (a.getBlue() - b.getBlue()) <= 2;
}

/** A bar's LEDs from the bottom up: 'b' lit, '.' unlit (grey over the plate), '?' anything else:
    an LED must fill x 2 to 12 of its bar (cut at the bar's 13 px) and 3 rows from y 1 + 4 (29 - k),
    with the plate showing left of it, right of the bar and in the row above it. */
std::string readBar (const juce::Image& render, const juce::Image& plate, int barX)
{
    std::string shown;
    for (int bit = 0; bit < 30; ++bit)
    {
        const auto top = 16 + 1 + 4 * (29 - bit);
        auto at = [&] (int x, int y) { return render.getPixelAt (barX + x, y); };
        auto plateAt = [&] (int x, int y) { return plate.getPixelAt (barX + x, y); };
        const bool lit = at (7, top + 1) == hg2Lit;
        char c = lit ? 'b' : '.';
        for (int y = top; y < top + 3; ++y)
            for (int x = 2; x < 13; ++x)
                if (lit ? at (x, y) != hg2Lit : ! near (at (x, y), plateAt (x, y).overlaidWith (hg2Unlit)))
                    c = '?';
        if (at (1, top + 1) != plateAt (1, top + 1) || at (7, top - 1) != plateAt (7, top - 1)
            || at (13, top + 1) != plateAt (13, top + 1))
            c = '?';
        shown += c;
    }
    return shown;
}

std::string bar (int litFromBottom, int litAtTop = 0)
{
    return std::string ((size_t) litFromBottom, 'b') + std::string ((size_t) (30 - litFromBottom - litAtTop), '.')
           + std::string ((size_t) litAtTop, 'b');
}
} // namespace

TEST_F (SteppedSelectorModelsTest, Hg2BarsLightTheBitsOfTheirMasksFromTheBottomUp)
{
    struct Case { const char* name; std::vector<double> values; std::string first, second; };
    const Case cases[] = {
        { "zero", { 0, 0 }, bar (0), bar (0) },
        { "one", { 1, 0 }, bar (1), bar (0) },
        { "7.9 truncated", { 7.9, 1 }, bar (3), bar (1) },
        { "minus one", { -1, 0 }, bar (30), bar (0) },
        { "thirty bits", { 1073741823.0, 0 }, bar (30), bar (0) },
        { "bit 29 alone", { 536870912.0, 0 }, bar (0, 1), bar (0) },
        { "bit 30 alone", { 1073741824.0, 5 }, bar (0), "b.b" + bar (0).substr (3) },
        { "ten and eight", { 1023, 255 }, bar (10), bar (8) },
        { "one value only, the second bar dark", { -1 }, bar (30), bar (0) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto probe = build (hg2Id, "BB_HG2", "BB_HG2_1", c.values);
        const auto plate = probe->panel->getBackground();
        const auto& built = probe->render (juce::String ("hg2-") + juce::String (c.name).replaceCharacter (' ', '-').removeCharacters (",."));
        EXPECT_EQ (readBar (built, plate, 432), c.first) << "set when built";
        EXPECT_EQ (readBar (built, plate, 453), c.second);

        // Every refresh repaints both bars, whether or not a mask changed.
        auto& first = RepaintCounter::install (probe->engine->getMeter (0));
        auto& second = RepaintCounter::install (probe->engine->getMeter (1));
        const auto before = std::pair { first.count, second.count };
        probe->engine->updateIndicators();
        probe->engine->updateIndicators();
        EXPECT_EQ (first.count, before.first + 2);
        EXPECT_EQ (second.count, before.second + 2);
    }
}

TEST_F (SteppedSelectorModelsTest, Hg2MeterSelectStepsThroughItsThreeValues)
{
    auto probe = build (hg2Id, "BB_HG2", "BB_HG2_1", { 0, 0 });
    auto& panel = *probe->engine;
    auto& button = panel.getStepper (0);
    EXPECT_EQ (button.getName(), "Meter Select");
    EXPECT_FALSE (panel.getControl (5).isShowing()) << "Meter Select has no knob on the plate";
    auto* meterSelect = f.param ("BB_HG2_1", 5);
    auto set = [&] (float v) { meterSelect->setValueNotifyingHost (meterSelect->convertTo0to1 (v)); pumpMessages(); };

    set (0);
    for (float expected : { 1.0f, 2.0f, 0.0f })
    {
        button.triggerClick();
        pumpMessages();
        EXPECT_EQ (f.plainValue ("BB_HG2_1", 5), expected);
    }
    set (2);
    button.triggerClick();
    pumpMessages();
    EXPECT_EQ (f.plainValue ("BB_HG2_1", 5), 0.0f);

    // Three clicks within the keeper's 100 ms reach the server as one change with the last value.
    settle();
    const auto before = probe->received (hg2Id, 5).size();
    for (int k = 0; k < 3; ++k)
        button.triggerClick();
    pumpMessages();
    EXPECT_EQ (f.plainValue ("BB_HG2_1", 5), 0.0f);
    settle();
    const auto sent = probe->received (hg2Id, 5);
    ASSERT_EQ (sent.size(), before + 1);
    EXPECT_FLOAT_EQ ((float) ProcessorServer::field (sent.back(), "value"), 0.0f);
}

TEST_F (SteppedSelectorModelsTest, ElDistPairLinksSelectorsAndSwitchesAcrossItsTitleBar)
{
    auto makePanel = [&] (int id, const char* key)
    {
        auto unit = RenderProbe::makeUnit (id, "EL_DIST", key, { 0, 0, 0 });
        return std::shared_ptr<EquipComp> (TitleComp::createEquipComp (f.context(), unit));
    };
    auto left = makePanel (310, "EL_DIST_1");
    auto right = makePanel (311, "EL_DIST_2");
    auto& l = dynamic_cast<ModelPanel&> (*left);
    auto& r = dynamic_cast<ModelPanel&> (*right);
    DualTitleComp bar (0, &f.session(), left, right);
    bar.setBounds (0, 0, 1230, 351);
    bar.setVisible (true);
    auto values = [&] (const char* key)
    {
        std::vector<float> v;
        for (int c = 0; c < 9; ++c)
            v.push_back (f.plainValue (key, c));
        return v;
    };

    // Unlinked, the second unit's panel moves only its own parameters.
    const auto firstBefore = values ("EL_DIST_1");
    r.getStepper (ratioButton).triggerClick();
    pumpMessages();
    r.getButton (4)->setToggleState (true, juce::sendNotificationSync);
    pumpMessages();
    EXPECT_EQ (f.plainValue ("EL_DIST_2", 0), 1.0f);
    EXPECT_EQ (f.plainValue ("EL_DIST_2", 4), 1.0f);
    EXPECT_EQ (values ("EL_DIST_1"), firstBefore);

    // Absolute: the right side takes the left's values, then follows each step and toggle.
    bar.linkSelector.setSelectedId (EquipComp::linkAbsolute, juce::sendNotificationSync);
    pumpMessages();
    EXPECT_EQ (f.plainValue ("EL_DIST_2", 0), 0.0f);
    EXPECT_EQ (f.plainValue ("EL_DIST_2", 4), 0.0f);
    for (float ratio : { 1.0f, 2.0f, 3.0f })
    {
        l.getStepper (ratioButton).triggerClick();
        pumpMessages();
        EXPECT_EQ (f.plainValue ("EL_DIST_1", 0), ratio);
        EXPECT_EQ (f.plainValue ("EL_DIST_2", 0), ratio);
    }
    for (bool on : { true, false, true })
    {
        SCOPED_TRACE (on);
        l.getButton (4)->setToggleState (on, juce::sendNotificationSync);
        pumpMessages();
        EXPECT_EQ (r.getButton (4)->getToggleState(), on);
        EXPECT_EQ (f.plainValue ("EL_DIST_2", 4), on ? 1.0f : 0.0f);
        EXPECT_EQ (l.getMeterState (linkLamp), on ? 1 : 0);
        EXPECT_EQ (r.getMeterState (linkLamp), on ? 1 : 0);
    }
}
