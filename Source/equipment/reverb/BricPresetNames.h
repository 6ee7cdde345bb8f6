#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The menu texts of the reverb unit's factory programs: 12 category labels, each exactly 8
    characters (blank-padded), and for each category the list of its program names, each exactly
    15 characters (blank-padded), 236 in all. Entry j of list b is the factory program with row
    index (sizes of lists 0 to b - 1) + j.

    Built on first use and never changed. [any] safe from any thread. */

const std::vector<juce::String>& presetCategory();
const std::vector<std::vector<juce::String>>& presetProgs();
