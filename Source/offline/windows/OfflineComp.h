#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Session;

/** The offline strip along the window's bottom: arm, load, process, save. For now an empty component.

    Ownership: owned by the plug-in window. Message thread only. */
class OfflineComp : public juce::Component
{
public:
    OfflineComp (Session* session, juce::Component* batchPanel);  // [message]

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OfflineComp)
};
