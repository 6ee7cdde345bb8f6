#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A framework combo box bound to a choice-like host parameter (the title bar's link and
    mid/side selectors). Its owner adds the items, then binds it with makeAttachment. It draws
    and behaves as the framework's combo box. Owned by the title bar. [message] */
class ComboBoxCustom : public juce::ComboBox
{
public:
    ComboBoxCustom();
    ~ComboBoxCustom() override;

    /** Binds the box to paramID of tree, replacing any earlier binding. The first binding keeps
        the parameter's current value (so opening the window never changes a slot's saved
        selection); a later one gives the new parameter the old parameter's value first. An id
        the store does not hold leaves the box unbound. The flag has no effect. [message] */
    void makeAttachment (juce::AudioProcessorValueTreeState* tree, juce::String paramID, bool);

    const juce::String& getParamID() const noexcept { return paramID; }
    bool isBound() const noexcept { return attachment != nullptr; }

private:
    juce::String paramID;
    std::unique_ptr<juce::AudioProcessorValueTreeState::ComboBoxAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComboBoxCustom)
};
