// Knobs, faders and switches drawn from film strips: the frame shown for a value (read back from
// off-screen snapshots of the generated, frame-coded stand-in images), the mouse, the disabled
// look and the binding to host parameters.
#include <gtest/gtest.h>

#include <thread>

#include "Artwork.h"
#include "helpers/ArtworkProbe.h"
#include "helpers/PanelTestKit.h"
#include "panels/controls/ComboBoxCustom.h"
#include "panels/controls/SliderContinuous.h"
#include "panels/controls/SliderDiscrete.h"
#include "panels/controls/SwitchCustom.h"
#include "panels/controls/SwitchDiscrete.h"

using namespace tessivar::test;

namespace
{
// The ranges are picked so that the tests can work out frames by hand. An id doubles as the
// displayed name except for the choice parameter, and tests look parameters up by these exact
// strings, so an id changed here must change in them too.
juce::AudioProcessorValueTreeState::ParameterLayout controlParameters()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    auto addFloat = [&] (const char* id, float lo, float hi, float def)
    { layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 }, id, juce::NormalisableRange<float> (lo, hi), def)); };
    auto addInt = [&] (const char* id, int lo, int hi, int def)
    { layout.add (std::make_unique<juce::AudioParameterInt> (juce::ParameterID { id, 1 }, id, lo, hi, def)); };
    // Zero lies halfway through this range, so a control at 0 stands at proportion 0.5 and one at
    // 5 at (5 + 20) / 40 = 0.625.
    addFloat ("gain", -20.0f, 20.0f, 0.0f);
    addFloat ("Mix_1", 0.0f, 100.0f, 100.0f);
    addFloat ("Mix_2", 0.0f, 100.0f, 100.0f);
    // Twelve values for a strip of twelve frames: the value is the frame number.
    addInt ("steps", 0, 11, 0);
    addInt ("wide", -5, 20, 0); // a discrete control whose parameter runs past its strip
    // Starts at its last position, so the first click in the switch test has to wrap round to 0.
    addInt ("position", 0, 2, 2);
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { "toggle", 1 }, "toggle", false));
    // All three start off, so the radio test begins with no switch on; it builds these ids from
    // "radio" and an index.
    for (const char* id : { "radio0", "radio1", "radio2" })
        layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { id, 1 }, id, false));
    layout.add (std::make_unique<juce::AudioParameterChoice> (juce::ParameterID { "Link_0", 1 }, "Link 0",
                                                              juce::StringArray { "None", "Absolute", "Relative" }, 0));
    return layout;
}

// GoogleTest builds a new fixture for each test, so parameters start from their defaults and no
// test sees values left by another.
class ImageControlsTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so no control is built without the
    // artwork it is checked against.
    void SetUp() override { ASSERT_TRUE (installTestArtwork()); }

    /** Reads back the code of the frame drawn at the control's top left: from a snapshot of its
        parent, or of a panel of its own when it has none. */
    std::optional<FrameCode> shownFrame (juce::Component& control, int frameWidth, int frameHeight)
    {
        // The bounds are already in the parent's coordinates. Only their size is replaced, so the
        // code is looked for in an area of one frame even if the control is larger.
        if (auto* parent = control.getParentComponent())
            return readFrameCode (snapshot (*parent), control.getBounds().withSize (frameWidth, frameHeight));
        juce::Component panel;
        // Leaves a margin of 2 pixels on each side once the control is moved to (2, 2).
        panel.setSize (control.getWidth() + 4, control.getHeight() + 4);
        panel.addAndMakeVisible (control);
        control.setTopLeftPosition (2, 2);
        auto image = snapshot (panel);
        // The control outlives this local panel and must be without a parent again, so that a
        // later call takes this same path. It does keep the position (2, 2).
        panel.removeChildComponent (&control);
        return readFrameCode (image, { 2, 2, frameWidth, frameHeight });
    }

    ParameterHost host { controlParameters() };
};
} // namespace

TEST_F (ImageControlsTest, ContinuousAndDiscreteSlidersShowTheFrameOfTheirValue)
{
    // The expected frame is written out rather than computed, so the table does not repeat the
    // arithmetic it checks.
    struct Case { const char* name; const char* image; int frames; const char* param; float value; int frame; bool discrete; };
    // The continuous cases agree with proportion times (frames - 1), rounded: gain 0 gives 0.5 *
    // 89 = 44.5, hence frame 45, and gain 20 gives 89, the last one. With a single frame the
    // factor is 0 and the result stays 0. The discrete cases use the value itself, held within the
    // strip, so 15 shows frame 11 and -3 shows frame 0.
    const Case cases[] = {
        { "90 frames at the minimum", "Test/knob_90f.png", 90, "gain", -20.0f, 0, false },
        { "90 frames in the middle", "Test/knob_90f.png", 90, "gain", 0.0f, 45, false },
        { "90 frames at the maximum", "Test/knob_90f.png", 90, "gain", 20.0f, 89, false },
        { "1 frame at the minimum", "Test/knob_1f.png", 1, "gain", -20.0f, 0, false },
        { "1 frame at the maximum", "Test/knob_1f.png", 1, "gain", 20.0f, 0, false },
        { "12 steps at 7", "Test/knob_12f.png", 12, "steps", 7.0f, 7, true },
        { "12 steps at 11", "Test/knob_12f.png", 12, "steps", 11.0f, 11, true },
        { "12 steps at 15, past the strip", "Test/knob_12f.png", 12, "wide", 15.0f, 11, true },
        { "12 steps at -3, before the strip", "Test/knob_12f.png", 12, "wide", -3.0f, 0, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Set before the slider exists, so what is checked is the value it picks up while being
        // built, with no message loop run in between.
        host.setPlain (c.param, c.value);
        // Lives for one case only, so its binding is gone before the next case sets a parameter.
        std::unique_ptr<SliderCustom> slider;
        if (c.discrete)
            slider = std::make_unique<SliderDiscrete> (&host.tree, c.param, c.image, c.frames, juce::Slider::RotaryVerticalDrag);
        else
            slider = std::make_unique<SliderContinuous> (&host.tree, c.param, c.image, c.frames, juce::Slider::RotaryVerticalDrag);
        slider->setSize (slider->getFrameWidth(), slider->getFrameHeight());
        // For "wide" this shows that only the picture is limited to the strip: the slider still
        // holds 15 or -3.
        EXPECT_EQ (slider->getValue(), c.value);
        const auto code = shownFrame (*slider, slider->getFrameWidth(), slider->getFrameHeight());
        // Must stay fatal, as the next line dereferences the optional.
        ASSERT_TRUE (code.has_value());
        // The tag tells which image was drawn and the number which frame, so the right frame of a
        // wrong strip fails as well.
        EXPECT_EQ (*code, (FrameCode { artworkTag (equipmentTag (c.image)), c.frame }));
    }
}

TEST_F (ImageControlsTest, ThreePositionSwitchStepsOnClicksOnlyWhileEnabled)
{
    SwitchDiscrete sw (&host.tree, "position", "Test/switch_3f.png", 7, juce::Slider::RotaryVerticalDrag);
    // The 7 passed above does not become the frame count; three frames are expected from this
    // image.
    EXPECT_EQ (sw.getNumFrames(), 3);
    juce::Component panel;
    panel.setSize (34, 34);
    panel.addAndMakeVisible (sw);
    sw.setBounds (2, 2, 30, 30);

    // The steps form one sequence: each starts from the position the one before left, so they
    // can't be reordered or removed singly. A press advances by one and wraps, which is why the
    // second drag ends at 0: its press takes 2 to 0 and the 60 of movement adds nothing. Disabling
    // acts on the panel and lasts until the final step.
    struct Step { const char* name; std::function<void()> act; float expected; };
    const Step steps[] = {
        { "a click at 2 goes to 0", [&] { click (sw); }, 0.0f },
        { "a click at 0 goes to 1", [&] { click (sw); }, 1.0f },
        { "a press at 1 goes to 2 and dragging on changes nothing", [&] { drag (sw, -40.0f); }, 2.0f },
        { "nor does dragging the other way", [&] { drag (sw, 60.0f); }, 0.0f },
        { "a click on a disabled switch changes nothing", [&] { panel.setEnabled (false); click (sw); }, 0.0f },
        { "a press on a disabled switch and a drag change nothing", [&] { drag (sw, -40.0f); }, 0.0f },
        { "enabled again, a click at 0 goes to 1", [&] { panel.setEnabled (true); click (sw); }, 1.0f },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        step.act();
        pumpMessages();
        EXPECT_EQ (host.plain ("position"), step.expected);
        // Positions count from 0, so the expected value is also the frame number. An empty
        // optional compares unequal, so an unreadable frame fails here without a separate check.
        EXPECT_EQ (shownFrame (sw, 30, 30), (FrameCode { artworkTag (equipmentTag ("Test/switch_3f.png")), (int) step.expected }));
    }
}

TEST_F (ImageControlsTest, TwoStateSwitchStretchesItsHalfOverItsBounds)
{
    SwitchCustom sw (&host.tree, "toggle", "Test/toggle_40x60.png");
    // Half the size of a 40 x 30 half of the image, which is why the code is read back at scale
    // 0.5 below.
    sw.setSize (20, 15);
    const auto tag = artworkTag (equipmentTag ("Test/toggle_40x60.png"));
    for (const bool on : { false, true })
    {
        SCOPED_TRACE (on ? "on" : "off");
        host.setPlain ("toggle", on ? 1.0f : 0.0f);
        // The switch already exists when the host changes the parameter, so the loop has to run
        // before it is drawn.
        pumpMessages();
        juce::Component panel;
        panel.setSize (24, 19);
        panel.addAndMakeVisible (sw);
        sw.setTopLeftPosition (2, 2);
        const auto image = snapshot (panel);
        saveRender (image, on ? "switch-20x15-on" : "switch-20x15-off");
        EXPECT_EQ (readFrameCode (image, { 2, 2, 20, 15 }, 0.5f), (FrameCode { tag, on ? 1 : 0 }));
        // The half's flat colour fills the switch to its corners and no further.
        EXPECT_EQ (image.getPixelAt (20, 15), on ? juce::Colour (40, 170, 60) : juce::Colour (70, 40, 40));
        // Placed at (2, 2) with size 20 x 15, the switch covers x 2 to 21 and y 2 to 16. This is
        // its last pixel, and (22, 17) on the next line is the first one diagonally outside.
        EXPECT_GT (image.getPixelAt (21, 16).getAlpha(), 0);
        EXPECT_EQ (image.getPixelAt (22, 17).getAlpha(), 0);
        // The switch is used again in the next pass, while this panel ends with the current one.
        panel.removeChildComponent (&sw);
    }
}

TEST_F (ImageControlsTest, RadioSwitchesSetByTheirParametersKeepOneOnAndTheLastWins)
{
    juce::Component panel;
    std::vector<std::unique_ptr<SwitchCustom>> switches;
    for (int i = 0; i < 3; ++i)
    {
        switches.push_back (std::make_unique<SwitchCustom> (&host.tree, "radio" + juce::String (i), "Test/toggle_40x60.png"));
        panel.addAndMakeVisible (*switches.back());
        // JUCE applies a radio group among the children of one parent, so the three switches have
        // to share this panel.
        switches.back()->setRadioGroupId (7);
    }
    auto param = [&] (int i) { return host.tree.getParameter ("radio" + juce::String (i)); };
    // Checks both sides of the binding, as a switch could go off on screen while its parameter
    // stayed at 1.
    auto expectOnlyOn = [&] (int on)
    {
        for (int i = 0; i < 3; ++i)
        {
            SCOPED_TRACE ("switch " + std::to_string (i));
            EXPECT_EQ (switches[(size_t) i]->getToggleState(), i == on);
            EXPECT_EQ (param (i)->getValue(), i == on ? 1.0f : 0.0f);
        }
    };

    // triggerClick only posts the click, so nothing has changed until the messages are pumped.
    switches[0]->triggerClick();
    pumpMessages();
    expectOnlyOn (0);

    // Two turned on by the host before the loop runs: the later one wins and the rest follow.
    param (1)->setValueNotifyingHost (1.0f);
    param (2)->setValueNotifyingHost (1.0f);
    pumpMessages();
    expectOnlyOn (2);

    // Turned on and off again before the loop runs: nothing moves.
    param (0)->setValueNotifyingHost (1.0f);
    param (0)->setValueNotifyingHost (0.0f);
    pumpMessages();
    expectOnlyOn (2);

    // From another thread.
    std::thread automation ([&] { param (1)->setValueNotifyingHost (1.0f); });
    // Joining first makes sure the parameter has been written before the loop is given time to
    // pass the change on to the switches.
    automation.join();
    pumpMessages (50);
    expectOnlyOn (1);
}

TEST_F (ImageControlsTest, DisabledParentDrawsTheKnobAtHalfOpacity)
{
    SliderContinuous knob (&host.tree, "gain", "Test/knob_90f.png", 90, juce::Slider::RotaryVerticalDrag);
    knob.setSize (40, 40);
    juce::Component panel;
    panel.setSize (40, 40);
    panel.addAndMakeVisible (knob);
    // The panel paints nothing itself, so the alpha at this pixel comes from the knob alone.
    const auto alphaAt = [&] { return snapshot (panel).getPixelAt (1, 1).getAlpha(); };

    EXPECT_EQ (alphaAt(), 255);
    // The parent is disabled, not the knob, which has to notice the change through its parent.
    panel.setEnabled (false);
    EXPECT_NEAR (knob.getAlpha(), 0.5f, 0.01f);
    // Half of 255 is 127.5; the tolerance of 2 allows for rounding while blending.
    EXPECT_NEAR (alphaAt(), 128, 2);
    saveRender (snapshot (panel), "knob-disabled");
    panel.setEnabled (true);
    EXPECT_EQ (alphaAt(), 255);
}

TEST_F (ImageControlsTest, BindingMovesTheValueAndFirstBindingsChangeNothing)
{
    // An embedded Mix knob, unbound: turning it changes no parameter.
    SliderContinuous mix (Artwork::mix_knob_90f_png, Artwork::mix_knob_90f_pngSize, 90, juce::Slider::RotaryVerticalDrag);
    mix.setSize (50, 51);
    EXPECT_FALSE (mix.isBound());
    host.setPlain ("Mix_1", 100.0f);
    // Differs from Mix_1 so that the checks below can tell which slot a value came from.
    host.setPlain ("Mix_2", 30.0f);
    drag (mix, -60.0f);
    pumpMessages();
    EXPECT_EQ (host.plain ("Mix_1"), 100.0f);
    EXPECT_NEAR (host.plain ("Mix_2"), 30.0f, 1e-4);

    // The first binding takes the parameter's value; a move carries it to the new slot's one.
    mix.makeAttachment (&host.tree, "Mix_2", false);
    EXPECT_NEAR (mix.getValue(), 30.0, 1e-4);
    EXPECT_NEAR (host.plain ("Mix_2"), 30.0f, 1e-4);
    // This second binding works the other way round from the first: Mix_1 stood at 100 and is
    // overwritten with the knob's 30.
    mix.makeAttachment (&host.tree, "Mix_1", false);
    EXPECT_EQ (mix.getParamID(), "Mix_1");
    EXPECT_NEAR (host.plain ("Mix_1"), 30.0f, 1e-4);
    EXPECT_NEAR (mix.getValue(), 30.0, 1e-4);
    // 30 of 100 is 0.3, and 0.3 * 89 = 26.7 rounds to frame 27. The knob has no parent, so
    // shownFrame puts it in a panel of its own.
    EXPECT_EQ (shownFrame (mix, 50, 51), (FrameCode { artworkTag ("mix_knob_90f.png"), 27 }));
    // Only the new parameter follows the knob now.
    mix.setValue (80.0, juce::sendNotificationSync);
    EXPECT_NEAR (host.plain ("Mix_1"), 80.0f, 1e-3);
    EXPECT_NEAR (host.plain ("Mix_2"), 30.0f, 1e-4);

    // An unknown id leaves the knob unbound and the old parameter as it was.
    mix.makeAttachment (&host.tree, "Mix_9", false);
    EXPECT_FALSE (mix.isBound());
    // Moves the knob away from 80, so a binding to Mix_1 still in force would show up in the next
    // check.
    mix.setValue (10.0, juce::sendNotificationSync);
    EXPECT_NEAR (host.plain ("Mix_1"), 80.0f, 1e-3);

    // A combo box's first binding keeps the value the host restored; a move carries it over.
    host.setPlain ("Link_0", 2.0f);
    ComboBoxCustom link;
    link.addItemList ({ "None", "Absolute", "Relative" }, 1);
    link.makeAttachment (&host.tree, "Link_0", false);
    EXPECT_EQ (host.plain ("Link_0"), 2.0f);
    // The index counts from 0 although the item ids start at 1, so the parameter's 2 selects
    // "Relative", whose id is 3.
    EXPECT_EQ (link.getSelectedItemIndex(), 2);
}

TEST_F (ImageControlsTest, KnobWithoutImageIsInvisibleButTurnsItsParameter)
{
    SliderContinuous knob (&host.tree, "gain", "Test/absent_90f.png", 90, juce::Slider::RotaryVerticalDrag);
    knob.setSize (40, 40);
    juce::Component panel;
    panel.setSize (40, 40);
    panel.addAndMakeVisible (knob);
    const auto image = snapshot (panel);
    // The fatal check stops at the first visible pixel instead of reporting up to 1600 of them.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << "," << y;

    // Starting in the middle leaves room to rise twice: the drag must stop short of 20, or the
    // wheel could not raise the value further.
    host.setPlain ("gain", 0.0f);
    drag (knob, -50.0f);
    pumpMessages();
    const auto afterDrag = host.plain ("gain");
    EXPECT_GT (afterDrag, 0.0f);

    const auto centre = knob.getLocalBounds().getCentre().toFloat();
    juce::MouseWheelDetails wheel {};
    // A positive delta turns upwards; the other wheel fields stay zero from the empty initialiser.
    wheel.deltaY = 0.5f;
    knob.mouseWheelMove (mouseEvent (knob, centre, centre, false, juce::ModifierKeys()), wheel);
    pumpMessages();
    EXPECT_GT (host.plain ("gain"), afterDrag);
}

TEST_F (ImageControlsTest, RendersARowOfControlsForInspection)
{
    host.setPlain ("gain", 5.0f);
    host.setPlain ("steps", 7.0f);
    host.setPlain ("toggle", 1.0f);
    SliderContinuous knob (&host.tree, "gain", "Test/knob_90f.png", 90, juce::Slider::RotaryVerticalDrag);
    SliderDiscrete steps (&host.tree, "steps", "Test/knob_12f.png", 12, juce::Slider::RotaryVerticalDrag);
    SwitchDiscrete position (&host.tree, "position", "Test/switch_3f.png", 3, juce::Slider::RotaryVerticalDrag);
    SwitchCustom toggle (&host.tree, "toggle", "Test/toggle_40x60.png");
    SliderContinuous mix (Artwork::mix_knob_90f_png, Artwork::mix_knob_90f_pngSize, 90, juce::Slider::RotaryVerticalDrag);
    SliderContinuous fader (Artwork::fader_120f_png, Artwork::fader_120f_pngSize, 120, juce::Slider::LinearVertical);
    mix.makeAttachment (&host.tree, "Mix_2", false);
    // The fader shares "gain" with the first knob, so one host value drives two strips of
    // different lengths.
    fader.makeAttachment (&host.tree, "gain", false);

    juce::Component panel;
    panel.setSize (260, 210);
    int x = 4;
    for (juce::Component* c : std::initializer_list<juce::Component*> { &knob, &steps, &position, &toggle, &mix, &fader })
    {
        panel.addAndMakeVisible (c);
        // Controls that are not a SliderCustom have no frame size to ask for and get 40 x 30
        // instead.
        auto* s = dynamic_cast<SliderCustom*> (c);
        c->setBounds (x, 4, s != nullptr ? s->getFrameWidth() : 40, s != nullptr ? s->getFrameHeight() : 30);
        x += c->getWidth() + 6;
    }
    const auto image = snapshot (panel);
    saveRender (image, "controls-row");
    // Gain 5 is proportion 0.625, and 0.625 * 119 = 74.375 rounds to frame 74. Only the fader and
    // the stepped knob are checked in code; the others are there to be looked at in the saved
    // picture.
    EXPECT_EQ (readFrameCode (image, fader.getBounds()), (FrameCode { artworkTag ("fader_120f.png"), 74 }));
    EXPECT_EQ (readFrameCode (image, steps.getBounds()), (FrameCode { artworkTag (equipmentTag ("Test/knob_12f.png")), 7 }));
}
