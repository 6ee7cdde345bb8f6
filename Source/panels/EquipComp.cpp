/*
 * Draws a unit's plate, runs the timer that refreshes its indicators, and keeps pairs of its
 * controls in step. The constructor loads the image, looks up the model's presets and may start
 * the timer; detach ends the refresh before it lets go of the parameters. setLink aligns each
 * second control to its first and registers the panel as their listener, after which
 * sliderValueChanged and buttonClicked carry changes in both directions for as long as linkMode
 * allows it.
 */
#include "panels/EquipComp.h"

#include "panels/ModelOptions.h"
#include "panels/frames/PlateDraw.h"
#include "panels/PanelTexts.h"
#include "panels/PresetStore.h"
#include "session/Equip.h"
#include "settings/ImageStore.h"
#include "settings/Paths.h"

EquipComp::EquipComp (const PanelContext& c, std::shared_ptr<Equip> e, const juce::String& backgroundImage)
    : ControlMgr (c, std::move (e))
{
    // Loaded before the null check, so a panel without a unit still gets its plate.
    background = ImageStore::fromFile (
        Paths::getMachineLibraryFolder().getChildFile (equipmentFiles + backgroundImage));

    if (equip == nullptr)
        return;

    presets = PresetStore::getDefault();
    {
        const juce::ScopedLock sl (presets->getLock());
        factoryUnitPresets = presets->findUnitPresets (PresetStore::factory, equip->model);
        userUnitPresets = presets->findUnitPresets (PresetStore::user, equip->model);
    }

    if (equip->getNumIndicators() > 0 && ModelOptions::forModel (equip->model).refreshesIndicators)
    {
        startTimer (indicatorTimerId, indicatorIntervalMs);
        // Starting a running timer restarts its countdown, so after each call from the beat the
        // next refresh comes a full interval later.
        beat.join ([this] { startTimer (indicatorTimerId, indicatorIntervalMs); });
    }
}

EquipComp::~EquipComp()
{
    detach();
}

void EquipComp::detach()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    beat.leave();
    // The beat has to be left first, because its callback would start this timer again.
    stopTimer (indicatorTimerId);
    detachBridge();
}

//==============================================================================
void EquipComp::paint (juce::Graphics& g)
{
    PlateDraw::drawAt (g, background, 0, 0); // nothing for an invalid image or an empty clip

    // The border only where the clip reaches it: a meter's rows lie well inside it.
    if (! getLocalBounds().reduced (1).contains (g.getClipBounds()))
    {
        // On a 400 by 100 panel the inner area is 398 by 98 at (1, 1): a clip starting at x = 0
        // draws the frame, one inside that area skips it.
        g.setColour (juce::Colours::black);
        g.drawRect (getLocalBounds().toFloat(), 1.0f);
    }
}

void EquipComp::appendToRackPreset (juce::XmlElement* single) const
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    if (single == nullptr)
        return;
    // Without a unit the parameter list is empty too, so the element is left as it came.
    if (equip != nullptr)
    {
        single->setAttribute (PanelText::presetName, equip->shortName);
        single->setAttribute (PanelText::presetUnitId, equip->id);
    }
    storeParametersToPreset (single);
}

std::vector<juce::Slider*> EquipComp::getLinkableSliders() { return {}; }
std::vector<juce::Button*> EquipComp::getLinkableButtons() { return {}; }
void EquipComp::updateIndicators() {}

void EquipComp::timerCallback (int timerID)
{
    if (timerID == indicatorTimerId)
        updateIndicators();
    else
        ControlMgr::timerCallback (timerID);
}

//==============================================================================
void EquipComp::setLink (int mode)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    linkMode = mode;

    if (mode == linkAbsolute || mode == linkRelative)
    {
        for (auto& pair : linkedSliders)
        {
            // With first at 3 and second at 5, Relative stores 2 and leaves second at 5; Absolute
            // stores 0 and moves it to 3.
            pair.offset = mode == linkAbsolute ? 0.0f : (float) (pair.second->getValue() - pair.first->getValue());
            pair.second->setValue (pair.first->getValue() + pair.offset, juce::sendNotificationAsync);
        }
        for (auto& pair : linkedButtons)
            pair.second->setToggleState (pair.first->getToggleState(), juce::sendNotificationSync);
        // On a first link the buttons' synchronous clicks above happen before the panel listens.
        // Going from Absolute straight to Relative adds the same listeners again, which has no
        // effect.
        listenToPairs (true);
    }
    else if (mode == linkNone)
    {
        listenToPairs (false);
    }
    linkModeChanged();
}

void EquipComp::listenToPairs (bool listen)
{
    listenToLinkPairs (linkedSliders, linkedButtons, this, this, listen);
}

void EquipComp::listenToLinkPairs (const std::vector<SliderPair>& sliders, const std::vector<ButtonPair>& buttons,
                                   juce::Slider::Listener* sliderListener, juce::Button::Listener* buttonListener,
                                   bool listen)
{
    // Both members of a pair must be set, as neither is checked for null.
    for (const auto& pair : sliders)
        for (auto* slider : { pair.first, pair.second })
            listen ? slider->addListener (sliderListener) : slider->removeListener (sliderListener);
    for (const auto& pair : buttons)
        for (auto* button : { pair.first, pair.second })
            listen ? button->addListener (buttonListener) : button->removeListener (buttonListener);
}

void EquipComp::sliderValueChanged (juce::Slider* slider)
{
    // Needed besides the listener removal: setLink with an unknown mode leaves the listeners
    // registered.
    if (linkMode != linkAbsolute && linkMode != linkRelative)
        return;

    for (auto& pair : linkedSliders)
    {
        // With offset 2, first moving to 4 sends second to 6. Second's own notification then sets
        // first to 6 - 2 = 4, which it already holds, so no further notification follows and the
        // echo ends.
        if (slider == pair.first)
            pair.second->setValue (slider->getValue() + pair.offset, juce::sendNotificationAsync);
        else if (slider == pair.second)
            pair.first->setValue (slider->getValue() - pair.offset, juce::sendNotificationAsync);
    }
}

void EquipComp::buttonClicked (juce::Button* button)
{
    if (linkMode != linkAbsolute && linkMode != linkRelative)
        return;

    for (auto& pair : linkedButtons)
    {
        // The partner's click comes back here at once, but setting a state the button already has
        // notifies nobody, so the recursion stops.
        if (button == pair.first)
            pair.second->setToggleState (button->getToggleState(), juce::sendNotificationSync);
        else if (button == pair.second)
            pair.first->setToggleState (button->getToggleState(), juce::sendNotificationSync);
    }
}
