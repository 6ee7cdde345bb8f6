/*
 * Keeps two unit panels in step under one title bar. The constructor recalls each unit's values,
 * pairs the controls by index and only then applies the link mode, so linking starts from the
 * recalled values. After that, a change in either control of a pair arrives in a listener
 * callback, which sets the partner; the partner's own callback normally finds nothing left to
 * change and the exchange ends. Both panels stay children of the title bar, and the view switch
 * swaps which one has a size.
 */
#include "rack/DualTitleComp.h"

#include "Artwork.h"
#include "panels/PanelTexts.h"
#include "session/Equip.h"

#include <algorithm>

namespace
{
void recallUnit (EquipComp& panel, const juce::XmlElement* entry)
{
    panel.recallParamatersFromPreset (entry);
}

// Fewer than two children means no recall for either unit, so one side is not loaded without the
// other.
bool hasPair (const juce::XmlElement* entry)
{
    return entry != nullptr && entry->getNumChildElements() >= 2;
}
} // namespace

DualTitleComp::DualTitleComp (int slot_, Session* session_, std::shared_ptr<EquipComp> left,
                              std::shared_ptr<EquipComp> right, const juce::XmlElement* entry)
    : TitleComp (slot_, session_),
      viewSwitch (Artwork::view_switch_png, Artwork::view_switch_pngSize)
{
    jassert (left != nullptr && right != nullptr); // the rack strip builds panels for both units first
    leftPanel = std::move (left);
    rightPanel = std::move (right);
    // Set before the refresh, because the preset selector follows the shown panel.
    panel = leftPanel;
    refreshPresetSelector();

    // No pair is linked yet, so each unit takes its own values without moving the other.
    if (hasPair (entry))
    {
        recallUnit (*leftPanel, entry->getChildElement (0));
        recallUnit (*rightPanel, entry->getChildElement (1));
    }

    addAndMakeVisible (*leftPanel);
    addAndMakeVisible (*rightPanel);
    addGainStrips (false, leftPanel->getEquip().get());
    linkMode = EquipComp::linkNone;
    linkSelector.setVisible (true);

    viewLabel.setText (PanelText::viewCaption, juce::dontSendNotification);
    viewLabel.setFont (juce::Font (14.0f, juce::Font::plain));
    viewLabel.setJustificationType (juce::Justification::left);
    // An attached label moves with the switch, so resized() places only the switch.
    viewLabel.attachToComponent (&viewSwitch, true);
    viewSwitch.addListener (this);
    addAndMakeVisible (viewSwitch);
    keepBarInFront();

    // Controls beyond the shorter list stay unpaired.
    const auto leftSliders = leftPanel->getLinkableSliders();
    const auto rightSliders = rightPanel->getLinkableSliders();
    // With 5 and 4 sliders, 4 pairs are made. The offset stays 0 until applyLinkMode() works it
    // out.
    for (size_t i = 0; i < std::min (leftSliders.size(), rightSliders.size()); ++i)
        linkedSliders.push_back ({ leftSliders[i], rightSliders[i], 0.0f });
    const auto leftButtons = leftPanel->getLinkableButtons();
    const auto rightButtons = rightPanel->getLinkableButtons();
    for (size_t i = 0; i < std::min (leftButtons.size(), rightButtons.size()); ++i)
        linkedButtons.push_back ({ leftButtons[i], rightButtons[i] });

    // The selector kept the slot's Link value: the pairs follow it from the start.
    applyLinkMode (linkSelector.getSelectedId());
}

DualTitleComp::~DualTitleComp()
{
    // The pair lists hold plain pointers to the panels' controls, so this must come before the
    // panels are released.
    listenToPairs (false);
    viewSwitch.removeListener (this);
    rightPanel.reset();
    leftPanel.reset();
}

//==============================================================================
void DualTitleComp::resized()
{
    TitleComp::resized();
    const int w = getWidth();
    const int h = getHeight();

    const auto& switchImage = viewSwitch.getImage();
    viewSwitch.setSize (switchImage.getWidth(), switchImage.getHeight() / 2);
    viewSwitch.setCentrePosition (w / 2 + 4, h - 17);

    const bool right = viewSwitch.getToggleState();
    const auto& unit = leftPanel->getEquip();
    const auto name = unit != nullptr ? unit->longName : juce::String();
    // A name such as "Comp (#2)" is cut at 4 to "Comp"; without the marker indexOf gives -1 and
    // the name stays whole.
    const int cut = name.indexOf (PanelText::unitNumberStart);
    titleLabel.setText ((cut >= 0 ? name.substring (0, cut) : name) + (right ? PanelText::rightSide : PanelText::leftSide),
                        juce::dontSendNotification);

    // Size first, then centre, since centring works from the current size: with w = 1000 a panel
    // 600 wide starts at 502 - 300 = 202.
    for (auto* p : { leftPanel.get(), rightPanel.get() })
    {
        if (p == panel.get())
            p->setSize (p->getBackground().getWidth(), p->getBackground().getHeight());
        else
            p->setSize (0, 0);
        p->setCentrePosition (w / 2 + 2, h / 2);
    }
}

void DualTitleComp::appendToRackPreset (juce::XmlElement* parent)
{
    if (parent == nullptr)
        return;
    // The left unit must be written first: recalling takes child 0 as left and child 1 as right.
    auto* dual = parent->createNewChildElement (PanelText::presetDual);
    leftPanel->appendToRackPreset (dual->createNewChildElement (PanelText::presetSingle));
    rightPanel->appendToRackPreset (dual->createNewChildElement (PanelText::presetSingle));
}

void DualTitleComp::recallPreset (juce::XmlElement* entry)
{
    if (! hasPair (entry))
        return;
    recallUnit (*leftPanel, entry->getChildElement (0));
    recallUnit (*rightPanel, entry->getChildElement (1));
}

//==============================================================================
void DualTitleComp::comboBoxChanged (juce::ComboBox* box)
{
    if (box == &linkSelector)
        applyLinkMode (linkSelector.getSelectedId());
    TitleComp::comboBoxChanged (box);
}

// The left panel leads when a link is made. With left at 3 and right at 5, Absolute sets the
// offset to 0 and moves the right to 3; Relative stores an offset of 2 and leaves the right at 5.
// The offset is measured only here, so a later change of mode measures it afresh.
void DualTitleComp::applyLinkMode (int mode)
{
    linkMode = mode;
    if (mode == EquipComp::linkAbsolute || mode == EquipComp::linkRelative)
    {
        for (auto& pair : linkedSliders)
        {
            pair.offset = mode == EquipComp::linkAbsolute ? 0.0f : (float) (pair.second->getValue() - pair.first->getValue());
            pair.second->setValue (pair.first->getValue() + pair.offset, juce::sendNotificationAsync);
        }
        // Button pairs have no offset: both link modes make the right button equal to the left.
        for (auto& pair : linkedButtons)
            pair.second->setToggleState (pair.first->getToggleState(), juce::sendNotificationSync);
        // A change between Absolute and Relative comes here with the listeners already added; a
        // JUCE listener list holds each listener once.
        listenToPairs (true);
    }
    else if (mode == EquipComp::linkNone)
    {
        listenToPairs (false);
    }
}

void DualTitleComp::listenToPairs (bool listen)
{
    EquipComp::listenToLinkPairs (linkedSliders, linkedButtons, this, this, listen);
}

void DualTitleComp::buttonClicked (juce::Button* button)
{
    if (button == &viewSwitch)
    {
        panel = viewSwitch.getToggleState() ? rightPanel : leftPanel;
        // Id 0 selects nothing: the entry chosen for the other panel no longer applies, and
        // without a notification no preset is loaded.
        presetSelector.setSelectedId (0, juce::dontSendNotification);
        // The title bar's bounds have not changed, so JUCE would not call this itself; it swaps
        // the panel sizes and the side in the title.
        resized();
        repaint();
    }
    else if (linkMode == EquipComp::linkAbsolute || linkMode == EquipComp::linkRelative)
    {
        // JUCE sends no click when the toggle state is already the wanted one, so the two buttons
        // do not keep setting each other.
        for (auto& pair : linkedButtons)
        {
            if (button == pair.first)
                pair.second->setToggleState (button->getToggleState(), juce::sendNotificationSync);
            else if (button == pair.second)
                pair.first->setToggleState (button->getToggleState(), juce::sendNotificationSync);
        }
    }
    TitleComp::buttonClicked (button);
}

void DualTitleComp::sliderValueChanged (juce::Slider* slider)
{
    if (linkMode != EquipComp::linkAbsolute && linkMode != EquipComp::linkRelative)
        return;

    // With offset 2, left moved to 4 puts right at 6; right's callback then asks left for 6 - 2 =
    // 4, which it already has, so no further notification follows.
    for (auto& pair : linkedSliders)
    {
        if (slider == pair.first)
            pair.second->setValue (slider->getValue() + pair.offset, juce::sendNotificationAsync);
        else if (slider == pair.second)
            pair.first->setValue (slider->getValue() - pair.offset, juce::sendNotificationAsync);
    }
}
