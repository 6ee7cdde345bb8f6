#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Session;

/** The content of the settings dialog (400 x 420). For now an empty component.

    Ownership: owned by the top panel; the dialog that shows it does not own it. Message thread only. */
class Settings : public juce::Component
{
public:
    explicit Settings (Session* session);  // [message]

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Settings)
};
