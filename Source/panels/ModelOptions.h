#pragma once

#include <juce_core/juce_core.h>

/** Where a model's panel and its unit's controls leave the common rule: a model that sends its
    settings itself (as whole program blocks) has none of its controls sent by the control keeper
    or its panel's bridge, and a model that draws its meters itself gets no 30 ms indicator
    refresh from the panel base. Every other model takes the defaults.

    @code
    if (ModelOptions::forModel (unit->model).sendsControls) ...
    auto model = ModelOptions::modelOfUnitKey ("BRIC_M7_1");   // "BRIC_M7"
    @endcode

    A value type; the table behind forModel() is constant. */
struct ModelOptions
{
    bool sendsControls = true;        ///< false: nothing sends the unit's controls one by one
    bool refreshesIndicators = true;  ///< false: the panel base never runs the indicator refresh

    // [any]
    /** The options of a model id (exact text); an unknown model gets the defaults. */
    static ModelOptions forModel (const juce::String& model);

    /** The model id of a unit key: the key up to its last underscore ("UA_1176_2" gives
        "UA_1176"); a key without one is returned whole. */
    static juce::String modelOfUnitKey (const juce::String& unitKey);
};
