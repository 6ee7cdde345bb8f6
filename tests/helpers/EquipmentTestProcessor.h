#pragma once

#include "StubProcessor.h"
#include "panels/ControlMgr.h"
#include "processor/EquipmentParameters.h"

namespace tessivar::test
{
/** The smallest processor that builds the equipment host parameters the way the plug-in does:
    it owns a parameter registry and a parameter store and fills both in its constructor, then
    gives the store its state tree. Owned by the test that creates it. */
class EquipmentTestProcessor : public StubProcessor,
                               public ControlMgr::Owner
{
public:
    EquipmentTestProcessor()
    {
        createEquipmentParameters (store);
        store.state = juce::ValueTree ("Tessivar");
    }

    ControlMgr& getControlMgr() override { return registry; }
    const ControlMgr& getRegistry() const { return registry; }
    juce::AudioProcessorValueTreeState& getStore() { return store; }

private:
    ControlMgr registry; // before the store: the store's parameters are registered in it
    juce::AudioProcessorValueTreeState store { *this, nullptr };
};
} // namespace tessivar::test
