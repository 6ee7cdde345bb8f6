#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <vector>

#include "params/ParamSpec.h"

/** The equipment parameter registry of one plug-in instance: for every unit key (such as
    "UA_1176_1") the unit's host parameters in control order, so that a parameter's position in its
    list is its control id on the wire. Panels find their unit's list by the unit's short name.

    The processor owns one ParameterRegistry per instance and hands it to whatever needs it (the
    panels get it with their PanelContext); the registry only points at parameters that the processor's parameter store owns, and the store
    outlives every reader. It is filled once while the processor is constructed and only read
    afterwards, so reads take no lock.

    @code
    registry.createModelParameters (store, makeParamList ("UA_1176", 2, ua1176Rows));
    const auto& params = registry.getEquipParams ("UA_1176_2");   // empty when the key has no list
    @endcode
*/
class ParameterRegistry
{
public:
    using ParamList = std::vector<juce::RangedAudioParameter*>;

    ParameterRegistry() = default;

    //==============================================================================
    // [any] read-only once the processor is constructed
    /** The list of a unit key, or an empty list when the key has none; never adds a key. */
    const ParamList& getEquipParams (const juce::String& unitKey) const;

    /** Every key and its list. */
    const std::map<juce::String, ParamList>& getAllEquipParams() const noexcept { return equipParams; }

    /** The id of a parameter: its name with every blank replaced by an underscore. */
    static juce::String makeParameterId (const juce::String& name);

    //==============================================================================
    // [message] while the processor is constructed, before any panel exists
    void clearEquipParams() { equipParams.clear(); }

    /** Creates one host parameter, hands it to the store and appends it to the key's list in
        this registry. Returns the store's parameter, or nullptr when the store already held its
        id (then nothing is appended). */
    juce::RangedAudioParameter* createParameter (juce::AudioProcessorValueTreeState& store,
                                                 const juce::String& unitKey,
                                                 const juce::String& name,
                                                 ParamSpec::Kind kind,
                                                 float minimum,
                                                 float maximum,
                                                 float defaultValue);

    /** Creates a model's table for unit 1 and, where the model has one, then for unit 2. */
    void createModelParameters (juce::AudioProcessorValueTreeState& store, const ModelParamList& list);

private:
    std::map<juce::String, ParamList> equipParams;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ParameterRegistry)
};
