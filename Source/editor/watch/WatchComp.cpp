#include "editor/watch/WatchComp.h"

WatchComp::WatchComp (Session*, juce::String, juce::LookAndFeel*) {}
