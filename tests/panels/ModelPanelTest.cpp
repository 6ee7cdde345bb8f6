// The model panel engine: a table with every kind of row builds, binds by position, draws the
// right frame at every element over parameter and indicator sweeps, places and stacks its
// children, links its own pairs and its lamp rules, and survives units whose parameter list is
// missing or shorter than the table.
#include "helpers/BrowserStandIn.h"
#include "helpers/EngineTestTable.h"
#include "helpers/PanelTestKit.h"
#include "helpers/RenderProbe.h"
#include "helpers/RepaintCounter.h"
#include "panels/controls/SliderCustom.h"
#include "panels/controls/SwitchCustom.h"
#include "panels/meters/LEDArray.h"
#include "settings/ServiceConfig.h"
#include "ui/UiTexts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace tessivar::test;

namespace
{
using T = EngineTestTable;
constexpr int ua1176 = 11;  // UA_1176_1 on the stand-in
constexpr int elDist = 14;  // EL_DIST_1 on the stand-in: 9 parameters, two fewer than the table binds

// Sleeps on the calling thread without running the message loop. It gives what was already sent
// time to reach the server, so changes that wait on the loop need pumpMessages() before it.
void settle (int ms = 350) { std::this_thread::sleep_for (std::chrono::milliseconds (ms)); }

// Each test gets its own fixture object and so its own server and parameters: a value left behind
// by one test can't reach the next. Members declared in a test body are destroyed before the
// fixture, so a probe may hold on to f for its whole life.
struct ModelPanelTest : ::testing::Test
{
    void SetUp() override
    {
        // The artwork is installed before anything builds a panel, and a failed assertion here
        // stops the test from running at all.
        ASSERT_TRUE (installTestArtwork());
        ASSERT_TRUE (f.connect());
    }

    /** The frame a control row shows for its parameter's value (v in the parameter's range). */
    static int expectedFrame (const ControlRow& row, double v)
    {
        // The three kinds map differently. A continuous knob spreads 0..1 over its frames, so 0.5
        // on 90 frames gives lround (44.5) = 45. A switch has two frames and turns at 0.5. For
        // other kinds the plain value is already the frame index.
        switch (row.kind)
        {
            case ControlRow::sliderContinuous: return (int) std::lround (v * (row.frames - 1)); // ranges 0..1
            case ControlRow::switchCustom:     return v >= 0.5 ? 1 : 0;
            default:                           return (int) v;
        }
    }

    ProcessorServer f;
};
} // namespace

TEST_F (ModelPanelTest, TestTableBindsByPositionAndDrawsTheRightFrameEverywhere)
{
    f.putInRack ({ { ua1176, ua1176 } });
    // The eight zeros are the unit's starting indicator values; meters read them by index, so the
    // vectors in the sweeps below keep the same length and order.
    RenderProbe probe (f, RenderProbe::makeUnit (ua1176, "UA_1176", "UA_1176_1", std::vector<double> (8, 0.0)),
                       T::background, T::get());
    auto& panel = *probe.engine;
    const auto& table = T::get();
    // A row's controlId is an index into this list, which is what binding by position means: no
    // parameter name from the table is compared.
    const auto& params = f.registry().getEquipParams ("UA_1176_1");

    // Bound by position, whatever the member order; the row without an id is unbound and disabled.
    for (int i = 0; i < T::numControls; ++i)
    {
        SCOPED_TRACE (i);
        const auto id = table.controls[(size_t) i].controlId;
        auto& control = panel.getControl (i);
        if (id == ControlRow::none)
        {
            // An unbound row has no place in params, so the loop must move on before it indexes
            // the list with the row's id.
            EXPECT_FALSE (control.isEnabled());
            continue;
        }
        EXPECT_TRUE (control.isEnabled());
        // getSlider() returns null for a member that is a switch, which picks the cast. Both casts
        // are to references, so a control of the wrong class throws instead of comparing an empty
        // ID.
        const auto boundId = panel.getSlider (i) != nullptr ? dynamic_cast<SliderCustom&> (control).getParamID()
                                                            : dynamic_cast<SwitchCustom&> (control).getParamID();
        EXPECT_EQ (boundId, params[(size_t) id]->paramID);
    }

    // Children in add order (the input knob last), the unadded knob not among them; radio groups
    // and the knob that takes no clicks; bounds from the images, or as given.
    std::vector<juce::Component*> expectedChildren;
    // Members are numbered in table order, while children follow the order of adding. The two
    // knobs are left out here because one is not a child at all and the other comes after the
    // rest.
    for (int m = 0; m < panel.getNumMembers(); ++m)
        if (m != T::outputKnob && m != T::inputKnob)
            expectedChildren.push_back (&panel.getMember (m));
    expectedChildren.push_back (&panel.getControl (T::inputKnob));
    // JUCE keeps children from back to front, so comparing the pointers in order checks the
    // stacking as well as which members were added.
    std::vector<juce::Component*> children (panel.getChildren().begin(), panel.getChildren().end());
    EXPECT_EQ (children, expectedChildren);
    EXPECT_EQ (panel.getButton (T::meter8)->getRadioGroupId(), 5);
    EXPECT_EQ (panel.getButton (T::meter4)->getRadioGroupId(), 5);
    // getComponentAt() goes by hit testing, so a control that lets clicks through is passed over
    // even where it is drawn. The next line shows that its partner is still found by the same kind
    // of lookup.
    EXPECT_NE (panel.getComponentAt (80, 155), &panel.getControl (T::meter4));
    EXPECT_EQ (panel.getComponentAt (30, 155), &panel.getControl (T::meter8));
    EXPECT_EQ (panel.getControl (T::attackKnob).getBounds(), juce::Rectangle<int> (10, 10, 40, 40));
    EXPECT_EQ (panel.getControl (T::ratio20).getBounds(), juce::Rectangle<int> (60, 10, 40, 30));
    EXPECT_EQ (panel.getControl (T::inputKnob).getBounds(), juce::Rectangle<int> (300, 10, 50, 50));
    EXPECT_EQ (panel.getMeter (T::fillLamp).getBounds(), juce::Rectangle<int> (160, 60, 16, 10));
    EXPECT_TRUE (panel.getMeter (T::highestBitLamp).isTransformed());

    // The parameter sweep: minimum, default, maximum of every bound parameter.
    for (const char* step : { "minimum", "default", "maximum" })
    {
        for (auto* p : params)
        {
            const auto& range = p->getNormalisableRange();
            // The range's ends are plain values but getDefaultValue() is normalised, so the
            // default is converted to a plain value first. All three can then go through the same
            // conversion back to 0..1 below.
            const auto v = juce::String (step) == "minimum" ? range.start
                         : juce::String (step) == "maximum" ? range.end
                                                            : p->convertFrom0to1 (p->getDefaultValue());
            p->setValueNotifyingHost (p->convertTo0to1 (v));
        }
        // Changes that the panel takes up on the message loop have to arrive before the render, or
        // the frames read back could belong to the previous step.
        pumpMessages();
        probe.render (juce::String ("engine-table-") + step);
        SCOPED_TRACE (step);
        EXPECT_EQ (probe.readBackground(), codeOf (T::background, 0));
        for (int i = 0; i < T::numControls; ++i)
        {
            SCOPED_TRACE (i);
            const auto& row = table.controls[(size_t) i];
            if (! row.added)
            {
                // Only the tags are compared, because the frame number says nothing here: the read
                // must find some image other than this row's own.
                EXPECT_NE (probe.readControl (i)->tag, codeOf (row.image, 0).tag); // the plate shows there
                continue;
            }
            // An unbound row has no parameter to ask, so 0 stands in for its value and the first
            // frame is expected at every step of the sweep.
            const auto v = row.controlId == ControlRow::none ? 0.0 : (double) f.plainValue ("UA_1176_1", row.controlId);
            EXPECT_EQ (probe.readControl (i), codeOf (row.image, expectedFrame (row, v)));
        }
        // The lamp that follows id 11 (0..1 on 5 frames): round (normalised x 5), at most 4.
        const auto meterOff = params[11]->getValue();
        // At a normalised 1 the rounding gives 5, which is held to 4, the last of five frames; at
        // 0 it gives frame 0.
        EXPECT_EQ (probe.readMeter (T::followsMeterOff), codeOf (T::lamp5, meterOff >= 0.5f ? 4 : 0));
    }

    // The indicator sweep.
    struct Sweep { const char* name; std::vector<double> values; std::vector<int> frames; std::uint8_t fill; int bitmap; };
    // Ladders go by the highest set bit counted from one: 5.9 is cut to 5 (binary 101) and gives
    // 3, 512 gives 10, while 524288 would give 20 and is held at 19. On the needle 1.7 stops at
    // 89. The last strip gives 4 for 8 but falls back to 0 for 16. The led follows bit 0, set in 3
    // and clear in 2. The fill turns 0.5 into 127, the fraction of 127.5 dropped.
    const Sweep sweeps[] = {
        //                                                                   level ladder16 ladder20 highest led
        { "zeros", { 0, 0, 0, 0, 0, 0, 0, 0 },                               { 0, 0, 0, 0, 0 }, 0, 0 },
        { "middle", { 0.5, 5.9, 512, 8, 3, 0.5, 5, 6 },                      { 45, 3, 10, 4, 1 }, 127, 5 },
        { "top", { 1.7, -1, 524288, 16, 2, 1, -1, 1 },                       { 89, 16, 19, 0, 0 }, 255, -1 },
    };
    for (const auto& sweep : sweeps)
    {
        SCOPED_TRACE (sweep.name);
        // Setting the values changes no meter by itself; updateIndicators() carries them into the
        // meter states, and only then is a render worth reading.
        probe.setIndicators (sweep.values);
        panel.updateIndicators();
        probe.render (juce::String ("engine-meters-") + sweep.name);
        const char* strips[] = { T::needle, T::ladder16, T::ladder20, T::highest };
        // The meter index is also the index into strips and sweep.frames, so the four meters from
        // levelNeedle on have to stay numbered 0 to 3 in this order.
        for (int m = T::levelNeedle; m <= T::highestBitLamp; ++m)
            EXPECT_EQ (probe.readMeter (m), codeOf (strips[m], sweep.frames[(size_t) m])) << m;
        EXPECT_EQ (probe.readMeter (T::bitZeroLed), codeOf (T::ledA, sweep.frames[4]));
        EXPECT_EQ (panel.getMeterState (T::fillLamp), sweep.fill);
        // Read at the middle of the 16 by 10 lamp, on a snapshot of the lamp alone so that the
        // plate beneath doesn't mix into the alpha. One step of rounding is allowed.
        EXPECT_NEAR (snapshot (panel.getMeter (T::fillLamp)).getPixelAt (8, 5).getAlpha(), sweep.fill, 1);
        EXPECT_EQ (panel.getMeterState (T::bitmapRow), sweep.bitmap);
        // The bit map row: bit i at LED i.
        for (int bit = 0; bit < 4; ++bit)
        {
            // With 5 (binary 101) LEDs 0 and 2 are lit. With -1 every shift leaves a set low bit,
            // so all four are.
            const auto lit = ((sweep.bitmap >> bit) & 1) != 0;
            // The LEDs stand 10 pixels apart from x = 260 and are sampled 4 pixels in, so bit 2 is
            // read at x = 284.
            const auto pixel = probe.image.getPixelAt (260 + bit * 10 + 4, 104);
            EXPECT_EQ (pixel, lit ? T::bitmapStyle().onColours[(size_t) bit] : T::bitmapStyle().offColour) << bit;
        }
    }

    // Each bound control moves only its own parameter.
    for (int i = 0; i < T::numControls; ++i)
    {
        const auto& row = table.controls[(size_t) i];
        if (row.controlId == ControlRow::none)
            continue;
        SCOPED_TRACE (i);
        std::vector<float> before;
        for (auto* p : params)
            before.push_back (p->getValue());
        // The slider jumps to its maximum, or to its minimum if it is already at the top, so the
        // value is sure to change. The synchronous notification makes the parameter follow before
        // setValue() returns, and the checks below can read it without pumping messages.
        if (auto* slider = panel.getSlider (i))
            slider->setValue (slider->getValue() == slider->getMaximum() ? slider->getMinimum() : slider->getMaximum(),
                              juce::sendNotificationSync);
        else
            panel.getButton (i)->setToggleState (! panel.getButton (i)->getToggleState(), juce::sendNotificationSync);
        for (size_t c = 0; c < params.size(); ++c)
        {
            // The loop goes over the whole list, so a control that also moved a neighbour's
            // parameter fails at that index. For the radio pair, ids 9 and 10, the partner's value
            // is left unchecked because switching one on may switch the other off.
            if ((int) c == row.controlId)
            {
                EXPECT_NE (params[c]->getValue(), before[c]) << c;
            }
            else if (! (i == T::meter8 || i == T::meter4) || (c != 9 && c != 10)) // a radio group moves its partner
            {
                EXPECT_EQ (params[c]->getValue(), before[c]) << c;
            }
        }
    }
    // The parameters changed at once, but the server hears of them later, so the wait comes before
    // any of its lines are read.
    settle();
    // What reached the server: each bound control's last value.
    for (int i = 0; i < T::numControls; ++i)
    {
        const auto id = table.controls[(size_t) i].controlId;
        if (id == ControlRow::none)
            continue;
        SCOPED_TRACE (id);
        const auto lines = probe.received (ua1176, id);
        // lines.back() below is undefined on an empty vector, so this has to stop the test and not
        // merely record a failure.
        ASSERT_FALSE (lines.empty());
        // Only the last line counts, since the parameter sweep above may have sent earlier values
        // for the same id. The radio partner's final value is compared too, through its own row.
        EXPECT_FLOAT_EQ ((float) ProcessorServer::field (lines.back(), "value"), f.plainValue ("UA_1176_1", id));
    }
}

TEST_F (ModelPanelTest, LedRowShowsTheBitsOfItsValue)
{
    RenderProbe probe (f, RenderProbe::makeUnit (ua1176, "UA_1176", "UA_1176_1", std::vector<double> (8, 0.0)),
                       T::background, T::get());
    // The cast gives access to the single LEDs, which getMeterState() doesn't show one by one.
    auto& row = dynamic_cast<LEDArray&> (probe.engine->getMeter (T::ledRow));
    struct Case { double value; std::vector<bool> on; };
    // LED i shows bit 3 - i. For 6.7 the fraction is dropped and 6 is binary 0110, which lights
    // the middle two.
    const Case cases[] = {
        { 0, { false, false, false, false } },
        { 1, { false, false, false, true } },     // the last LED shows bit 0
        { 6.7, { false, true, true, false } },
        { -1, { true, true, true, true } },       // two's complement: every bit
        { 1e30, { false, false, false, false } }, // outside the 64-bit range
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        // The row reads the eighth value, so the seven before it stay at 0 and play no part in the
        // result.
        probe.setIndicators ({ 0, 0, 0, 0, 0, 0, 0, c.value });
        probe.engine->updateIndicators();
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ (row.getLed (i).isOn(), c.on[(size_t) i]) << i;
    }
}

TEST_F (ModelPanelTest, AlwaysLitLedShowsItsOnHalfAtItsOpacityWhateverTheValues)
{
    RenderProbe probe (f, RenderProbe::makeUnit (ua1176, "UA_1176", "UA_1176_1", std::vector<double> (8, 0.0)),
                       T::background, T::get());
    auto& panel = *probe.engine;
    auto& led = panel.getMeter (T::alwaysLitLed);
    // Installed before the first refresh, so count covers the refreshes below; each pass compares
    // with the count it started from.
    auto& repaints = RepaintCounter::install (led);
    const auto halves = FilmStrip::loadInstalled (T::ledB);
    // The image holds two halves, off above on, so the row at half the height is the first one of
    // the on half.
    const auto onColour = halves.getPixelAt (0, halves.getHeight() / 2);
    const auto offColour = halves.getPixelAt (0, 0);
    // Taken from the background itself, since in the rendered panel this pixel is already covered
    // by the translucent LED.
    const auto plate = panel.getBackground().getPixelAt (220, 140);

    // The values 0, 1 and -1 would show as off, on and all bits set on a meter that followed them,
    // so a meter that wrongly reads an indicator would fail in at least one pass.
    for (const auto& values : { std::vector<double> (8, 0.0), std::vector<double> (8, 1.0), std::vector<double> (8, -1.0) })
    {
        const auto before = repaints.count;
        probe.setIndicators (values);
        panel.updateIndicators();
        EXPECT_EQ (repaints.count, before + 1);   // repainted on every refresh, as its row asks
        probe.render (values[0] == 1.0 ? "engine-always-lit" : "");
        EXPECT_EQ (panel.getMeterState (T::alwaysLitLed), 1);
        EXPECT_FLOAT_EQ (led.getAlpha(), 0.4f);
        const auto shown = probe.image.getPixelAt (220, 140);
        // At opacity 0.4 the pixel is six tenths plate and four tenths LED. The tolerance of 2 per
        // channel below covers rounding in the blend.
        const auto expected = plate.interpolatedWith (onColour, 0.4f);
        EXPECT_NEAR (shown.getRed(), expected.getRed(), 2);
        EXPECT_NEAR (shown.getGreen(), expected.getGreen(), 2);
        EXPECT_NEAR (shown.getBlue(), expected.getBlue(), 2);
        // The match above proves the blend; this one proves the half, as the off half at the same
        // opacity would give another colour.
        EXPECT_NE (shown, plate.interpolatedWith (offColour, 0.4f));
    }
}

TEST_F (ModelPanelTest, ShortListsLeaveControlsUnboundAndMetersWorking)
{
    f.putInRack ({ { elDist, elDist } });
    struct Case { const char* name; const char* key; int numBound; };
    // numBound is the length of the unit's list. The table's ids reach 11, so with nine parameters
    // ids 0 to 8 are bound and 9 to 11 are not.
    const Case cases[] = {
        { "no list (a key the server made up)", "EL_DIST_3", 0 },
        { "a list two entries short", "EL_DIST_1", 9 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RenderProbe probe (f, RenderProbe::makeUnit (elDist, "EL_DIST", c.key, { 0.5, 1, 0, 8, 1, 1, 3, 0 }),
                           T::background, T::get());
        auto& panel = *probe.engine;
        EXPECT_EQ ((int) panel.getUnitParams().size(), c.numBound);
        for (int i = 0; i < T::numControls; ++i)
        {
            const auto id = T::get().controls[(size_t) i].controlId;
            // Both conditions are needed: a row without an id is unbound whatever the length of
            // the list, and a row with one is bound only if the list reaches it.
            EXPECT_EQ (panel.getControl (i).isEnabled(), id != ControlRow::none && id < c.numBound) << i;
        }
        // The linkable buttons come from the table, so their number is the same with no parameters
        // bound as with nine.
        EXPECT_TRUE (panel.getLinkableButtons().size() == 2u);

        // Meters take the unit's indicator values, not its parameters, so they show their frames
        // even for the unit with no list: 0.5 gives 45, 1 gives 1 and 8 gives 4.
        panel.updateIndicators();
        probe.render (juce::String ("engine-short-list-") + juce::String (c.numBound));
        EXPECT_EQ (probe.readMeter (T::levelNeedle), codeOf (T::needle, 45));
        EXPECT_EQ (probe.readMeter (T::ladderSixteen), codeOf (T::ladder16, 1));
        EXPECT_EQ (probe.readMeter (T::highestBitLamp), codeOf (T::highest, 4));
        EXPECT_EQ (panel.getMeterState (T::fillLamp), 255);
        // This lamp follows parameter 11, which neither list reaches, so it stays at its first
        // state.
        EXPECT_EQ (panel.getMeterState (T::followsMeterOff), 0);

        // Unbound switches do nothing when clicked.
        panel.getButton (T::meter8)->triggerClick();
        pumpMessages();
        // The wait matters most when nothing is expected: without it a message still on its way
        // would go unnoticed and the checks below would pass.
        settle();
        EXPECT_TRUE (probe.received (elDist, 9).empty());
        EXPECT_TRUE (probe.received (elDist, 10).empty());
        if (c.numBound == 0)
        {
            EXPECT_TRUE (probe.received (elDist).empty());
        }
    }
}

TEST_F (ModelPanelTest, SliderLampKeepsFollowingThroughLinkModes)
{
    RenderProbe probe (f, RenderProbe::makeUnit (ua1176, "UA_1176", "UA_1176_1", {}), T::background, T::get());
    auto& panel = *probe.engine;
    auto* stepped = panel.getSlider (T::ratio12);
    // Linking is turned on and off twice, so a lamp connection lost on entering or on leaving a
    // mode shows up in a later round.
    for (int mode : { EquipComp::linkAbsolute, EquipComp::linkNone, EquipComp::linkAbsolute, EquipComp::linkNone })
    {
        SCOPED_TRACE (mode);
        panel.setLink (mode);
        // Going to 1 and back to 0 makes the lamp change both ways in each mode, and leaves it off
        // for the next one, so a lamp that stopped following can't pass by standing still.
        for (double v : { 1.0, 0.0 })
        {
            stepped->setValue (v, juce::sendNotificationSync);
            // Read straight after setValue() with no pump between: a lamp that follows a slider
            // changes within the synchronous notification, unlike one that follows a parameter.
            EXPECT_EQ (panel.getMeterState (T::lampSlider), (int) v);
        }
    }
}

TEST_F (ModelPanelTest, SubclassWithItsOwnButtonStillLinksItsOwnPairs)
{
    // A subclass that registers itself as listener on its own button receives its clicks in the
    // same override that the engine uses for the table's buttons.
    struct Model : ModelPanel
    {
        Model (const PanelContext& c, std::shared_ptr<Equip> e) : ModelPanel (c, std::move (e), T::background, T::get())
        {
            addAndMakeVisible (extra);
            extra.addListener (this);
        }
        // Runs while extra still exists, as members are destroyed only after the destructor's
        // body.
        ~Model() override { extra.removeListener (this); }
        void resized() override
        {
            // The base places the table's members; the subclass then adds its own bounds. Leaving
            // out the base call would leave those members unplaced.
            ModelPanel::resized();
            extra.setBounds (300, 150, 40, 20);
        }
        void buttonClicked (juce::Button* b) override
        {
            if (b == &extra)
                ++extraClicks;
            // Called for every button, the subclass's own included. Returning early, or leaving
            // this out, would cut the table's buttons off from the engine's handling; the engine
            // must therefore cope with a button it doesn't know.
            ModelPanel::buttonClicked (b);
        }
        juce::TextButton extra { "X" };
        int extraClicks = 0;
    };

    auto unit = RenderProbe::makeUnit (ua1176, "UA_1176", "UA_1176_1", {});
    // The probe takes a ready-made panel here instead of a background and a table, so the subclass
    // is reached through probe.panel and a cast.
    RenderProbe probe (f, unit, EquipComp::create<Model> (f.context(), unit));
    auto& panel = dynamic_cast<Model&> (*probe.panel);
    panel.setLink (EquipComp::linkAbsolute);
    auto* first = panel.getButton (T::ratio20);
    auto* second = panel.getButton (T::ratio8);
    // Both directions are tried, and the partner is read without pumping, so the link has to act
    // within the synchronous notification.
    for (bool state : { true, false, true })
    {
        first->setToggleState (state, juce::sendNotificationSync);
        EXPECT_EQ (second->getToggleState(), state);
        EXPECT_EQ (panel.getMeterState (T::lampSwitch), state ? 1 : 0);
    }
    panel.extra.triggerClick();
    pumpMessages();
    EXPECT_EQ (panel.extraClicks, 1);
    probe.render ("engine-subclass");
    // (305, 155) lies within the extra button, which resized() puts at (300, 150) with a size of
    // 40 by 20.
    EXPECT_NE (probe.image.getPixelAt (305, 155), juce::Colour (45, 47, 52)); // its own child over the plate
}

TEST_F (ModelPanelTest, StartingStatesAndSwitchAndSliderLampsShowFromConstruction)
{
    // A switch lamp and a slider lamp whose sources are on before the panel exists, and meters
    // with starting states: one set only by a refresh, one that no value moves.
    static const ModelTable table {
        { ControlRow::toggle (4, T::toggle, 10, 10), ControlRow::stepped (5, T::threeWay, 3, 60, 10) },
        {
            MeterRow::lamp (0, T::ledA, 110, 10, MeterRow::noEncoding),
            MeterRow::lamp (0, T::ledB, 130, 10, MeterRow::noEncoding),
            MeterRow::fill (0, T::fillStyle(), 150, 10).startingAt (200),
            MeterRow::strip (0, T::lamp5, 5, 180, 10, MeterRow::noEncoding).startingAt (3),
            MeterRow::strip (1, T::highest, 5, 210, 10, MeterRow::highestBit).startingAt (2),
        },
        {}, {}, {}, {},
        { { LampRule::switchState, 0, 0, 1 }, { LampRule::sliderValue, 1, 1, 1 } },
    };
    // Set before the panel is built, so no change reaches it afterwards: the lamps can only be
    // right if construction reads their sources.
    for (int id : { 4, 5 })
        f.param ("UA_1176_1", id)->setValueNotifyingHost (1.0f);
    RenderProbe probe (f, RenderProbe::makeUnit (ua1176, "UA_1176", "UA_1176_1", { 1, 8 }), T::background, table);
    auto& panel = *probe.engine;
    // No refresh has run yet, so the values 1 and 8 given to the unit must not show; the meters
    // stand at their startingAt() states.
    probe.render ("engine-starting-states");
    EXPECT_EQ (probe.readMeter (0), codeOf (T::ledA, 1));
    EXPECT_EQ (probe.readMeter (1), codeOf (T::ledB, 1));
    EXPECT_EQ (panel.getMeterState (2), 200);
    EXPECT_EQ (probe.readMeter (3), codeOf (T::lamp5, 3));
    EXPECT_EQ (probe.readMeter (4), codeOf (T::highest, 2));

    // A refresh replaces the states of the meters that values move, and only theirs.
    panel.updateIndicators();
    probe.render();
    // The value 1 fills the lamp to 255, and 8 moves the highest-bit strip to 4. The strip without
    // an encoding keeps its 3, although it names the same value as the fill.
    EXPECT_EQ (panel.getMeterState (2), 255);
    EXPECT_EQ (probe.readMeter (3), codeOf (T::lamp5, 3));
    EXPECT_EQ (probe.readMeter (4), codeOf (T::highest, 4));
}

TEST (PanelThreadsLampTest, ParameterLampChangesOnlyWhenTheMessageLoopRuns)
{
    ASSERT_TRUE (installTestArtwork());
    ProcessorServer f;
    auto* ratio4 = f.param ("UA_1176_1", 7);
    // Set before the probe is built, so the lamp starts unlit and the first round below begins
    // from a known state.
    ratio4->setValueNotifyingHost (0.0f);
    auto unit = RenderProbe::makeUnit (ua1176, "UA_1176", "UA_1176_1", {});
    RenderProbe probe (f, unit, T::background, T::get());
    auto& panel = *probe.engine;
    EXPECT_EQ (panel.getMeterState (T::lampParameter), 0);

    // The values alternate from the starting 0, so at the start of each round the lamp shows the
    // opposite of v. The check before the pump depends on that: with two equal values in a row it
    // would fail.
    for (float v : { 1.0f, 0.0f, 1.0f })
    {
        SCOPED_TRACE (v);
        // Stands for a host that automates from another thread. The last of the 200 writes has i =
        // 199, which is odd and so writes v; the lamp has to end on that one, whatever came
        // before.
        std::thread automation ([&] {
            for (int i = 0; i < 200; ++i)
                ratio4->setValueNotifyingHost (i % 2 == 0 ? 1.0f - v : v);
        });
        // Joined before the lamp is read, so all the writes are done and only the message loop is
        // left to run.
        automation.join();
        EXPECT_NE (panel.getMeterState (T::lampParameter), (int) v) << "not before the message loop runs";
        pumpMessages();
        EXPECT_EQ (panel.getMeterState (T::lampParameter), (int) v);
    }
}

TEST (PanelThreadsLampTest, RuleThatReadsTwoParametersShowsTheLatestOfBoth)
{
    ASSERT_TRUE (installTestArtwork());
    ProcessorServer f;
    // A lamp lit while a 0..22 selector (id 0) stands at 0, 2 or 3 and a switch (id 20) is on.
    static const ModelTable table = []
    {
        ModelTable m;
        m.meters = { MeterRow::lamp (0, T::ledA, 10, 10, MeterRow::noEncoding) };
        // The rule joins two conditions: control 0 has one of the values in the set, and control
        // 20 has the value 1. LampRule::any fills the place of a single value, since the set takes
        // over that test.
        m.lampRules = { { LampRule::parameterValue, 0, 0, LampRule::any, LampRule::anyOf ({ 0, 2, 3 }), 20, 1 } };
        return m;
    }();
    auto* selector = f.param ("NEVE_33609N_1", 0);
    auto* gate = f.param ("NEVE_33609N_1", 20);
    // The cases are written in plain values, while setValueNotifyingHost() takes 0..1, so each
    // goes through the parameter's own range.
    auto set = [] (juce::RangedAudioParameter* p, float v) { p->setValueNotifyingHost (p->convertTo0to1 (v)); };
    set (selector, 3.0f);
    set (gate, 1.0f);
    RenderProbe probe (f, RenderProbe::makeUnit (700, "NEVE_33609N", "NEVE_33609N_1", {}), T::background, table);
    // Checked before any pump: the selector at 3 and the switch on were set before the probe, so
    // the rule has to be worked out during construction.
    EXPECT_EQ (probe.engine->getMeterState (0), 1) << "from the parameters at construction";

    struct Case { float selector, gate; bool gateFirst; int lit; };
    // Each case starts from what the previous one left. After { 2, 0 } the lamp is off, { 0, 0 }
    // keeps it off because the switch is, and { 0, 1 } lights it although the selector hasn't
    // moved.
    const Case cases[] = {
        { 1, 1, true, 0 }, { 2, 1, false, 1 }, { 2, 0, true, 0 }, { 0, 0, false, 0 },
        { 0, 1, true, 1 }, { 5, 1, false, 0 }, { 22, 1, true, 0 }, { 3, 1, true, 1 },
        { 1, 0, false, 0 }, { 2, 1, false, 1 },   // both change within one turn of the loop
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.selector) + ", " + juce::String (c.gate));
        std::thread automation ([&] {
            // The order of the writes varies so that the result can't depend on which parameter
            // changed last. A rule that kept an old value of the other one would fail in one of
            // the two orders.
            if (c.gateFirst)
                set (gate, c.gate);
            set (selector, c.selector);
            if (! c.gateFirst)
                set (gate, c.gate);
        });
        automation.join();
        pumpMessages();
        EXPECT_EQ (probe.engine->getMeterState (0), c.lit);
    }

    // A rule whose second parameter lies beyond the unit's list never lights.
    static const ModelTable beyond = []
    {
        // A copy, so the first table stays as it is for the probe still using it. The lambda needs
        // no capture because table is static.
        ModelTable m = table;
        m.lampRules[0].alsoControl = 99;
        return m;
    }();
    RenderProbe other (f, RenderProbe::makeUnit (700, "NEVE_33609N", "NEVE_33609N_1", {}), T::background, beyond);
    // The last case left the switch on and 0 is in the set, so the first condition holds. What
    // keeps the lamp off is the second parameter that the list doesn't have.
    set (selector, 0.0f);
    pumpMessages();
    EXPECT_EQ (other.engine->getMeterState (0), 0);
}

TEST_F (ModelPanelTest, LinkButtonOpensItsLinkByNameAndMovesNothing)
{
    // Stands ready before the first click, so that each start is recorded and none opens a
    // browser.
    BrowserStandIn browser;
    const auto config = ServiceConfig::getFile();
    ASSERT_TRUE (config.getParentDirectory().createDirectory());
    // The host is written before any probe is built or button clicked, as the address expected at
    // the end is made from it.
    ASSERT_TRUE (config.replaceWithText ("<service host=\"link.example.test\"/>\n"));

    static const ModelTable table = []
    {
        ModelTable m = T::get();
        m.linkButton = LinkButtonRow::make ("Go", UiTexts::creditsLink, 330, 150, 40, 22)
                           .colour (0x0C0C0C00)
                           .textIn (0xA9A9A900)
                           .tip ("Two\nlines");
        return m;
    }();
    struct Case { const char* key; bool bound; };
    int starts = 0;
    // The second key has no parameter list, so its controls are unbound. The button must work all
    // the same, since it depends on no parameter.
    for (const auto& c : { Case { "UA_1176_1", true }, Case { "UA_1176_7", false } })
    {
        SCOPED_TRACE (c.key);
        RenderProbe probe (f, RenderProbe::makeUnit (ua1176, "UA_1176", c.key, {}), T::background, table);
        auto& panel = *probe.engine;
        auto* link = panel.getLinkButton();
        ASSERT_NE (link, nullptr);
        EXPECT_EQ (link->getButtonText(), "Go");
        // juce::Colour reads its number with alpha first, so the row's numbers are expected to
        // arrive unchanged, with no reordering of channels.
        EXPECT_EQ (link->findColour (juce::TextButton::buttonColourId), juce::Colour (0x0C0C0C00u));
        EXPECT_EQ (link->findColour (juce::TextButton::textColourOffId), juce::Colour (0xA9A9A900u));
        EXPECT_EQ (link->getTooltip(), "Two\nlines");
        EXPECT_EQ (link->getBounds(), juce::Rectangle<int> (330, 150, 40, 22));
        EXPECT_EQ (panel.getChildren().getLast(), link) << "added last, above every other child";
        EXPECT_TRUE (link->isEnabled());
        EXPECT_EQ (panel.getControl (T::attackKnob).isEnabled(), c.bound);
        probe.render (juce::String ("engine-link-button-") + c.key);

        for (int mode : { EquipComp::linkNone, EquipComp::linkAbsolute, EquipComp::linkRelative })
        {
            panel.setLink (mode);
            pumpMessages();
            std::vector<float> before;
            // Every parameter of the processor is recorded, not just this unit's, so a change
            // carried to another unit by a link mode would be seen too.
            for (auto* p : f.processor.getParameters())
                before.push_back (p->getValue());
            link->triggerClick();
            pumpMessages();
            // Counts one start per click: two keys in three link modes make six by the end.
            ++starts;
            for (int k = 0; k < f.processor.getParameters().size(); ++k)
                EXPECT_EQ (f.processor.getParameters()[k]->getValue(), before[(size_t) k]) << k;
        }
    }
    // Starting happens apart from the click, so the test waits for the expected number first. The
    // count on the next line then catches a click that started the browser more than once.
    const auto args = browser.waitForStarts (starts);
    EXPECT_EQ (browser.countStarts(), starts);
    EXPECT_EQ (args[0], "https://link.example.test/credits/");

    // A table without a link button has none.
    RenderProbe plain (f, RenderProbe::makeUnit (ua1176, "UA_1176", "UA_1176_1", {}), T::background, T::get());
    EXPECT_EQ (plain.engine->getLinkButton(), nullptr);
}

//==============================================================================
// Push buttons that step a control. EL_DIST_1's list on the stand-in: Ratio (id 0) is 0..8,
// here shown on a strip of 3 frames, so the parameter reaches past the strip's last frame.
namespace
{
// The table is built on the first call and kept for the rest of the program, so the returned
// reference stays valid for any panel built on it.
const ModelTable& stepperTable()
{
    static const ModelTable table = []
    {
        ModelTable m;
        m.controls = {
            ControlRow::stepped (0, T::threeWay, 3, 10, 10).noClicks(),
            ControlRow::stepped (20, T::threeWay, 3, 60, 10),   // beyond the list: unbound
        };
        // The three rows cover the three cases: a bound control, a control whose id is past the
        // end of the list, and an id for which no control row exists.
        m.steppers = {
            StepperRow::make ("First", T::toggle, 0, 10, 60).placedAtOnce().addAt (0),
            StepperRow::make ("Beyond", T::toggle, 20, 60, 60),
            StepperRow::make ("Nowhere", T::toggle, 7, 110, 60),  // no control row of id 7
        };
        return m;
    }();
    return table;
}
} // namespace

TEST_F (ModelPanelTest, StepperStepsItsControlAndWrapsFromTheLastFrameOrPastIt)
{
    f.putInRack ({ { elDist, elDist } });
    auto* ratio = f.param ("EL_DIST_1", 0);
    ratio->setValueNotifyingHost (0.0f);
    RenderProbe probe (f, RenderProbe::makeUnit (elDist, "EL_DIST", "EL_DIST_1", {}), T::background, stepperTable());
    auto& panel = *probe.engine;
    auto& first = panel.getStepper (0);

    // Members after the meters; the ranked one added first, the others after the controls.
    ASSERT_EQ (panel.getNumMembers(), 5);
    EXPECT_EQ (&panel.getMember (2), &first);
    std::vector<juce::Component*> children (panel.getChildren().begin(), panel.getChildren().end());
    EXPECT_EQ (children, (std::vector<juce::Component*> { &first, &panel.getControl (0), &panel.getControl (1),
                                                          &panel.getStepper (1), &panel.getStepper (2) }));

    // A two-state image, sized to one half, no toggle; the one placed when built stays where it
    // is through resized(), the others are placed there.
    EXPECT_EQ (first.getName(), "First");
    EXPECT_FALSE (first.getClickingTogglesState());
    EXPECT_EQ (first.getBounds(), juce::Rectangle<int> (10, 60, 40, 30));
    EXPECT_EQ (panel.getStepper (1).getBounds(), juce::Rectangle<int> (60, 60, 40, 30));
    // Moved by hand so that resized() has something to undo: if it placed this stepper again, the
    // position would return to (10, 60).
    first.setTopLeftPosition (200, 150);
    panel.resized();
    EXPECT_EQ (first.getPosition(), juce::Point<int> (200, 150));
    first.setTopLeftPosition (10, 60);
    EXPECT_EQ (panel.getComponentAt (10, 60), &first) << "the whole rectangle takes clicks";
    // The last pixel inside the bounds: 10 + 40 - 1 = 49 across and 60 + 30 - 1 = 89 down.
    EXPECT_EQ (panel.getComponentAt (49, 89), &first);
    const auto tag = codeOf (T::toggle, 0).tag;
    // Hovering shows the same half as the idle state; only a held button shows the second half.
    for (auto [state, half] : { std::pair { juce::Button::buttonNormal, 0 }, std::pair { juce::Button::buttonOver, 0 },
                                std::pair { juce::Button::buttonDown, 1 } })
    {
        first.setState (state);
        probe.render (state == juce::Button::buttonDown ? "engine-stepper-held" : "");
        EXPECT_EQ (readFrameCode (probe.image, first.getBounds()), (FrameCode { tag, half })) << (int) state;
    }
    first.setState (juce::Button::buttonNormal);

    // Steppers of unbound or absent controls are disabled and step nothing.
    EXPECT_FALSE (panel.getStepper (1).isEnabled());
    EXPECT_FALSE (panel.getStepper (2).isEnabled());
    // A disabled button ignores triggerClick(), so the handler is called directly to show that it
    // too steps nothing.
    panel.buttonClicked (&panel.getStepper (1));
    panel.buttonClicked (&panel.getStepper (2));
    EXPECT_EQ (panel.getSlider (1)->getValue(), 0.0);

    // The stepping table: each click from where the host left the parameter.
    struct Case { const char* name; float start; std::vector<float> afterEachClick; };
    // A step adds one until the strip's last frame, 2, and then returns to 0. Starting at 3 or 8,
    // which the parameter allows but the strip can't show, also goes to 0 and not to the next
    // value.
    const Case cases[] = {
        { "from 0 round the strip", 0, { 1, 2, 0, 1 } },
        { "from the last frame", 2, { 0 } },
        { "from one past the last frame", 3, { 0 } },
        { "from the parameter's maximum", 8, { 0, 1 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ratio->setValueNotifyingHost (ratio->convertTo0to1 (c.start));
        pumpMessages();
        // The slider must have taken the host's value before the click, because the step starts
        // from it.
        EXPECT_EQ (panel.getSlider (0)->getValue(), c.start);
        for (auto expected : c.afterEachClick)
        {
            first.triggerClick();
            // Pumped after each click, so the next one starts from the value this one set.
            pumpMessages();
            EXPECT_EQ (f.plainValue ("EL_DIST_1", 0), expected);
        }
        settle();
        const auto sent = probe.received (elDist, 0);
        ASSERT_FALSE (sent.empty());
        // Earlier steps may have been sent as well, so only the last line is compared, with the
        // value after the final click.
        EXPECT_FLOAT_EQ ((float) ProcessorServer::field (sent.back(), "value"), c.afterEachClick.back());
    }
    // Stepper 1 was handed a click for id 20 above, so this also confirms that nothing was sent
    // for a control without a parameter.
    EXPECT_TRUE (probe.received (elDist, 20).empty());
}
