#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** The reverb unit's value display lists: for every knob setting, the text the panel shows for
    each value (row v belongs to value v), and for Wet Mix and Dry Mix also the device value the
    system block carries for each level.

    Each list is built on first use and never changed afterwards; readers get a const reference
    and copy what they keep. A value outside 0 to size - 1 has no row: readers test it first.
    Rolloff and Early Rolloff share rolloffValueToText(); Wet Mix and Dry Mix share
    wetDryMixValueToText().

    [any] safe from any thread (the first call builds the list under the language's
    initialisation guard). */

/** One row of the wet/dry list: the text shown and the number the unit receives. */
struct BricLevel
{
    juce::String text;
    int deviceValue;
};

using BricTextList = std::vector<juce::String>;

const BricTextList& modulationValueToText();
const BricTextList& diffusionValueToText();
const BricTextList& densityValueToText();
const BricTextList& vlfValueToText();
const BricTextList& sizeValueToText();
const BricTextList& rolloffValueToText();
const BricTextList& earlySelectValueToText();
const BricTextList& earlyReverbMixValueToText();
const BricTextList& delayLevelValueToText();
const BricTextList& delayModValueToText();
const BricTextList& lfRtMultValueToText();
const BricTextList& lfRtXoverValueToText();
const BricTextList& hfRtMultValueToText();
const BricTextList& hfRtXoverValueToText();
const std::vector<BricLevel>& wetDryMixValueToText();

/** The device value of a Wet Mix or Dry Mix index: the list's device value for an index that has
    a row, otherwise the index itself. */
int wetDryDeviceValue (int index);
