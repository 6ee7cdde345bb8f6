#include "EquipmentParameters.h"

#include "equipment/ModelDeclaration.h"
#include "params/ParameterRegistry.h"

void createEquipmentParameters (juce::AudioProcessorValueTreeState& store, ParameterRegistry& registry)
{
    registry.clearEquipParams();

    // The model list's order fixes every parameter's index in the processor's list, which hosts
    // save with their projects.
    for (const auto* model : allModelDeclarations())
    {
        if (model->createParameters != nullptr)
            model->createParameters (store, registry);
        else if (model->parameters.numRows > 0)
            registry.createModelParameters (store, model->parameters);
    }
}
