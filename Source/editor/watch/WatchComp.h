#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class Session;

/** The per-server watch list right of the top panel. For now an empty component.

    Ownership: owned by the plug-in window. Message thread only. */
class WatchComp : public juce::Component
{
public:
    WatchComp (Session* session, juce::String serverName, juce::LookAndFeel* lookAndFeel);  // [message]

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WatchComp)
};
