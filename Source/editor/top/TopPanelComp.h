#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Session;

/** The window's top panel: sign-in fields, server choice, buffer and format choices, Connect. For now an empty component.

    Ownership: owned by the plug-in window. Message thread only. */
class TopPanelComp : public juce::Component
{
public:
    explicit TopPanelComp (Session* session);  // [message]

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TopPanelComp)
};
