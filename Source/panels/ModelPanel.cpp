/*
 * Turns the rows of a ModelTable into live components and then keeps them in step with the unit.
 * Members and their bounds share one index, with controls first, then meters, then steppers, so a
 * row, its component and its rectangle are found by the same arithmetic. Slider and switch
 * callbacks go straight to the lamp rules, while parameterChanged leaves its value in a watch's
 * atomics for handleAsyncUpdate to pick up on the message thread. Meters are polled through
 * updateIndicators. The callbacks, the watches and the poll all end in showMeterState, which hands
 * the state to whichever element the meter row built.
 */
#include "panels/ModelPanel.h"

#include "panels/controls/SliderContinuous.h"
#include "panels/controls/SliderDiscrete.h"
#include "panels/controls/SwitchCustom.h"
#include "panels/controls/SwitchDiscrete.h"
#include "panels/frames/FilmStrip.h"
#include "panels/frames/MeterMath.h"
#include "panels/meters/FillBitMapIndicator.h"
#include "panels/meters/FillLEDIndicator.h"
#include "panels/meters/Indicator.h"
#include "panels/meters/LED.h"
#include "panels/meters/LEDArray.h"
#include "session/Equip.h"
#include "ui/UrlOpener.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace
{
/** The size of one of `frames` equal slices of an installed image (0 x 0 without it). */
juce::Rectangle<int> sliceSize (const char* image, int frames)
{
    const auto strip = FilmStrip::loadInstalled (image);
    if (! strip.isValid())
        return {};
    // The slices are stacked vertically: a 40 x 300 image with 3 frames gives 40 x 100. The floor
    // of 1 keeps a row with 0 frames from dividing by zero.
    return { strip.getWidth(), strip.getHeight() / juce::jmax (1, frames) };
}

/** Member indices sorted by rank; unranked members (rankOf gives none) keep their member index
    as rank, and at an equal rank a ranked member goes first, so that a rank of k places a member
    before the one whose own index is k. */
template <typename RankOf>
std::vector<int> orderedMembers (int count, RankOf rankOf)
{
    auto key = [&] (int m)
    {
        const auto rank = rankOf (m);
        // With four members of which only member 3 is ranked, at 1, the keys are (0,1), (1,1),
        // (2,1) and (1,0), which sort to the order 0, 3, 1, 2.
        return rank == ControlRow::none ? std::make_pair (m, 1) : std::make_pair (rank, 0);
    };
    std::vector<int> order ((size_t) count);
    std::iota (order.begin(), order.end(), 0);
    // Stable, so members that share the same explicit rank stay in member order.
    std::stable_sort (order.begin(), order.end(), [&] (int a, int b) { return key (a) < key (b); });
    return order;
}
} // namespace

ModelPanel::ModelPanel (const PanelContext& c, std::shared_ptr<Equip> e, const juce::String& backgroundImage,
                        const ModelTable& t)
    : EquipComp (c, std::move (e), backgroundImage), table (t)
{
    members.reserve (table.controls.size() + table.meters.size() + table.steppers.size());
    // The three loops have to run in this order: meters are looked up at controls.size() plus
    // their index and steppers after those, and buildStepper searches the sliders that the first
    // loop has filled.
    for (const auto& row : table.controls)
        buildControl (row);
    for (const auto& row : table.meters)
        buildMeter (row);
    for (const auto& row : table.steppers)
        buildStepper (row);

    // Own pairs, by control id; a pair with a side that is not a built control of its kind
    // (a short list leaves it unbound, but it exists) is skipped.
    for (const auto& pair : table.sliderPairs)
    {
        const auto a = controlIndexOf (pair.first), b = controlIndexOf (pair.second);
        // The index tests guard the vector reads after them. A switch named in a slider pair has a
        // null entry in sliders, and so drops out here.
        if (a >= 0 && b >= 0 && sliders[(size_t) a] != nullptr && sliders[(size_t) b] != nullptr)
            linkedSliders.push_back ({ sliders[(size_t) a], sliders[(size_t) b], 0.0f });
    }
    for (const auto& pair : table.buttonPairs)
    {
        const auto a = controlIndexOf (pair.first), b = controlIndexOf (pair.second);
        if (a >= 0 && b >= 0 && buttons[(size_t) a] != nullptr && buttons[(size_t) b] != nullptr)
            linkedButtons.push_back ({ buttons[(size_t) a], buttons[(size_t) b] });
    }

    // Parameter lamp rules: one watch per parameter they read, its id found once here; each
    // lamp shows the parameters' values from the start.
    ruleWatches.assign (table.lampRules.size(), { -1, -1 });
    for (size_t i = 0; i < table.lampRules.size(); ++i)
    {
        const auto& rule = table.lampRules[i];
        if (rule.source != LampRule::parameterValue)
            continue;
        // For a parameterValue rule, `control` is a control id, used as an index into the unit's
        // parameters. For the slider and switch rules further down, the same field is the index of
        // a control row.
        const auto first = watchFor (rule.control);
        const auto second = rule.alsoControl == LampRule::none ? -1 : watchFor (rule.alsoControl);
        if (first < 0 || (rule.alsoControl != LampRule::none && second < 0))
            continue;   // a parameter the unit's list does not hold: the lamp stays as built
        // Rules that never get here keep { -1, -1 }, which handleAsyncUpdate takes as "nothing to
        // apply".
        ruleWatches[i] = { first, second };
        // The 0.0 is only a filler: applyLamp reads the second value only when the rule names a
        // second control.
        applyLamp (rule, watches[(size_t) first]->value.load(),
                   second < 0 ? 0.0 : watches[(size_t) second]->value.load());
    }

    addChildrenInOrder();

    if (table.linkButton.exists())
    {
        const auto& row = table.linkButton;
        linkButton = std::make_unique<juce::TextButton>();
        linkButton->setButtonText (row.text);
        // The flag tells "no colour given" apart from a colour value of 0, which is a valid
        // transparent colour. Without it the look and feel's colour stays.
        if (row.hasButtonColour)
            linkButton->setColour (juce::TextButton::buttonColourId, juce::Colour (row.buttonColour));
        if (row.hasTextColour)
            linkButton->setColour (juce::TextButton::textColourOffId, juce::Colour (row.textColour));
        linkButton->setTooltip (row.tooltip);
        linkButton->addListener (this);
        addAndMakeVisible (*linkButton);
    }

    // JUCE looks for a radio group among the children of a button's parent, so the buttons join
    // only after they have been added. If two of a group start on, the later one to join turns the
    // earlier one off. The lamp rules below then read the settled states.
    for (size_t i = 0; i < table.controls.size(); ++i)
        if (table.controls[i].radioGroup != 0 && buttons[i] != nullptr)
            buttons[i]->setRadioGroupId (table.controls[i].radioGroup);

    listenToLampSources (true);

    // Switch and slider lamps show their sources' states from the start: the controls took
    // their parameters' values before the panel listened to them.
    for (const auto& rule : table.lampRules)
    {
        if (rule.control < 0 || rule.control >= (int) table.controls.size())
            continue;
        if (rule.source == LampRule::switchState && buttons[(size_t) rule.control] != nullptr)
            applyLamp (rule, buttons[(size_t) rule.control]->getToggleState() ? 1.0 : 0.0);
        else if (rule.source == LampRule::sliderValue && sliders[(size_t) rule.control] != nullptr)
            applyLamp (rule, sliders[(size_t) rule.control]->getValue());
    }

    // Runs after the lamp rules, so a row's start state replaces what a rule has just shown on the
    // same meter.
    for (size_t i = 0; i < table.meters.size(); ++i)
        if (table.meters[i].startState != MeterRow::none)
            showMeterState ((int) i, table.meters[i].startState, true);

    // Takes the unit's present value at once instead of waiting for the first refresh, and
    // replaces a start state given above. A meter without an encoding is left as it is, since the
    // refresh is not forced.
    for (size_t i = 0; i < table.meters.size(); ++i)
        if (table.meters[i].setAtConstruction)
            refreshMeter ((int) i, false);

    for (size_t i = 0; i < table.meters.size(); ++i)
    {
        if (meterStates[i].led != nullptr && table.meters[i].litOpacity > 0.0f)
        {
            // Set on the element directly, after every other starting state, so none of them can
            // switch the lamp off again. MeterState::shown is not updated here, which is why
            // getMeterState asks the LED itself.
            meterStates[i].led->setOn (true);
            meterStates[i].led->setAlpha (table.meters[i].litOpacity);
        }
    }
}

ModelPanel::~ModelPanel()
{
    EquipComp::detach();
    for (auto* stepper : stepperButtons)
        stepper->removeListener (this);
    // Must come while the controls still exist, because it calls removeListener through the raw
    // pointers in sliders and buttons.
    listenToLampSources (false);
    // handleAsyncUpdate writes to meter elements through the raw pointers in meterStates, so no
    // update may be delivered once the members start to go.
    cancelPendingUpdate();
    linkedSliders.clear();  // they point to members
    linkedButtons.clear();
    if (linkButton != nullptr)
        linkButton->removeListener (this);
    linkButton.reset();
    // Reset by hand because the standard does not fix the order in which a vector destroys its
    // elements. A JUCE component leaves its parent as it is destroyed, so no removal from the
    // panel is needed.
    for (auto it = members.rbegin(); it != members.rend(); ++it)
        it->reset();
}

//==============================================================================
void ModelPanel::buildControl (const ControlRow& row)
{
    const auto& params = getUnitParams();
    auto* store = getParameterStore();
    // The control id is the index into the parameter list: with 8 parameters, ids 0 to 7 can be
    // bound and 8 cannot. Without a parameter store every control is unbound, whatever the list
    // holds.
    const bool bound = store != nullptr && row.controlId >= 0 && row.controlId < (int) params.size();
    const auto id = bound ? params[(size_t) row.controlId]->paramID : juce::String();

    std::unique_ptr<juce::Component> control;
    juce::Slider* slider = nullptr;
    juce::Button* button = nullptr;
    juce::Rectangle<int> size;

    switch (row.kind)
    {
        case ControlRow::sliderContinuous:
        case ControlRow::sliderDiscrete:
        case ControlRow::switchDiscrete:
        {
            std::unique_ptr<SliderCustom> s;
            if (row.kind == ControlRow::sliderContinuous)
                s = std::make_unique<SliderContinuous> (store, id, row.image, row.frames, juce::Slider::RotaryVerticalDrag);
            else if (row.kind == ControlRow::sliderDiscrete)
                s = std::make_unique<SliderDiscrete> (store, id, row.image, row.frames, juce::Slider::RotaryVerticalDrag);
            else
                s = std::make_unique<SwitchDiscrete> (store, id, row.image, row.frames, juce::Slider::RotaryVerticalDrag);
            size = { s->getFrameWidth(), s->getFrameHeight() };
            slider = s.get();
            control = std::move (s);
            break;
        }
        case ControlRow::switchCustom:
        {
            auto b = std::make_unique<SwitchCustom> (store, id, row.image);
            // A switch image holds two states one above the other, so a 30 x 80 image makes a
            // control of 30 x 40.
            size = sliceSize (row.image, 2);
            button = b.get();
            control = std::move (b);
            break;
        }
    }

    // One given dimension replaces both: a row with width 50 and height 0 gets a height of 0, not
    // that of the image.
    if (row.width > 0 || row.height > 0)
        size = { row.width, row.height };
    if (! bound)
        control->setEnabled (false);
    // Mouse events then pass through to whatever lies beneath the control.
    if (! row.clickable)
        control->setInterceptsMouseClicks (false, false);

    // Each control adds an entry to both lists, null in the one that is not its kind, so a control
    // row's index is valid in sliders, buttons, controlIds and members alike.
    sliders.push_back (slider);
    buttons.push_back (button);
    controlIds.push_back (bound ? row.controlId : ControlRow::none);
    memberBounds.push_back (size.withPosition (row.x, row.y));
    members.push_back (std::move (control));
}

void ModelPanel::buildMeter (const MeterRow& row)
{
    // Each case below sets exactly one of the element pointers, and the rest of the class tells
    // the meter's kind by which one is not null.
    MeterState state;
    std::unique_ptr<juce::Component> meter;
    juce::Rectangle<int> size;

    switch (row.kind)
    {
        case MeterRow::indicator:
        {
            juce::AudioProcessorParameter* followed = nullptr;
            const auto& params = getUnitParams();
            if (row.followsControl >= 0 && row.followsControl < (int) params.size())
                followed = params[(size_t) row.followsControl];
            auto m = std::make_unique<Indicator> (row.indicatorIndex, row.image, row.frames, followed);
            size = sliceSize (row.image, row.frames);
            state.indicator = m.get();
            // Changes are measured from the frame the indicator starts on. The other kinds start
            // from 0.
            state.shown = m->getCurrentFrame();
            meter = std::move (m);
            break;
        }
        case MeterRow::led:
        {
            auto m = std::make_unique<LED> (row.image);
            size = m->getHalfBounds();
            state.led = m.get();
            meter = std::move (m);
            break;
        }
        case MeterRow::ledArray:
        {
            juce::StringArray images;
            for (auto* name : row.ledImages)
                images.add (name);
            // No size is taken from the element here, nor for the bitmap kind below. Such a meter
            // is 0 x 0 unless its row gives width and height.
            auto m = std::make_unique<LEDArray> (row.indicatorIndex, row.vertical, row.reversed, images);
            state.array = m.get();
            meter = std::move (m);
            break;
        }
        case MeterRow::fillLed:
        {
            // Static, so the fallback outlives the panel even if the element keeps a reference to
            // it.
            static const fillLedInfo noStyle;
            const auto& info = row.fillInfo != nullptr ? *row.fillInfo : noStyle;
            auto m = std::make_unique<FillLEDIndicator> (row.indicatorIndex, info);
            size = { info.width, info.height };
            state.fill = m.get();
            meter = std::move (m);
            break;
        }
        case MeterRow::fillBitMap:
        {
            static const ledIndInfo noLeds;
            auto m = std::make_unique<FillBitMapIndicator> (row.indicatorIndex,
                                                            row.bitmapInfo != nullptr ? *row.bitmapInfo : noLeds);
            state.bitmap = m.get();
            meter = std::move (m);
            break;
        }
    }

    if (row.width > 0 || row.height > 0)
        size = { row.width, row.height };
    // A meter may lie over a control without taking its clicks.
    meter->setInterceptsMouseClicks (false, false);

    // One entry per meter row, in row order: meterStates[i] belongs to table.meters[i] and to
    // members[controls.size() + i].
    meterStates.push_back (state);
    memberBounds.push_back (size.withPosition (row.x, row.y));
    members.push_back (std::move (meter));
}

void ModelPanel::buildStepper (const StepperRow& row)
{
    auto button = std::make_unique<juce::ImageButton> (row.name);
    const auto image = FilmStrip::loadInstalled (row.image);
    const auto normal = FilmStrip::offHalf (image);
    const auto transparent = juce::Colours::transparentBlack;
    // Resized to the top half at once, never rescaled; no over image, so the normal one shows;
    // an alpha threshold of 0 lets the whole rectangle take clicks.
    button->setImages (true, false, true, normal, 1.0f, transparent, {}, 1.0f, transparent,
                       FilmStrip::onHalf (image), 1.0f, transparent, 0.0f);

    const auto target = controlIndexOf (row.target);
    // Only a slider-type control that is bound to a parameter can be stepped. A target that is a
    // SwitchCustom leaves the stepper disabled, because its entry in sliders is null.
    const bool bound = target >= 0 && sliders[(size_t) target] != nullptr
                       && controlIds[(size_t) target] != ControlRow::none;
    button->setEnabled (bound);
    button->addListener (this);

    const auto bounds = juce::Rectangle<int> (row.x, row.y, normal.getWidth(), normal.getHeight());
    if (row.placedWhenBuilt)
        button->setBounds (bounds);

    stepperButtons.push_back (button.get());
    memberBounds.push_back (bounds);
    members.push_back (std::move (button));
}

void ModelPanel::step (const StepperRow& row)
{
    const auto i = controlIndexOf (row.target);
    if (i < 0 || controlIds[(size_t) i] == ControlRow::none || sliders[(size_t) i] == nullptr)
        return;
    auto* slider = sliders[(size_t) i];
    // With 5 frames the last is 4: a value of 2.0 goes to 3, 2.6 is floored to 2 and also goes to
    // 3, and 4.0 goes back to 0. The change is sent synchronously, so the slider's listeners have
    // run before this method returns.
    const auto last = table.controls[(size_t) i].frames - 1;
    const auto value = slider->getValue();
    // From the last frame, or a value past it that the strip cannot show, back to the start.
    slider->setValue (value >= last ? 0.0 : std::floor (value) + 1.0, juce::sendNotificationSync);
}

void ModelPanel::addChildrenInOrder()
{
    const auto numControls = (int) table.controls.size();
    const auto numMeters = (int) table.meters.size();
    // Maps a member index back to its row. With 10 controls and 4 meters, member 12 is meter row 2
    // and member 15 is stepper row 1.
    auto rankOf = [&] (int m)
    {
        return m < numControls ? table.controls[(size_t) m].addRank
             : m < numControls + numMeters ? table.meters[(size_t) (m - numControls)].addRank
                                           : table.steppers[(size_t) (m - numControls - numMeters)].addRank;
    };
    // JUCE draws later children above earlier ones, so this order is also the stacking order. A
    // control whose row is not `added` never becomes a child here, yet it exists, keeps its
    // binding and still gets its bounds in resized().
    for (int m : orderedMembers ((int) members.size(), rankOf))
        if (m >= numControls || table.controls[(size_t) m].added)
            addAndMakeVisible (*members[(size_t) m]);
}

void ModelPanel::listenToLampSources (bool listen)
{
    for (const auto& rule : table.lampRules)
    {
        if (rule.control < 0 || rule.control >= (int) table.controls.size())
            continue;
        if (rule.source == LampRule::sliderValue && sliders[(size_t) rule.control] != nullptr)
        {
            auto* s = sliders[(size_t) rule.control];
            listen ? s->addListener (this) : s->removeListener (this);
        }
        else if (rule.source == LampRule::switchState && buttons[(size_t) rule.control] != nullptr)
        {
            auto* b = buttons[(size_t) rule.control];
            listen ? b->addListener (this) : b->removeListener (this);
        }
    }
}

void ModelPanel::linkModeChanged()
{
    // Unlinking stops the panel hearing the pairs' controls; the lamp rules' sources are heard
    // whatever the link mode (the framework adds a listener only once).
    listenToLampSources (true);
}

//==============================================================================
int ModelPanel::getMeterState (int meterIndex) const
{
    const auto& ms = meterStates[(size_t) meterIndex];
    if (ms.indicator != nullptr)
        return ms.indicator->getCurrentFrame();  // a followed parameter sets it by itself
    if (ms.led != nullptr)
        return ms.led->isOn() ? 1 : 0;
    if (ms.fill != nullptr)
        return ms.fill->getLevel();
    if (ms.bitmap != nullptr)
        return ms.bitmap->getValue();
    // An LEDArray is not asked for its bits, so the last mask given to showMeterState is returned.
    return ms.shown;
}

juce::Rectangle<int> ModelPanel::getMemberBounds (int memberIndex) const
{
    return memberBounds[(size_t) memberIndex];
}

void ModelPanel::resized()
{
    const auto numControls = (int) table.controls.size();
    const auto numMeters = (int) table.meters.size();
    auto rankOf = [&] (int m)
    {
        return m < numControls ? table.controls[(size_t) m].layoutRank
             : m < numControls + numMeters ? table.meters[(size_t) (m - numControls)].layoutRank
                                           : ControlRow::none;
    };
    for (int m : orderedMembers ((int) members.size(), rankOf))
    {
        if (m >= numControls + numMeters && table.steppers[(size_t) (m - numControls - numMeters)].placedWhenBuilt)
            continue;
        auto& member = *members[(size_t) m];
        const auto bounds = memberBounds[(size_t) m];
        member.setBounds (bounds);
        // verticalFlip (h) maps y to h - y in the panel's coordinates. For a member at y 100 with
        // height 40, h is 240, so its top edge goes to 140 and its bottom edge to 100: it is
        // mirrored in its own place. The value depends on the bounds, so it is worked out again at
        // each layout.
        if (m >= numControls && m < numControls + numMeters && table.meters[(size_t) (m - numControls)].mirrored)
            member.setTransform (juce::AffineTransform::verticalFlip ((float) (2 * bounds.getY() + bounds.getHeight())));
    }
    if (linkButton != nullptr)
    {
        const auto& row = table.linkButton;
        linkButton->setBounds (row.x, row.y, row.width, row.height);
    }

    // Film-strip indicators over an opaque part of the background paint it beneath themselves.
    const bool opaqueBackground = background.isValid() && ! background.hasAlphaChannel();
    // Has to follow the loop above, since it reads the bounds just set. They are compared with the
    // image's own pixel rectangle, and an indicator that only partly lies over the image does not
    // count as covered.
    for (const auto& ms : meterStates)
        if (ms.indicator != nullptr)
            ms.indicator->setOverOpaqueParent (opaqueBackground && background.getBounds().contains (ms.indicator->getBounds()));
}

std::vector<juce::Slider*> ModelPanel::getLinkableSliders()
{
    std::vector<juce::Slider*> list;
    // The result follows the table's order but may be shorter, as ids without a row and controls
    // of the other kind are dropped. Unbound controls stay in, because controlIndexOf does not
    // look at the binding.
    for (int id : table.linkableSliders)
        if (const auto i = controlIndexOf (id); i >= 0 && sliders[(size_t) i] != nullptr)
            list.push_back (sliders[(size_t) i]);
    return list;
}

std::vector<juce::Button*> ModelPanel::getLinkableButtons()
{
    std::vector<juce::Button*> list;
    for (int id : table.linkableButtons)
        if (const auto i = controlIndexOf (id); i >= 0 && buttons[(size_t) i] != nullptr)
            list.push_back (buttons[(size_t) i]);
    return list;
}

bool ModelPanel::isBound (int controlIndex) const
{
    return controlIndex >= 0 && controlIndex < (int) controlIds.size() && controlIds[(size_t) controlIndex] != ControlRow::none;
}

// If several rows share an id the first one wins. A negative id never matches, not even a row that
// carries the same negative value.
int ModelPanel::controlIndexOf (int controlId) const
{
    // By the row's id, bound or not: a short list leaves the control unbound, but it is there.
    for (size_t i = 0; i < table.controls.size(); ++i)
        if (table.controls[i].controlId == controlId && controlId >= 0)
            return (int) i;
    return -1;
}

//==============================================================================
void ModelPanel::sliderValueChanged (juce::Slider* slider)
{
    const auto it = std::find (sliders.begin(), sliders.end(), slider);
    if (it != sliders.end())
        applyLampRules (LampRule::sliderValue, (int) (it - sliders.begin()), slider->getValue());
    // Reached for every slider, including one that is not in the table, such as a child added by a
    // model class. The lamps have their new state before the base does its linking.
    EquipComp::sliderValueChanged (slider);
}

void ModelPanel::buttonClicked (juce::Button* button)
{
    // stepperButtons and table.steppers run in parallel, so the position of the button gives its
    // row.
    for (size_t s = 0; s < stepperButtons.size(); ++s)
        if (button == stepperButtons[s])
            step (table.steppers[s]);
    if (button != nullptr && button == linkButton.get())
        UrlOpener::open (table.linkButton.linkName);
    const auto it = std::find (buttons.begin(), buttons.end(), button);
    if (it != buttons.end())
        applyLampRules (LampRule::switchState, (int) (it - buttons.begin()), button->getToggleState() ? 1.0 : 0.0);
    EquipComp::buttonClicked (button);
}

void ModelPanel::applyLampRules (LampRule::Source source, int control, double value)
{
    // Several rules may share one source. They run in table order, so when two of them set the
    // same meter the later one decides.
    for (const auto& rule : table.lampRules)
        if (rule.source == source && rule.control == control)
            applyLamp (rule, value);
}

int ModelPanel::watchFor (int controlId)
{
    const auto& params = getUnitParams();
    if (controlId < 0 || controlId >= (int) params.size())
        return -1;
    // Rules that read the same parameter share one watch, so a change is noted once however many
    // lamps depend on it.
    for (size_t w = 0; w < watchedControls.size(); ++w)
        if (watchedControls[w] == controlId)
            return (int) w;
    const auto* p = params[(size_t) controlId];
    // Held by pointer because atomics cannot be moved, which a growing vector would require of its
    // elements.
    watches.push_back (std::make_unique<ParameterWatch>());
    // getValue() is normalised to 0..1, while the rules compare with values in the parameter's own
    // range: in a linear range of 0 to 4, a normalised 0.75 is stored as 3.
    watches.back()->value.store (p->convertFrom0to1 (p->getValue()));
    // Only the address of the parameter's own id string is kept, so the parameter has to outlive
    // the watch.
    watchedIds.push_back (&p->paramID);
    watchedControls.push_back (controlId);
    return (int) watches.size() - 1;
}

void ModelPanel::applyLamp (const LampRule& rule, double value, double alsoValue)
{
    if (rule.meter < 0 || rule.meter >= (int) meterStates.size())
        return;
    const auto& ms = meterStates[(size_t) rule.meter];
    // 2.4 matches a target of 2, while 2.5 rounds away from zero and matches 3. A NaN or an
    // infinity matches nothing.
    const auto roundsTo = [] (double v, int target) { return std::isfinite (v) && std::round (v) == (double) target; };
    int state = 0;
    // The tests go from the most specific to the most general. A second control that does not
    // match forces the lamp off before the first value is looked at. With whenAnyOf, bit n stands
    // for value n: a mask of 10 (binary 1010) lights at 1 and 3 but not at 2. The range is checked
    // before the shift because shifting by a negative or too large count is undefined.
    if (rule.alsoControl != LampRule::none && ! roundsTo (alsoValue, rule.alsoWhen))
        state = 0;
    else if (rule.whenValue != LampRule::any)
        state = roundsTo (value, rule.whenValue) ? 1 : 0;
    else if (rule.whenAnyOf != 0)
        state = std::isfinite (value) && std::round (value) >= 0.0 && std::round (value) < 32.0
                        && ((rule.whenAnyOf >> (int) std::round (value)) & 1u) != 0
                    ? 1 : 0;
    else if (ms.indicator != nullptr)
        state = MeterMath::frameForIndex (value, ms.indicator->getNumFrames());
    else
        state = value >= 0.5 ? 1 : 0;
    showMeterState (rule.meter, state, false);
}

//==============================================================================
void ModelPanel::parameterChanged (const juce::String& parameterID, float newValue)
{
    EquipComp::parameterChanged (parameterID, newValue);
    bool noted = false;
    for (size_t w = 0; w < watches.size(); ++w)
    {
        if (*watchedIds[w] == parameterID)
        {
            // The value is stored before the flag is raised, so when handleAsyncUpdate sees the
            // flag it reads this value or a newer one, never the one before it.
            watches[w]->value.store (newValue);
            watches[w]->pending.store (true);
            noted = true;
        }
    }
    // A pre-allocated message: posting it takes the message queue's lock for a moment, and
    // posts nothing while one is already pending.
    if (noted)
        triggerAsyncUpdate();
}

void ModelPanel::handleAsyncUpdate()
{
    // Every watch that changed is taken first, so a rule that reads two parameters changed in
    // one turn is applied once, with both latest values.
    // (A panel watches a few parameters; past 64 a shared bit only applies a rule once more.)
    std::uint64_t changed = 0;
    // The exchange clears the flag before the value is read. A change that arrives in between
    // raises it again and brings another update, so no change is lost.
    for (size_t w = 0; w < watches.size(); ++w)
        if (watches[w]->pending.exchange (false))
            changed |= (std::uint64_t) 1 << (w % 64);
    for (size_t i = 0; i < table.lampRules.size(); ++i)
    {
        const auto [first, second] = ruleWatches[i];
        if (first < 0)
            continue;
        const auto bitOf = [] (int w) { return (std::uint64_t) 1 << (w % 64); };
        // Watch 3 is bit 8, and a rule runs when either of its watches has changed. The second
        // index is tested first, since bitOf (-1) would shift by a negative count.
        if ((changed & bitOf (first)) == 0 && (second < 0 || (changed & bitOf (second)) == 0))
            continue;
        applyLamp (table.lampRules[i], watches[(size_t) first]->value.load(),
                   second < 0 ? 0.0 : watches[(size_t) second]->value.load());
    }
}

//==============================================================================
void ModelPanel::updateIndicators()
{
    for (size_t i = 0; i < meterStates.size(); ++i)
        refreshMeter ((int) i, table.meters[i].repaintAlways);
}

void ModelPanel::refreshMeter (int meterIndex, bool force)
{
    const auto& row = table.meters[(size_t) meterIndex];
    if (row.encoding == MeterRow::noEncoding)
    {
        // Set by lamp rules or lit for good: a refresh only repaints it, where its row asks.
        if (force)
            members[table.controls.size() + (size_t) meterIndex]->repaint();
        return;
    }
    // Without a unit the value is 0.0, and it still goes through the row's encoding.
    const auto v = equip != nullptr ? equip->getIndicator (row.indicatorIndex) : 0.0;
    const auto& ms = meterStates[(size_t) meterIndex];
    // Elements other than film strips count as having two frames, off and on, for the encodings
    // that need a frame count.
    const auto frames = ms.indicator != nullptr ? ms.indicator->getNumFrames() : 2;

    int state = 0;
    // Masks travel through the int state and are cast back to unsigned for an LEDArray in
    // showMeterState. The mask and brightness encodings do not depend on the number of frames.
    switch (row.encoding)
    {
        case MeterRow::level:       state = MeterMath::levelFrame (v, frames); break;
        case MeterRow::ladder:      state = MeterMath::ladderFrame (v, row.bits, frames); break;
        case MeterRow::highestBit:  state = MeterMath::highestBitFrame (v, frames); break;
        case MeterRow::bitmask:     state = (int) MeterMath::bitmask (v); break;
        case MeterRow::brightness:  state = MeterMath::lampBrightness (v); break;
        case MeterRow::magnitude:   state = (int) MeterMath::magnitudeMask (v); break;
        case MeterRow::noEncoding:  return;
    }
    showMeterState (meterIndex, state, force);
}

void ModelPanel::showMeterState (int meterIndex, int state, bool force)
{
    auto& ms = meterStates[(size_t) meterIndex];
    // Used only to decide on the repaint below. The state is passed on even when it is equal,
    // because an indicator that follows a parameter can change its frame without `shown` being
    // updated.
    const bool changed = ms.shown != state;
    ms.shown = state;

    // The same number means something different to each element: a frame, on or off, a bit mask, a
    // level or a value. A fill level keeps only its low 8 bits, so it has to lie in 0 to 255; 256
    // would show as 0.
    if (ms.indicator != nullptr)
        ms.indicator->setFrame (state);
    else if (ms.led != nullptr)
        ms.led->setOn (state != 0);
    else if (ms.array != nullptr)
        ms.array->setBits ((std::uint32_t) state);
    else if (ms.fill != nullptr)
        ms.fill->setLevel ((std::uint8_t) state);
    else if (ms.bitmap != nullptr)
        ms.bitmap->setValue (state);

    // The elements repaint what changed themselves; a fill lamp only stores its level.
    if (force || (changed && ms.fill != nullptr))
        members[table.controls.size() + (size_t) meterIndex]->repaint();
}
