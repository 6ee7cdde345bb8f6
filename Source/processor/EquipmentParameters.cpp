#include "processor/EquipmentParameters.h"

#include "panels/ControlMgr.h"

void createEquipmentParameters (juce::AudioProcessorValueTreeState& store)
{
    if (auto* owner = dynamic_cast<ControlMgr::Owner*> (&store.processor))
        owner->getControlMgr().clearEquipParams();
}
