#include "panels/UnitPresets.h"

#include "panels/EquipComp.h"
#include "panels/PanelTexts.h"
#include "panels/PresetStore.h"

#include <utility>

namespace
{
juce::String nameOf (const juce::XmlElement& preset)
{
    return preset.getStringAttribute (PanelText::presetName);
}

/** The first child of the model element named `name` exactly, or null. */
juce::XmlElement* findPreset (juce::XmlElement* model, const juce::String& name)
{
    if (model == nullptr || name.isEmpty())
        return nullptr;
    for (auto* preset : model->getChildIterator())
        if (nameOf (*preset) == name)
            return preset;
    return nullptr;
}

/** The model element of the kind that a selector id stands for, or null (no such kind, none in
    the file). */
juce::XmlElement* modelElementFor (const EquipComp& panel, int itemId)
{
    if (itemId >= UnitPresets::userFirstId - 1)
        return panel.getUserUnitPresets();
    if (itemId >= UnitPresets::factoryFirstId - 1)
        return panel.getFactoryUnitPresets();
    return nullptr;
}
} // namespace

void UnitPresets::fillSelector (juce::ComboBox& selector, const EquipComp& panel)
{
    JUCE_ASSERT_MESSAGE_THREAD
    selector.clear (juce::dontSendNotification);

    juce::StringArray factoryNames, userNames;
    if (const auto& store = panel.getPresetStore())
    {
        const juce::ScopedLock sl (store->getLock());
        if (auto* model = panel.getFactoryUnitPresets())
            for (auto* preset : model->getChildIterator())
                factoryNames.add (nameOf (*preset));
        if (auto* model = panel.getUserUnitPresets())
            for (auto* preset : model->getChildIterator())
                userNames.add (nameOf (*preset));
    }

    selector.setVisible (! factoryNames.isEmpty() || ! userNames.isEmpty());

    // A nameless preset gets no item; the ones after it keep the ids of their positions. The
    // separator stands between two groups of items only.
    for (int i = 0; i < factoryNames.size(); ++i)
        if (factoryNames[i].isNotEmpty())
            selector.addItem (factoryNames[i], factoryFirstId + i);
    bool separated = false;
    for (int i = 0; i < userNames.size(); ++i)
    {
        if (userNames[i].isEmpty())
            continue;
        if (! std::exchange (separated, true))
            selector.addSeparator(); // the menu adds none while it is still empty
        selector.addItem (userNames[i], userFirstId + i);
    }

    selector.setTextWhenNothingSelected (PanelText::presetsPrompt);
}

bool UnitPresets::recallChosen (const juce::ComboBox& selector, EquipComp& panel)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto& store = panel.getPresetStore();
    if (store == nullptr)
        return false;

    // The recall sets host parameters, whose listeners may reach the store again: recall from a
    // copy, outside the lock.
    std::unique_ptr<juce::XmlElement> preset;
    {
        const juce::ScopedLock sl (store->getLock());
        if (auto* found = findPreset (modelElementFor (panel, selector.getSelectedId()), selector.getText()))
            preset = std::make_unique<juce::XmlElement> (*found);
    }
    if (preset == nullptr)
        return false;
    panel.recallParamatersFromPreset (preset.get());
    return true;
}

bool UnitPresets::saveNew (EquipComp& panel, const juce::String& name)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto& store = panel.getPresetStore();
    if (store == nullptr || name.isEmpty())
        return false;

    auto preset = std::make_unique<juce::XmlElement> (PanelText::presetPreset);
    preset->setAttribute (PanelText::presetName, name);
    panel.storeParametersToPreset (preset.get());
    {
        const juce::ScopedLock sl (store->getLock());
        auto* model = panel.getUserUnitPresets();
        if (model == nullptr)
            return false;
        model->addChildElement (preset.release());
    }
    store->writeUserFile();
    return true;
}

bool UnitPresets::deleteShown (juce::ComboBox& selector, EquipComp& panel)
{
    JUCE_ASSERT_MESSAGE_THREAD
    bool removed = false;
    if (const auto& store = panel.getPresetStore())
    {
        bool write = false;
        {
            const juce::ScopedLock sl (store->getLock());
            if (auto* model = panel.getUserUnitPresets())
            {
                write = true;
                // Only a shown user preset is deleted, never a user preset that merely shares
                // the name of a shown factory preset.
                if (selector.getSelectedId() >= userFirstId)
                    if (auto* preset = findPreset (model, selector.getText()))
                    {
                        model->removeChildElement (preset, true);
                        removed = true;
                    }
            }
        }
        if (write)
            store->writeUserFile();
    }
    fillSelector (selector, panel);
    return removed;
}

void UnitPresets::startNaming (juce::Label& nameLabel)
{
    JUCE_ASSERT_MESSAGE_THREAD
    nameLabel.setText ({}, juce::dontSendNotification);
    nameLabel.setVisible (true);
    nameLabel.showEditor();
}

bool UnitPresets::finishNaming (juce::Label& nameLabel, juce::ComboBox& selector, EquipComp& panel)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const bool stored = saveNew (panel, nameLabel.getText());
    nameLabel.setText ({}, juce::dontSendNotification);
    nameLabel.setVisible (false);
    fillSelector (selector, panel);
    return stored;
}
