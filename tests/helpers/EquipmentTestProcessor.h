#pragma once

#include "StubProcessor.h"
#include "params/ParameterRegistry.h"
#include "processor/EquipmentParameters.h"

namespace tessivar::test
{
/** The smallest processor that builds the equipment host parameters the way the plug-in does:
    it owns a parameter registry and a parameter store and fills both in its constructor, then
    gives the store its state tree. Owned by the test that creates it. */
class EquipmentTestProcessor : public StubProcessor
{
public:
    EquipmentTestProcessor()
    {
        createEquipmentParameters (store, registry);
        store.state = juce::ValueTree ("Tessivar");
    }

    ParameterRegistry& getParameterRegistry() { return registry; }
    const ParameterRegistry& getRegistry() const { return registry; }
    juce::AudioProcessorValueTreeState& getStore() { return store; }

private:
    ParameterRegistry registry; // before the store: the store's parameters are registered in it
    juce::AudioProcessorValueTreeState store { *this, nullptr };
};
} // namespace tessivar::test
