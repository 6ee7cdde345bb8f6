// The panels whose meters read bit patterns, read back from their renders: SSL_FUSION's two LED
// columns lit from bit masks and its two lamps over always-lit LEDs; ELY_ALPHA's two LED ladders
// (highest set bit) and two level lamps, which change and repaint only when their frame does.
#include "helpers/PanelTestKit.h"
#include "helpers/RenderProbe.h"
#include "helpers/RepaintCounter.h"
#include "panels/meters/FillLEDIndicator.h"
#include "rack/TitleComp.h"

#include <gtest/gtest.h>

using namespace tessivar::test;

namespace
{
struct BitMeterModelsTest : ::testing::Test
{
    void SetUp() override { ASSERT_TRUE (installTestArtwork()); }

    /** A factory-built panel of a unit with these indicator values, placed on its plate. */
    std::unique_ptr<RenderProbe> build (const char* model, const char* key, const std::vector<double>& values)
    {
        auto unit = RenderProbe::makeUnit (200, model, key, values);
        return std::make_unique<RenderProbe> (f, unit, std::shared_ptr<EquipComp> (TitleComp::createEquipComp (f.context(), unit)));
    }

    ProcessorServer f;
};

//==============================================================================
// SSL_FUSION: the LED columns stand at x 824 and 849 from y 23; LED i from the top at y 1 + 7i
// (4 high), x 6 to 21 inside a 16-wide column.
const juce::Colour green (0xff60a229), red (0xffdc2718), lampColour (0xff34b95c);

/** The column's LEDs from the bottom up: 'g' green, 'r' red, '.' the plate showing through; '?'
    anything else, or an LED whose visible part is not exactly 10 px wide. */
std::string readColumn (const juce::Image& render, const juce::Image& plate, int columnX)
{
    std::string shown;
    for (int fromBottom = 0; fromBottom < 15; ++fromBottom)
    {
        const auto y = 23 + 1 + 7 * (14 - fromBottom) + 2;
        auto at = [&] (int x) { return render.getPixelAt (columnX + x, y); };
        auto plateAt = [&] (int x) { return plate.getPixelAt (columnX + x, y); };
        char c = '?';
        if (at (10) == green)
            c = 'g';
        else if (at (10) == red)
            c = 'r';
        else if (at (10) == plateAt (10))
            c = '.';
        if (c == 'g' || c == 'r')
        {
            // Lit over x 6 to 15 only: 10 px visible, the column's edge cuts the rest.
            for (int x = 6; x < 16; ++x)
                if (at (x) != at (10))
                    c = '?';
            if (at (5) != plateAt (5) || at (16) != plateAt (16))
                c = '?';
        }
        shown += c;
    }
    return shown;
}
} // namespace

TEST_F (BitMeterModelsTest, FusionColumnsShowTheirMasksAndLampsTheirBrightnessOverTheLeds)
{
    struct Case
    {
        const char* name;
        std::vector<double> values;
        const char* meter0;   // from the bottom LED up
        const char* meter1;
        int lamp2, lamp3;
    };
    const Case cases[] = {
        { "bits 0 and 2 with lamps full and half", { 5, 0, 1.0, 0.5 }, "g.g............", "...............", 255, 127 },
        { "every bit of two values", { 32767, 0 }, "gggggggrrrrrrrr", "...............", 0, 0 },
        { "2.9 truncated to 2", { 2.9, 0 }, ".g.............", "...............", 0, 0 },
        { "both columns follow", { 1, 16384 + 128 }, "g..............", ".......r......r", 0, 0 },
        { "bits above 14 have no LED", { 32768 + 65536, 1 }, "...............", "g..............", 0, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto probe = build ("SSL_FUSION", "SSL_FUSION_1", c.values);
        auto& panel = *probe->engine;
        const auto plate = panel.getBackground();
        const auto& lamp2 = dynamic_cast<FillLEDIndicator&> (panel.getMeter (2));
        const auto& lamp3 = dynamic_cast<FillLEDIndicator&> (panel.getMeter (3));

        // The columns are set when built; the lamps stay dark until the first refresh.
        const auto built = probe->render();
        EXPECT_EQ (readColumn (built, plate, 824), c.meter0);
        EXPECT_EQ (readColumn (built, plate, 849), c.meter1);
        EXPECT_EQ (lamp2.getLevel(), 0);
        EXPECT_EQ (lamp3.getLevel(), 0);

        panel.updateIndicators();
        const auto& shown = probe->render (juce::String ("fusion-") + juce::String (c.name).replaceCharacter (' ', '-'));
        EXPECT_EQ (readColumn (shown, plate, 824), c.meter0);
        EXPECT_EQ (readColumn (shown, plate, 849), c.meter1);
        EXPECT_EQ (lamp2.getLevel(), c.lamp2);
        EXPECT_EQ (lamp3.getLevel(), c.lamp3);

        // Each lamp over its LED: the LED at 0.4 under the lamp's colour at its brightness.
        for (auto [x, y, level] : { std::tuple { 138, 38, c.lamp2 }, std::tuple { 449, 37, c.lamp3 } })
        {
            const auto under = built.getPixelAt (x, y);
            const auto expected = under.interpolatedWith (lampColour, (float) level / 255.0f);
            const auto got = shown.getPixelAt (x, y);
            EXPECT_NEAR (got.getRed(), expected.getRed(), 2) << x;
            EXPECT_NEAR (got.getGreen(), expected.getGreen(), 2) << x;
            EXPECT_NEAR (got.getBlue(), expected.getBlue(), 2) << x;
        }
    }
}

TEST_F (BitMeterModelsTest, FusionWithoutValuesShowsOnlyItsTwoLedsAndNeverChanges)
{
    auto probe = build ("SSL_FUSION", "SSL_FUSION_1", {});
    auto& panel = *probe->engine;
    EXPECT_FALSE (panel.isTimerRunning (EquipComp::indicatorTimerId));
    const auto first = probe->render ("fusion-no-values");
    const auto plate = panel.getBackground();
    EXPECT_EQ (readColumn (first, plate, 824), "...............");
    EXPECT_EQ (readColumn (first, plate, 849), "...............");

    // The LEDs are on at 0.4 (their on half blended over the plate), the lamps over them dark.
    const auto led = FilmStrip::loadInstalled ("SSL_FUSION/ssl_green_led.png");
    const auto onHalf = led.getPixelAt (0, led.getHeight() / 2);
    for (auto [m, x, y] : { std::tuple { 4, 442, 34 }, std::tuple { 5, 131, 35 } })
    {
        EXPECT_EQ (panel.getMeterState (m), 1);
        EXPECT_FLOAT_EQ (panel.getMeter (m).getAlpha(), 0.4f);
        const auto expected = plate.getPixelAt (x, y).interpolatedWith (onHalf, 0.4f);
        const auto got = first.getPixelAt (x, y);
        EXPECT_NEAR (got.getRed(), expected.getRed(), 2);
        EXPECT_NEAR (got.getGreen(), expected.getGreen(), 2);
        EXPECT_NEAR (got.getBlue(), expected.getBlue(), 2);
    }

    pumpMessages (100);
    const auto later = probe->render();
    bool same = true;
    for (int y = 0; y < first.getHeight() && same; ++y)
        for (int x = 0; x < first.getWidth() && same; ++x)
            same = first.getPixelAt (x, y) == later.getPixelAt (x, y);
    EXPECT_TRUE (same);
}

//==============================================================================
TEST_F (BitMeterModelsTest, AlphaLaddersShowTheHighestSetBitAndLampsALevel)
{
    const char* left = "ELY_ALPHA/alpha_meter_left_17f.png";
    const char* right = "ELY_ALPHA/alpha_meter_right_17f.png";
    const char* lamp = "ELY_ALPHA/alpha_led.png";
    struct Case { std::vector<double> values; std::vector<int> frames; };
    const Case cases[] = {
        { { 0, 1, 0.49, 0.5 }, { 0, 1, 0, 1 } },
        { { 5, 32768, 7.0, -0.3 }, { 3, 16, 1, 0 } },
        { { 65535, 65536, 0, 1 }, { 16, 0, 0, 1 } },
        { { 6.9, 5, 0.5, 0.49 }, { 3, 3, 1, 0 } },
        { { 32768, 1 }, { 16, 1, 0, 0 } },   // two values: both ladders follow, both lamps dark
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::PrintToString (c.values));
        auto probe = build ("ELY_ALPHA", "ELY_ALPHA_1", c.values);
        auto& panel = *probe->engine;

        // No first frames when built: dark until the first refresh.
        probe->render();
        for (int m = 0; m < 4; ++m)
            EXPECT_EQ (probe->readMeter (m), codeOf (m == 0 ? left : m == 1 ? right : lamp, 0)) << m;

        panel.updateIndicators();
        probe->render (c.values[0] == 5 ? "alpha-meters" : "");
        for (int m = 0; m < 4; ++m)
            EXPECT_EQ (probe->readMeter (m), codeOf (m == 0 ? left : m == 1 ? right : lamp, c.frames[(size_t) m])) << m;
    }
}

TEST_F (BitMeterModelsTest, AlphaRepaintsAnIndicatorOnlyWhenItsFrameChanges)
{
    auto probe = build ("ELY_ALPHA", "ELY_ALPHA_1", { 5, 5, 1, 0 });
    auto& panel = *probe->engine;
    std::vector<RepaintCounter*> counters;
    for (int m = 0; m < 4; ++m)
        counters.push_back (&RepaintCounter::install (panel.getMeter (m)));
    std::vector<int> installed;
    for (auto* c : counters)
        installed.push_back (c->count);
    auto counts = [&] // repaints since the counters were installed
    {
        std::vector<int> n;
        for (size_t m = 0; m < counters.size(); ++m)
            n.push_back (counters[m]->count - installed[m]);
        return n;
    };

    panel.updateIndicators();
    EXPECT_EQ (counts(), (std::vector<int> { 1, 1, 1, 0 }));
    panel.updateIndicators();
    EXPECT_EQ (counts(), (std::vector<int> { 1, 1, 1, 0 }));   // unchanged values
    probe->setIndicators ({ 4, 6.5, 0.9, 0.2 });                // same frames: 3, 3, lit, dark
    panel.updateIndicators();
    EXPECT_EQ (counts(), (std::vector<int> { 1, 1, 1, 0 }));
    probe->setIndicators ({ 4, 8, 0.9, 0.6 });
    panel.updateIndicators();
    EXPECT_EQ (counts(), (std::vector<int> { 1, 2, 1, 1 }));
}

TEST_F (BitMeterModelsTest, AlphaDrawsOnlyActiveBlueAndItsLinkModesCoupleNothing)
{
    auto probe = build ("ELY_ALPHA", "ELY_ALPHA_1", {});
    auto& panel = *probe->engine;
    const auto& params = panel.getUnitParams();
    probe->render();
    const auto blue = codeOf ("ELY_ALPHA/alpha_button_blue_2f.png", 0).tag;
    int thresholdLeft = -1;
    for (int i = 0; i < (int) panel.getTable().controls.size(); ++i)
    {
        const auto name = params[(size_t) panel.getTable().controls[(size_t) i].controlId]->getName (64);
        SCOPED_TRACE (name);
        EXPECT_EQ (probe->readControl (i)->tag == blue, name == "ELY_ALPHA_1: Active");
        if (name == "ELY_ALPHA_1: Threshold Left")
            thresholdLeft = i;
    }
    ASSERT_GE (thresholdLeft, 0);
    EXPECT_TRUE (panel.getLinkableSliders().empty());
    EXPECT_TRUE (panel.getLinkableButtons().empty());

    for (int mode : { EquipComp::linkAbsolute, EquipComp::linkRelative })
    {
        SCOPED_TRACE (mode);
        panel.setLink (mode);
        std::vector<float> before;
        for (auto* p : params)
            before.push_back (p->getValue());
        auto* knob = panel.getSlider (thresholdLeft);
        knob->setValue (knob->getValue() > 0.5 ? 0.1 : 0.9, juce::sendNotificationSync);
        pumpMessages();
        for (size_t k = 0; k < params.size(); ++k)
        {
            if (params[k]->getName (64).endsWith ("Right"))
            {
                EXPECT_EQ (params[k]->getValue(), before[k]) << params[k]->getName (64);
            }
        }
    }
}
