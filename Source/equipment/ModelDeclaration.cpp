/*
 * Collects the address of each listed model's declaration once and looks models up by a linear
 * scan over that list.
 */
#include "equipment/ModelDeclaration.h"

const std::vector<const ModelDeclaration*>& allModelDeclarations()
{
#define TESSIVAR_MODEL_ENTRY(modelId) &ModelDeclarations::modelId,
    // Only addresses are stored, so building the list does not depend on the declarations being
    // initialised already.
    static const std::vector<const ModelDeclaration*> all { TESSIVAR_EQUIPMENT_MODELS (TESSIVAR_MODEL_ENTRY) };
#undef TESSIVAR_MODEL_ENTRY
    return all;
}

const ModelDeclaration* findModelDeclaration (const juce::String& modelId)
{
    for (const auto* model : allModelDeclarations())
        if (modelId == model->id) // exact and case-sensitive
            return model;
    return nullptr;
}
