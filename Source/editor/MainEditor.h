#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

class Session;

/** The plug-in window. For now it shows the rack configuration held in the parameter store's state
    tree (one line per rack position, the selected one marked) and writes a new configuration back
    into that tree. Created by MainProcessor::createEditor; owned by the framework from then on,
    which deletes it when the host closes the window. Never outlives the processor. */
class MainEditor : public juce::AudioProcessorEditor
{
public:
    /** One rack position: the equipment ids of its left and right unit (equal for a single unit). */
    struct RackStrip
    {
        int left = 0;
        int right = 0;
    };

    /** Takes the processor that owns the window and its session (may be null: not connected to
        one yet). Appends an empty "rack" child to the state tree when there is none. */
    MainEditor (juce::AudioProcessor* processor, Session* session);
    ~MainEditor() override;

    //==============================================================================
    // [message]
    /** The rack positions in rack order, read from the state tree. */
    const std::vector<RackStrip>& getStrips() const noexcept { return strips; }
    int getSelectedStrip() const noexcept { return selected; }

    /** Replaces the rack configuration in the state tree: one "pos<N>" child per strip, in order,
        with "left" and "right", and "selected" on the "rack" child. */
    void setRack (const std::vector<RackStrip>& newStrips, int newSelected);

    /** Marks one strip as the selected one (sets only "selected"). */
    void selectStrip (int position);

    void paint (juce::Graphics& g) override;

private:
    juce::ValueTree getRackTree();
    void readRack();

    juce::AudioProcessorValueTreeState* store = nullptr;
    Session* session = nullptr;
    std::vector<RackStrip> strips;
    int selected = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainEditor)
};
