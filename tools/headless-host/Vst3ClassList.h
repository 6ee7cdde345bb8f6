#pragma once

#include <juce_core/juce_core.h>

/** Prints the classes that a VST3 bundle's factory offers (class id, category, name), read
    straight from the bundle's own module, which the host has already loaded. Stateless. */
class Vst3ClassList
{
public:
    /** Prints one "class" line per class; returns false (after an "error" line) when the module's
        factory cannot be reached. */
    static bool print (const juce::File& bundle);
};
