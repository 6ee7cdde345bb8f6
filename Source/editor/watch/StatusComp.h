#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Session;

/** The status strip in the window's bottom right corner: cost and balance. For now an empty component.

    Ownership: owned by the plug-in window. Message thread only. */
class StatusComp : public juce::Component
{
public:
    explicit StatusComp (Session* session);  // [message]

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatusComp)
};
