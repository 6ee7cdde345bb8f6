/*
 * Turns a model's constant table into host parameters and files them under their unit keys.
 * createModelParameters walks units and rows and calls createParameter, which builds the
 * parameter, gives it to the store and appends the store's pointer to the key's list. The order of
 * these calls fixes each parameter's position in the list that getEquipParams returns.
 */
#include "params/ParameterRegistry.h"

#include "params/ParamTexts.h"

const ParameterRegistry::ParamList& ParameterRegistry::getEquipParams (const juce::String& unitKey) const
{
    // One shared empty list, so the reference returned for an unknown key stays valid after the
    // call.
    static const ParamList none;

    const auto found = equipParams.find (unitKey);
    return found != equipParams.end() ? found->second : none;
}

juce::String ParameterRegistry::makeParameterId (const juce::String& name)
{
    // Names that differ only in blank versus underscore share an id: "A B" and "A_B" both give
    // "A_B", and the store takes only the first.
    return name.replaceCharacter (' ', '_');
}

juce::RangedAudioParameter* ParameterRegistry::createParameter (juce::AudioProcessorValueTreeState& store,
                                                         const juce::String& unitKey,
                                                         const juce::String& name,
                                                         ParamSpec::Kind kind,
                                                         float minimum,
                                                         float maximum,
                                                         float defaultValue)
{
    const auto id = makeParameterId (name);

    std::unique_ptr<juce::RangedAudioParameter> parameter;
    if (kind == ParamSpec::Int)
        parameter = std::make_unique<juce::AudioParameterInt> (juce::ParameterID { id },
                                                               name,
                                                               juce::roundToInt (minimum),
                                                               juce::roundToInt (maximum),
                                                               juce::roundToInt (defaultValue));
    else
        parameter = std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id },
                                                                 name,
                                                                 minimum,
                                                                 maximum,
                                                                 defaultValue);

    // A refused parameter is never registered: a null entry would reach the panels that bind it.
    auto* added = store.createAndAddParameter (std::move (parameter));
    if (added == nullptr)
    {
        juce::Logger::writeToLog (ParamTexts::duplicateParamId + id);
        return nullptr;
    }

    // The first accepted parameter of a key also creates its list.
    equipParams[unitKey].push_back (added);
    return added;
}

void ParameterRegistry::createModelParameters (juce::AudioProcessorValueTreeState& store, const ModelParamList& list)
{
    for (int unit = 1; unit <= list.numUnits; ++unit)
    {
        const auto unitKey = juce::String (list.modelId) + "_" + juce::String (unit);
        // A prefix changes only the names; the list is still filed under the unit key. It holds no
        // unit number, so two units sharing one would yield the same ids twice.
        const auto prefix = list.namePrefix != nullptr ? juce::String (list.namePrefix) : unitKey;

        for (std::size_t row = 0; row < list.numRows; ++row)
        {
            const auto& spec = list.rows[row];
            createParameter (store, unitKey, prefix + ": " + spec.control, spec.kind, 0.0f, spec.maximum, spec.defaultValue);
        }
    }
}
