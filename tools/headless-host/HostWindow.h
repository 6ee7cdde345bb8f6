#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>

/** The plug-in's editor in a top-level window of its own, as a DAW shows it (window mode of the
    headless host). Needs a display (DISPLAY). Owned by HeadlessHost for the length of the job;
    closed (and the editor deleted) before the plug-in instance is. Message thread only. */
class HostWindow
{
public:
    /** Opens the editor of the instance; returns null with an error text when the plug-in has
        no editor or no window could be made. */
    static std::unique_ptr<HostWindow> open (juce::AudioProcessor& instance, juce::String& error);

    ~HostWindow();

    juce::Rectangle<int> getBounds() const;

    /** Saves the window's pixels, as the X server shows them, as a PNG file. */
    bool saveScreenshot (const juce::File& file, juce::String& error) const;

private:
    explicit HostWindow (std::unique_ptr<juce::AudioProcessorEditor> editorToShow);

    /** Leaves the keyboard focus of this window with the frame, never with the component that
        embeds the plug-in's view, so that the plug-in alone moves X's input focus into it. */
    void keepKeyboardFocusOffTheView();

    // The top-level window holds the editor as its one child, so that the editor (and with it
    // the plug-in's own view inside) goes before the window it sits in.
    juce::Component frame;
    std::unique_ptr<juce::AudioProcessorEditor> editor;

    JUCE_DECLARE_NON_COPYABLE (HostWindow)
};
