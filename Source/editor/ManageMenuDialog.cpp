#include "editor/ManageMenuDialog.h"

#include "editor/PresetTexts.h"

namespace
{
const juce::Colour black (0xff000000), white (0xffffffff), darkGrey (0xff555555);
} // namespace

ManageMenuDialog::ManageMenuDialog (const juce::XmlElement& level)
    : cancelButton (PresetText::cancel), okButton (PresetText::ok)
{
    actionBox.addItem (PresetText::add, actionAdd);
    actionBox.addItem (PresetText::remove, actionRemove);
    actionBox.setSelectedId (actionAdd, juce::sendNotificationAsync);
    actionBox.addListener (this);
    addAndMakeVisible (actionBox);

    typeBox.addItem (PresetText::preset, typePreset);
    typeBox.addItem (PresetText::category, typeCategory);
    typeBox.setSelectedId (typePreset, juce::sendNotificationAsync);
    addChildComponent (typeBox);

    // Every entry takes its position as its id; one without a name is not listed.
    int position = 0;
    for (auto* child : level.getChildIterator())
    {
        ++position;
        const auto name = child->getStringAttribute (PresetText::name);
        if (name.isNotEmpty())
            existingBox.addItem (name, position);
        entries.add (child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()));
    }
    existingBox.setSelectedId (1, juce::sendNotificationAsync);
    addChildComponent (existingBox);

    nameLabel.setJustificationType (juce::Justification::centredLeft);
    nameLabel.setFont (juce::Font (12.0f));
    nameLabel.setEditable (true, false, false);
    nameLabel.setColour (juce::Label::textColourId, black);
    nameLabel.setColour (juce::Label::textWhenEditingColourId, black);
    nameLabel.setColour (juce::Label::backgroundColourId, white);
    nameLabel.setColour (juce::Label::backgroundWhenEditingColourId, white);
    nameLabel.setColour (juce::Label::outlineColourId, white);
    nameLabel.setColour (juce::Label::outlineWhenEditingColourId, white);
    nameLabel.addListener (this);
    addChildComponent (nameLabel);

    cancelButton.addListener (this);
    okButton.addListener (this);
    addAndMakeVisible (cancelButton);
    addAndMakeVisible (okButton);

    setSize (width, height);
}

ManageMenuDialog::~ManageMenuDialog()
{
    actionBox.removeListener (this);
    cancelButton.removeListener (this);
    okButton.removeListener (this);
    nameLabel.removeListener (this);
}

void ManageMenuDialog::resized()
{
    const int w = getWidth();
    const auto centred = [] (juce::Component& c, int cw, int ch, int x, int y)
    {
        c.setSize (cw, ch);
        c.setCentrePosition (x, y);
    };
    centred (actionBox, 160, 20, w / 2, 30);
    centred (typeBox, 160, 20, w / 2, 60);
    centred (existingBox, 160, 20, w / 2, 60);
    centred (nameLabel, 160, 20, w / 2, 95);
    centred (cancelButton, 60, 20, w / 2 - 50, 135);
    centred (okButton, 60, 20, w / 2 + 50, 135);
}

void ManageMenuDialog::buttonClicked (juce::Button* button)
{
    okPressed = button == &okButton;
    closeDialog (0);
}

void ManageMenuDialog::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &actionBox)
        return;
    const bool adding = actionBox.getSelectedId() == actionAdd;
    typeBox.setVisible (adding);
    nameLabel.setVisible (adding);
    existingBox.setVisible (! adding);
    repaint();
}

void ManageMenuDialog::editorShown (juce::Label*, juce::TextEditor& editor)
{
    editor.setColour (juce::TextEditor::highlightColourId, darkGrey);
}

bool ManageMenuDialog::applyTo (juce::XmlElement& level, const std::function<void (juce::XmlElement&)>& fillPreset) const
{
    if (! okPressed)
        return false;

    if (actionBox.getSelectedId() == actionAdd)
    {
        // Taken as typed: no trimming, and a name may repeat.
        const auto name = nameLabel.getText();
        if (name.isEmpty())
            return false;
        if (typeBox.getSelectedId() == typeCategory)
        {
            level.createNewChildElement (PresetText::category)->setAttribute (PresetText::name, name);
            return true;
        }
        auto preset = std::make_unique<juce::XmlElement> (PresetText::preset);
        preset->setAttribute (PresetText::name, name);
        if (fillPreset)
            fillPreset (*preset);
        level.addChildElement (preset.release());
        return true;
    }

    // Nothing shown (no entry with a name): nothing is removed, not even an unnamed entry.
    const auto shown = existingBox.getText();
    const int position = existingBox.getSelectedId();
    if (shown.isEmpty() || position < 1 || position > entries.size())
        return false;

    // The chosen entry is the one at the chosen position while it is still the entry listed
    // there, whole (a preset and a category of one name, or two presets of one name, are told
    // apart by their places and contents). Should the level have changed since the dialog
    // opened (presets of another window or process merged in), the entry of that content goes
    // wherever it went; without one, nothing does. Either is logged.
    const auto& listed = entries[position - 1];
    const auto isChosen = [&] (const juce::XmlElement* child) {
        return child != nullptr && child->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()) == listed;
    };
    auto* chosen = level.getChildElement (position - 1);
    if (! isChosen (chosen))
    {
        chosen = nullptr;
        for (auto* child : level.getChildIterator())
            if (isChosen (child))
            {
                chosen = child;
                break;
            }
        juce::Logger::writeToLog (juce::String (" ") + (chosen != nullptr ? PresetText::entryMoved : PresetText::entryGone) + shown);
    }
    if (chosen == nullptr)
        return false;
    level.removeChildElement (chosen, true);
    return true;
}
