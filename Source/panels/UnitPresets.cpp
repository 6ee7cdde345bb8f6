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

/** The selector's property that keeps, by item id, the whole text of each listed preset. */
const juce::Identifier listedPresets ("unitPresetsListed");

/** A preset's whole element as one line: what tells two presets of one name apart. */
juce::String contentOf (const juce::XmlElement& preset)
{
    return preset.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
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

/** The preset that the selector's chosen item stands for: the model element's child at the
    item's position while it is still the preset listed there (the same content). Should the
    list have changed since the selector was filled (another panel, instance or process stored or
    removed presets), the preset of that content wherever it went, and the log says so; without
    one, null, logged too. Only presets of the kind of `itemId` are looked at. [store lock held] */
juce::XmlElement* findChosen (const juce::ComboBox& selector, const EquipComp& panel, int itemId)
{
    auto* model = modelElementFor (panel, itemId);
    const int position = itemId - (itemId >= UnitPresets::userFirstId ? UnitPresets::userFirstId : UnitPresets::factoryFirstId);
    if (model == nullptr || position < 0 || selector.getText().isEmpty())
        return nullptr;

    // A selector filled elsewhere carries no contents: the name shown at the place must match.
    const auto listed = selector.getProperties()[listedPresets][juce::Identifier (juce::String (itemId))].toString();
    const auto isListed = [&] (const juce::XmlElement& preset) {
        return listed.isNotEmpty() ? contentOf (preset) == listed : nameOf (preset) == selector.getText();
    };
    if (auto* atPlace = model->getChildElement (position); atPlace != nullptr && isListed (*atPlace))
        return atPlace;

    if (listed.isNotEmpty())
        for (auto* preset : model->getChildIterator())
            if (isListed (*preset))
            {
                juce::Logger::writeToLog (PanelText::presetMoved + selector.getText());
                return preset;
            }
    juce::Logger::writeToLog (PanelText::presetGone + selector.getText());
    return nullptr;
}
} // namespace

void UnitPresets::fillSelector (juce::ComboBox& selector, const EquipComp& panel)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    selector.clear (juce::dontSendNotification);

    juce::StringArray factoryNames, userNames;
    auto* listed = new juce::DynamicObject();
    selector.getProperties().set (listedPresets, juce::var (listed));
    if (const auto& store = panel.getPresetStore())
    {
        const juce::ScopedLock sl (store->getLock());
        const auto list = [&] (juce::XmlElement* model, juce::StringArray& names, int firstId) {
            if (model == nullptr)
                return;
            for (auto* preset : model->getChildIterator())
            {
                listed->setProperty (juce::String (firstId + names.size()), contentOf (*preset));
                names.add (nameOf (*preset));
            }
        };
        list (panel.getFactoryUnitPresets(), factoryNames, factoryFirstId);
        list (panel.getUserUnitPresets(), userNames, userFirstId);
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
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    const auto& store = panel.getPresetStore();
    if (store == nullptr)
        return false;

    // The recall sets host parameters, whose listeners may reach the store again: recall from a
    // copy, outside the lock.
    std::unique_ptr<juce::XmlElement> preset;
    {
        const juce::ScopedLock sl (store->getLock());
        if (auto* found = findChosen (selector, panel, selector.getSelectedId()))
            preset = std::make_unique<juce::XmlElement> (*found);
    }
    if (preset == nullptr)
        return false;
    panel.recallParamatersFromPreset (preset.get());
    return true;
}

bool UnitPresets::saveNew (EquipComp& panel, const juce::String& name)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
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
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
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
                // the name of a shown factory preset or of another user preset.
                if (selector.getSelectedId() >= userFirstId)
                    if (auto* preset = findChosen (selector, panel, selector.getSelectedId()))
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
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    nameLabel.setText ({}, juce::dontSendNotification);
    nameLabel.setVisible (true);
    nameLabel.showEditor();
}

bool UnitPresets::finishNaming (juce::Label& nameLabel, juce::ComboBox& selector, EquipComp& panel)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    const bool stored = saveNew (panel, nameLabel.getText());
    nameLabel.setText ({}, juce::dontSendNotification);
    nameLabel.setVisible (false);
    fillSelector (selector, panel);
    return stored;
}
