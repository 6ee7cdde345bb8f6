#include "editor/MainEditor.h"

#include "processor/MainProcessor.h"
#include "params/StateKeys.h"

MainEditor::MainEditor (juce::AudioProcessor* processorToUse, Session* sessionToUse)
    : juce::AudioProcessorEditor (processorToUse), session (sessionToUse)
{
    if (auto* owner = dynamic_cast<MainProcessor*> (processorToUse))
        store = &owner->getParameterStore();

    readRack();
    setSize (640, 360);
}

MainEditor::~MainEditor() = default;

juce::ValueTree MainEditor::getRackTree()
{
    if (store == nullptr || ! store->state.isValid())
        return {};

    auto rack = store->state.getChildWithName (StateKeys::rack);
    if (! rack.isValid())
    {
        rack = juce::ValueTree (StateKeys::rack);
        store->state.appendChild (rack, nullptr);
    }
    return rack;
}

void MainEditor::readRack()
{
    strips.clear();
    const auto rack = getRackTree();

    for (const auto& child : rack)
        strips.push_back ({ (int) child.getProperty (StateKeys::left, 0), (int) child.getProperty (StateKeys::right, 0) });

    selected = rack.isValid() ? (int) rack.getProperty (StateKeys::selected, 0) : 0;
}

void MainEditor::setRack (const std::vector<RackStrip>& newStrips, int newSelected)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto rack = getRackTree();
    if (! rack.isValid())
        return;

    rack.removeAllChildren (nullptr);
    for (size_t i = 0; i < newStrips.size(); ++i)
    {
        juce::ValueTree pos ("pos" + juce::String ((int) i));
        pos.setProperty (StateKeys::left, newStrips[i].left, nullptr);
        pos.setProperty (StateKeys::right, newStrips[i].right, nullptr);
        rack.appendChild (pos, nullptr);
    }
    rack.setProperty (StateKeys::selected, newSelected, nullptr);

    // the session sends the new configuration to the server once the editor is wired to it
    juce::ignoreUnused (session);

    readRack();
    repaint();
}

void MainEditor::selectStrip (int position)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto rack = getRackTree();
    if (! rack.isValid())
        return;

    rack.setProperty (StateKeys::selected, position, nullptr);
    selected = position;
    repaint();
}

void MainEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff202428));
    g.setFont (15.0f);

    auto area = getLocalBounds().reduced (12);
    g.setColour (juce::Colours::white);
    g.drawText ("Tessivar", area.removeFromTop (24), juce::Justification::centredLeft);

    for (size_t i = 0; i < strips.size(); ++i)
    {
        const bool isSelected = (int) i == selected;
        g.setColour (isSelected ? juce::Colours::orange : juce::Colours::lightgrey);
        g.drawText (juce::String ((int) i) + ": " + juce::String (strips[i].left)
                        + (strips[i].left != strips[i].right ? " / " + juce::String (strips[i].right) : juce::String()),
                    area.removeFromTop (20), juce::Justification::centredLeft);
    }
}
