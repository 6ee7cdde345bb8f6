// Meters and lamps: the rows a level meter lights, the frame an indicator shows for values and
// for a followed parameter (also changed from another thread), the LEDs a bit array lights, and
// the filled lamps; read back from off-screen snapshots, with the safe conversions behind them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

#include "Artwork.h"
#include "helpers/ArtworkProbe.h"
#include "helpers/PanelTestKit.h"
#include "panels/controls/SliderContinuous.h"
#include "panels/frames/MeterMath.h"
#include "panels/meters/FillBitMapIndicator.h"
#include "panels/meters/FillLEDIndicator.h"
#include "panels/meters/Indicator.h"
#include "panels/meters/LEDArray.h"
#include "panels/meters/MeterComp.h"

using namespace tessivar::test;

namespace
{
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

class MetersAndLampsTest : public ::testing::Test
{
protected:
    // Runs before each test of the fixture; a failed ASSERT in SetUp skips the test's body, so no
    // test goes on to read pictures that weren't installed.
    void SetUp() override { ASSERT_TRUE (installTestArtwork()); }
};

/** Rows of a snapshot column that hold something opaque. */
std::vector<int> opaqueRows (const juce::Image& image, int x)
{
    std::vector<int> rows;
    for (int y = 0; y < image.getHeight(); ++y)
        if (image.getPixelAt (x, y).getAlpha() > 0)
            rows.push_back (y);
    return rows;
}
} // namespace

TEST_F (MetersAndLampsTest, MeterLightsTheBarFromTheBottomByLevel)
{
    // The gain strip's bar: 5 x 186, 13 rows below the clip strip.
    MeterComp meter (Artwork::gain_meter_bar_png, Artwork::gain_meter_bar_pngSize, 13);
    meter.setSize (5, 186 + 3 + 13);
    // Three clip rows and a gap of 13 come first, so the bar covers rows 16 to 201 of the 202.
    const int barTop = 3 + 13, barHeight = 186;
    struct Case { const char* name; float level; int lit; };
    // The level scale is far from linear: 0.5 lights 173 of the 186 rows and leaves 13 dark, and
    // 0.01 still lights 14.
    const Case cases[] = {
        { "1.0 lights all", 1.0f, barHeight },
        { "0.5 leaves about the top 7.5 % dark", 0.5f, 173 },
        { "0.01 lights about the lowest 7.5 %", 0.01f, 14 },
        { "0 lights nothing", 0.0f, 0 },
        { "-1 lights nothing", -1.0f, 0 },
        { "not-a-number lights nothing", notANumber, 0 },
        { "infinity lights all", infinity, barHeight },
        { "a huge level lights all", 1e30f, barHeight },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        meter.setValue (c.level);
        EXPECT_EQ (meter.getLitHeight(), c.lit);
        const auto rows = opaqueRows (snapshot (meter), 2);
        ASSERT_EQ ((int) rows.size(), c.lit);
        // The number of rows alone would also fit a bar hanging from the top, so the lowest opaque
        // row is checked; with nothing lit there is no last row to ask for.
        if (c.lit > 0)
        {
            EXPECT_EQ (rows.back(), barTop + barHeight - 1); // lit from the bottom of the bar
        }
    }

    meter.setValue (0.5f);
    meter.clip = true;
    auto image = snapshot (meter);
    saveRender (image, "meter-half-clip");
    // The clip strip takes rows 1 to 3 in opaque red; rows 0 and 4 must stay empty, which fixes
    // both of its edges.
    for (int y : { 1, 2, 3 })
        EXPECT_EQ (image.getPixelAt (2, y), juce::Colour (0xffff0000)) << y;
    EXPECT_EQ (image.getPixelAt (2, 0).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (2, 4).getAlpha(), 0);

    // A meter 2 pixels high draws a 2-pixel clip strip from row 1.
    MeterComp tiny (Artwork::strip_meter_bar_jpg, Artwork::strip_meter_bar_jpgSize, 5);
    tiny.setSize (4, 2);
    tiny.clip = true;
    // The canvas is taller than the meter and paint() is called directly, so nothing cuts the
    // drawing at the meter's height of 2: row 2 lies outside the component, and an image of the
    // component's own size couldn't hold it.
    juce::Image canvas (juce::Image::ARGB, 4, 6, true);
    {
        juce::Graphics g (canvas);
        tiny.paint (g);
    }
    EXPECT_EQ ((std::vector<int> { 1, 2 }), opaqueRows (canvas, 0));
}

/** Notes the areas a component asks to have repainted, and lets none of them through. */
struct RepaintRecorder : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    // A repaint of the whole component arrives without an area, so it is noted as a square of
    // 1048576 pixels a side, which matches no expected area and so fails the step that caused it.
    bool invalidateAll() override { return invalidate ({ 0, 0, 1 << 20, 1 << 20 }); }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.push_back (area);
        return false;
    }
    void releaseResources() override {}

    std::vector<juce::Rectangle<int>> areas;
};

// Every change of level or clip repaints only the rows that change; a value that lights the
// same rows, or the same clip state, repaints nothing (the strips poll 30 times a second).
TEST_F (MetersAndLampsTest, MeterRepaintsOnlyTheRowsThatChange)
{
    MeterComp meter (Artwork::gain_meter_bar_png, Artwork::gain_meter_bar_pngSize, 13);
    meter.setSize (5, 186 + 3 + 13);
    // JUCE drops repaint requests of an invisible component, so without this the recorder would
    // stay empty.
    meter.setVisible (true);
    // The meter takes ownership of the recorder, hence the plain new. The pointer is good until
    // the cached image is replaced.
    auto* recorder = new RepaintRecorder();
    meter.setCachedComponentImage (recorder);
    const int barTop = 3 + 13;

    using Area = juce::Rectangle<int>;
    // The steps build on one another: each expects what changes from the state the step before it
    // left, so they can't be reordered or run singly.
    struct Step
    {
        const char* name;
        std::function<void()> change;
        std::vector<Area> repainted;
    };
    // Carries the level and clip the meter already shows when its step comes, so the poll must
    // repaint nothing there; the other meter just completes the pair and has no recorder.
    const AudioInd half { 0.5f, 0.5f, true, false };
    MeterComp other (Artwork::gain_meter_bar_png, Artwork::gain_meter_bar_pngSize, 13);
    // The areas follow from the lit heights: going from 186 lit rows to 173 changes the top 13,
    // rows 16 to 28, and going on to 0 changes the 173 from row 29 down. 2.0 clamps to the full
    // bar, so it repaints nothing after 1.0.
    const Step steps[] = {
        { "all lit", [&] { meter.setValue (1.0f); }, { Area (0, barTop, 5, 186) } },
        { "all lit again", [&] { meter.setValue (2.0f); }, {} },
        { "half: the top rows go dark", [&] { meter.setValue (0.5f); }, { Area (0, barTop, 5, 13) } },
        { "a level lighting the same rows", [&] { meter.setValue (0.5001f); }, {} },
        { "clip", [&] { meter.setClip (true); }, { Area (0, 1, 5, 3) } },
        { "the same levels and clip from a poll", [&] { MeterComp::showLevels (meter, other, half); }, {} },
        { "nothing lit", [&] { meter.setValue (0.0f); }, { Area (0, barTop + 13, 5, 173) } },
        { "not-a-number lights nothing as before", [&] { meter.setValue (notANumber); }, {} },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        // Clears the requests from the setup and from earlier steps, so the exact comparison below
        // sees this change alone, as one request rather than several.
        recorder->areas.clear();
        step.change();
        EXPECT_EQ (recorder->areas, step.repainted);
    }
    // Removing the recorder deletes it, so it mustn't be used after this line.
    meter.setCachedComponentImage (nullptr);
}

// A meter told that its parent's opaque plate covers it is opaque and paints the plate beneath
// itself, so that its repaints stay within it; the picture is the one a transparent meter gives.
// A visible sibling beneath the meter keeps it transparent.
TEST_F (MetersAndLampsTest, MeterOverAnOpaquePlatePaintsThePlateItself)
{
    struct Plate : juce::Component
    {
        juce::Image image { juce::Image::RGB, 20, 80, true };
        void paint (juce::Graphics& g) override { g.drawImageAt (image, 0, 0); }
    };
    struct Case
    {
        const char* name;
        bool sibling, siblingShown, opaque;
    };
    const Case cases[] = {
        { "covered", false, false, true },
        { "over a sibling", true, true, false },
        { "over a hidden sibling", true, false, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Plate plate;
        {
            juce::Graphics g (plate.image);
            // A gradient gives pixels different colours by position, so a meter that paints the
            // plate at the wrong offset doesn't match.
            g.setGradientFill (juce::ColourGradient (juce::Colours::darkblue, 0.0f, 0.0f, juce::Colours::orange, 20.0f, 80.0f, false));
            g.fillAll();
        }
        plate.setSize (20, 100);
        juce::Component sibling;
        if (c.sibling)
        {
            // Added before the meter, so it lies beneath it, and its rows 50 to 59 cross the
            // meter's 4 to 64.
            plate.addChildComponent (sibling);
            sibling.setBounds (0, 50, 20, 10);
            sibling.setVisible (c.siblingShown);
        }
        MeterComp meter (Artwork::strip_meter_bar_jpg, Artwork::strip_meter_bar_jpgSize, 5);
        plate.addAndMakeVisible (meter);
        meter.setBounds (6, 4, 4, 61);
        // A level below 1 leaves dark rows, where the plate has to show through; a full bar would
        // hide a missing plate.
        meter.setValue (0.3f);
        meter.setClip (true);
        const auto transparent = snapshot (plate);

        meter.setOverOpaqueParent (true);
        EXPECT_EQ (meter.isOpaque(), c.opaque);
        const auto shown = snapshot (plate);
        for (int y = 0; y < plate.getHeight(); ++y)
            for (int x = 0; x < plate.getWidth(); ++x)
                ASSERT_EQ (shown.getPixelAt (x, y), transparent.getPixelAt (x, y)) << x << ", " << y;

        // Repainted a few rows at a time, as a meter asks when its level moves, the same pixels.
        juce::Image bands (juce::Image::ARGB, plate.getWidth(), plate.getHeight(), true);
        for (int top = 0; top < plate.getHeight(); top += 7)
        {
            juce::Graphics g (bands);
            // Seven-row bands cut across the 61-row meter, so its painting has to be right for a
            // clip region that starts or ends inside it.
            g.reduceClipRegion (0, top, plate.getWidth(), 7);
            g.setColour (juce::Colours::magenta); // what a meter leaves unpainted shows
            g.fillRect (meter.getBounds());
            // JUCE leaves the area of an opaque child out of the parent's painting, so in the
            // opaque cases the plate doesn't cover the magenta; the meter itself has to.
            plate.paintEntireComponent (g, false);
        }
        for (int y = 0; y < plate.getHeight(); ++y)
            for (int x = 0; x < plate.getWidth(); ++x)
                ASSERT_EQ (bands.getPixelAt (x, y), transparent.getPixelAt (x, y)) << "in bands: " << x << ", " << y;

        if (c.opaque)
        {
            saveRender (shown, "meter-over-opaque-plate");
            // Painted alone, the meter shows the plate beneath its dark rows.
            juce::Image alone (juce::Image::ARGB, meter.getWidth(), meter.getHeight(), true);
            {
                // No parent is painted first here, so the plate's pixels can come from the meter
                // alone. Column 1 and row y of the meter lie at column 7 and row 4 + y of the
                // plate.
                juce::Graphics g (alone);
                meter.paint (g);
            }
            for (int y = 0; y < alone.getHeight(); ++y)
                ASSERT_EQ (alone.getPixelAt (1, y), transparent.getPixelAt (meter.getX() + 1, meter.getY() + y)) << y;
        }
    }
}

TEST_F (MetersAndLampsTest, MetersAndLampsAreNeverDimmedButKnobsAre)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "Mix_0", 1 }, "Mix 0",
                                                             juce::NormalisableRange<float> (0.0f, 100.0f), 50.0f));
    ParameterHost host (std::move (layout));
    juce::Component panel;
    panel.setSize (120, 80);
    SliderContinuous knob (Artwork::mix_knob_90f_png, Artwork::mix_knob_90f_pngSize, 90, juce::Slider::RotaryVerticalDrag);
    knob.makeAttachment (&host.tree, "Mix_0", false);
    MeterComp meter (Artwork::strip_meter_bar_jpg, Artwork::strip_meter_bar_jpgSize, 5);
    Indicator needle (0, "Test/needle_90f.png", 90, nullptr);
    panel.addAndMakeVisible (knob);
    panel.addAndMakeVisible (meter);
    panel.addAndMakeVisible (needle);
    knob.setBounds (0, 0, 50, 51);
    meter.setBounds (60, 0, 4, 61);
    needle.setBounds (70, 0, 30, 30);
    meter.setValue (1.0f);
    needle.setValue (1.0f);
    // Disabling the parent is enough, as JUCE reports a component as disabled when its parent is.
    panel.setEnabled (false);
    const auto image = snapshot (panel);
    saveRender (image, "disabled-panel-knob-meter-needle");
    EXPECT_NEAR (image.getPixelAt (1, 1).getAlpha(), 128, 2);   // the knob at half opacity
    EXPECT_EQ (image.getPixelAt (61, 40).getAlpha(), 255);       // the meter undimmed
    EXPECT_EQ (image.getPixelAt (71, 1).getAlpha(), 255);        // the needle undimmed
    EXPECT_EQ (readFrameCode (image, needle.getBounds()), (FrameCode { artworkTag (equipmentTag ("Test/needle_90f.png")), 89 }));
}

TEST_F (MetersAndLampsTest, IndicatorShowsTheFrameOfItsValue)
{
    Indicator needle (3, "Test/needle_90f.png", 90, nullptr);
    needle.setSize (30, 30);
    const auto tag = artworkTag (equipmentTag ("Test/needle_90f.png"));
    struct Case { const char* name; float value; int frame; };
    // Values from 0 to 1 spread over frames 0 to 89: 0.5 x 89 = 44.5, rounded to 45. Out-of-range
    // values stop at the end frames, and not-a-number gives 0.
    const Case cases[] = {
        { "0.5", 0.5f, 45 }, { "1.3", 1.3f, 89 }, { "-1", -1.0f, 0 }, { "not-a-number", notANumber, 0 },
        { "infinity", infinity, 89 }, { "-infinity", -infinity, 0 }, { "1e30", 1e30f, 89 }, { "0", 0.0f, 0 }, { "1", 1.0f, 89 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        needle.setValue (c.value);
        EXPECT_EQ (needle.getCurrentFrame(), c.frame);
        EXPECT_EQ (readFrameCode (snapshot (needle), needle.getLocalBounds()), (FrameCode { tag, c.frame }));
    }
}

TEST_F (MetersAndLampsTest, IndicatorFollowsItsParameterFromAnyThread)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { "level", 1 }, "level",
                                                             juce::NormalisableRange<float> (0.0f, 1.0f), 0.5f));
    ParameterHost host (std::move (layout));
    auto& parameter = host["level"];
    // Made after the host, so the lamp goes away before the parameter it follows.
    Indicator lamp (0, "Test/lamp_5f.png", 5, &parameter);
    lamp.setSize (20, 20);
    const auto tag = artworkTag (equipmentTag ("Test/lamp_5f.png"));
    EXPECT_EQ (lamp.getCurrentFrame(), 3); // shown at once: 0.5 of 5 frames rounds up

    struct Case { const char* name; float value; int frame; };
    // A followed parameter is scaled by the number of frames and not by one less: 0.5 x 5 = 2.5
    // gives 3, 0.3 x 5 = 1.5 gives 2, and 1.0 would give 5 but stops at the last frame, 4.
    const Case cases[] = { { "0.5", 0.5f, 3 }, { "1.0", 1.0f, 4 }, { "0.05", 0.05f, 0 }, { "0.7", 0.7f, 4 }, { "0.3", 0.3f, 2 } };
    for (const bool otherThread : { false, true })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + (otherThread ? " from another thread" : " on the message thread"));
            if (otherThread)
                std::thread ([&] { parameter.setValueNotifyingHost (c.value); }).join();
            else
                parameter.setValueNotifyingHost (c.value);
            // The frame is right as soon as the change returns, even on another thread; the
            // picture is read after messages have run, because repainting belongs to the message
            // thread.
            EXPECT_EQ (lamp.getCurrentFrame(), c.frame);
            pumpMessages (40); // one display refresh
            EXPECT_EQ (readFrameCode (snapshot (lamp), lamp.getLocalBounds()), (FrameCode { tag, c.frame }));
        }
}

TEST_F (MetersAndLampsTest, LedArrayLightsTheBitsOfTheMagnitude)
{
    // Two pictures alternate, so the tag check below notices an LED that shows its neighbour's.
    const juce::StringArray four { "Test/led_a.png", "Test/led_b.png", "Test/led_a.png", "Test/led_b.png" };
    struct Case { const char* name; bool reversed; int value; std::vector<bool> lit; };
    // Reversed puts bit 0 on the first LED; otherwise it is on the last, so LED i of four shows
    // bit 3 - i. 5 is binary 101, bits 0 and 2: LEDs 0 and 2 when reversed, LEDs 3 and 1 when not.
    // The most negative integer has bit 31 alone, beyond four LEDs.
    const Case cases[] = {
        { "5 reversed", true, 5, { true, false, true, false } },
        { "5 not reversed", false, 5, { false, true, false, true } },
        { "-5 as 5, reversed", true, -5, { true, false, true, false } },
        { "-5 as 5, not reversed", false, -5, { false, true, false, true } },
        { "the most negative integer", false, std::numeric_limits<int>::min(), { false, false, false, false } },
        { "the largest integer", true, std::numeric_limits<int>::max(), { true, true, true, true } },
        { "0", true, 0, { false, false, false, false } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LEDArray array (7, false, c.reversed, four);
        array.setSize (60, 8);
        array.setValue (c.value);
        const auto image = snapshot (array);
        for (int i = 0; i < 4; ++i)
        {
            SCOPED_TRACE (i);
            EXPECT_EQ (array.getLed (i).isOn(), c.lit[(size_t) i]);
            EXPECT_EQ (array.getLed (i).getBounds(), juce::Rectangle<int> (i * 15, 0, 10, 8));
            const auto code = readFrameCode (image, array.getLed (i).getBounds());
            ASSERT_TRUE (code.has_value());
            EXPECT_EQ (code->frame, c.lit[(size_t) i] ? 1 : 0);
            EXPECT_EQ (code->tag, artworkTag (equipmentTag (four[i])));
        }
    }

    // The top bit of the most negative integer: LED 31 of a reversed array of 33.
    juce::StringArray many;
    // More names than the array takes: the 70 are cut to 64 LEDs.
    for (int i = 0; i < 70; ++i)
        many.add ("Test/led_a.png");
    LEDArray column (0, true, true, many);
    EXPECT_EQ (column.getNumLeds(), 64);
    column.setSize (10, 64 * 8);
    EXPECT_EQ (column.getLed (63).getBounds(), juce::Rectangle<int> (0, 63 * 8, 10, 8));
    // Reversed, LED i shows bit i, so LED 31 alone lights; LEDs 32 to 63 have no bit in a 32-bit
    // magnitude and must stay dark.
    column.setValue (std::numeric_limits<int>::min());
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ (column.getLed (i).isOn(), i == 31) << i;
    saveRender (snapshot (column), "led-column-64");
}

TEST_F (MetersAndLampsTest, FilledLampsUseTheirLevelAndBits)
{
    // A filled lamp: level 0 invisible, 255 opaque whatever its colour's own alpha.
    const fillLedInfo info { true, 16, 8, juce::Colour (0x4000ff00) };
    // The colour's own alpha is 0x40, or 64, so a lamp that kept it couldn't reach the 255
    // expected at level 1.
    FillLEDIndicator lamp (2, info);
    lamp.setSize (16, 8);
    struct Level { const char* name; float value; int alpha; };
    const Level levels[] = { { "0", 0.0f, 0 }, { "1", 1.0f, 255 }, { "0.5", 0.5f, 127 }, { "-1", -1.0f, 0 },
                             { "2", 2.0f, 255 }, { "not-a-number", notANumber, 0 }, { "1e30", 1e30f, 255 } };
    for (const auto& l : levels)
    {
        SCOPED_TRACE (l.name);
        lamp.setLevel (MeterMath::brightness (l.value));
        const auto centre = snapshot (lamp).getPixelAt (8, 4);
        EXPECT_NEAR (centre.getAlpha(), l.alpha, 1);
        // A fully transparent pixel holds no colour to check. The tolerance on green allows for
        // rounding when the stored premultiplied colour is converted back.
        if (l.alpha > 0)
        {
            EXPECT_NEAR (centre.getGreen(), 255, 2);
        }
    }

    // Fifteen LEDs in a column, not reversed: mask 1 lights only the last, in the first colour.
    ledIndInfo column;
    column.numLeds = 15;
    column.ledWidth = 16;
    column.ledHeight = 4;
    column.x = 6;
    column.y = 1;
    // The spacing runs from the top of one LED to the top of the next, not between them: LED i
    // starts at 1 + 7 * i, which leaves 3 empty rows after its 4.
    column.spacing = 7.0f;
    column.offColour = juce::Colour (0x00000000);
    // Colours are listed by bit, not by position. As LED i shows bit 14 - i, bits 0 to 6 colour
    // the lower seven LEDs, from 14 up to 8.
    for (int bit = 0; bit < 15; ++bit)
        column.onColours.push_back (bit < 7 ? juce::Colour (0xff60a229) : juce::Colour (0xffdc2718));
    FillBitMapIndicator leds (4, column);
    leds.setSize (30, 110);
    struct Mask { const char* name; int bits; std::vector<int> lit; };
    // Bits 7 and 14 fall on LEDs 7 and 0; -1 sets every bit, and those above 14 have no LED.
    const Mask masks[] = { { "1", 1, { 14 } }, { "0", 0, {} }, { "bits 7 and 14", (1 << 7) | (1 << 14), { 7, 0 } },
                           { "all", -1, { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14 } } };
    for (const auto& m : masks)
    {
        SCOPED_TRACE (m.name);
        leds.setValue (m.bits);
        const auto image = snapshot (leds);
        for (int i = 0; i < 15; ++i)
        {
            const auto r = leds.getLedBounds()[(size_t) i];
            EXPECT_EQ (r, juce::Rectangle<int> (6, 1 + 7 * i, 16, 4));
            const auto pixel = image.getPixelAt (r.getCentreX(), r.getCentreY());
            const bool lit = std::find (m.lit.begin(), m.lit.end(), i) != m.lit.end();
            const auto bit = 14 - i;
            EXPECT_EQ (pixel, lit ? column.onColours[(size_t) bit] : juce::Colour (0x00000000)) << "LED " << i;
        }
        if (m.bits == 1)
            saveRender (image, "fill-bitmap-mask-1");
    }
}

TEST (MeterMathTest, ConversionsAreDefinedForEveryInput)
{
    struct Case { const char* name; int got; int expected; };
    // Proportions and ranges scale by frames - 1 and round: 0 lies halfway from -20 to 20, and 0.5
    // x 119 = 59.5 gives 60. Indices truncate, so 7.9 gives 7, and normalised values scale by the
    // full frame count, capped at the last frame. The row for 0 and 1 of 2 packs two results into
    // one number, 0 x 10 + 1 = 1. meterTopRow returns the first lit row, so 0 means a full bar and
    // 186 an empty one.
    const Case cases[] = {
        { "proportion 0.5 of 90", MeterMath::frameForProportion (0.5, 90), 45 },
        { "proportion 1.3 of 90", MeterMath::frameForProportion (1.3, 90), 89 },
        { "proportion -1 of 90", MeterMath::frameForProportion (-1.0, 90), 0 },
        { "proportion NaN of 90", MeterMath::frameForProportion (std::nan (""), 90), 0 },
        { "proportion 1e300 of 90", MeterMath::frameForProportion (1e300, 90), 89 },
        { "proportion 0.5 of 0 frames", MeterMath::frameForProportion (0.5, 0), 0 },
        { "range middle", MeterMath::frameForRange (0.0, -20.0, 20.0, 120), 60 },
        { "empty range", MeterMath::frameForRange (3.0, 3.0, 3.0, 90), 0 },
        { "reversed range", MeterMath::frameForRange (3.0, 5.0, 1.0, 90), 0 },
        { "infinite range", MeterMath::frameForRange (3.0, -HUGE_VAL, HUGE_VAL, 90), 0 },
        { "index 7.9 of 12", MeterMath::frameForIndex (7.9, 12), 7 },
        { "index 15 of 12", MeterMath::frameForIndex (15.0, 12), 11 },
        { "index -0.5 of 12", MeterMath::frameForIndex (-0.5, 12), 0 },
        { "index NaN of 12", MeterMath::frameForIndex (std::nan (""), 12), 0 },
        { "index 1e300 of 12", MeterMath::frameForIndex (1e300, 12), 11 },
        { "normalised 0.5 of 5", MeterMath::frameForNormalised (0.5f, 5), 3 },
        { "normalised 1 of 5", MeterMath::frameForNormalised (1.0f, 5), 4 },
        { "normalised NaN of 5", MeterMath::frameForNormalised (notANumber, 5), 0 },
        { "normalised infinity of 5", MeterMath::frameForNormalised (infinity, 5), 4 },
        { "normalised 0 and 1 of 2", MeterMath::frameForNormalised (0.0f, 2) * 10 + MeterMath::frameForNormalised (1.0f, 2), 1 },
        { "brightness 0.5", MeterMath::brightness (0.5f), 127 },
        { "brightness NaN", MeterMath::brightness (notANumber), 0 },
        { "brightness -infinity", MeterMath::brightness (-infinity), 0 },
        { "magnitude of -5", (int) MeterMath::magnitudeBits (-5), 5 },
        { "magnitude of the most negative integer is bit 31", MeterMath::isBitSet (MeterMath::magnitudeBits (std::numeric_limits<int>::min()), 31), 1 },
        { "bit 32 is never set", MeterMath::isBitSet (0xffffffffu, 32), 0 },
        { "bit -1 is never set", MeterMath::isBitSet (0xffffffffu, -1), 0 },
        { "meter row for 1.0", MeterMath::meterTopRow (1.0f, 186), 0 },
        { "meter row for NaN", MeterMath::meterTopRow (notANumber, 186), 186 },
        { "meter row for the smallest level", MeterMath::meterTopRow (std::numeric_limits<float>::denorm_min(), 186), 186 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (c.got, c.expected);
    }
}
