#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Offline;

/** The batch window over the offline engine: a list of files processed one after the other. For now an empty component.

    Ownership: owned by the plug-in window. Message thread only. */
class BatchComp : public juce::Component
{
public:
    explicit BatchComp (Offline* offline);  // [message]

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BatchComp)
};
