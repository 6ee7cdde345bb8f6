#pragma once

#include "equipment/ModelDeclaration.h"
#include "panels/ModelTable.h"

#include <stdexcept>
#include <string>

namespace tessivar::test
{
/** A model's declaration, found by id as the panel factory finds it; throws (the test fails) for
    an id the model list does not name. */
inline const ModelDeclaration& modelDeclaration (const char* modelId)
{
    if (const auto* model = findModelDeclaration (modelId))
        return *model;
    throw std::invalid_argument (std::string ("no model ") + modelId);
}

/** A model's panel table, through its declaration; throws for a model whose panel is not built
    from a table. */
inline const ModelTable& panelTableOf (const char* modelId)
{
    const auto& model = modelDeclaration (modelId);
    if (model.panelTable == nullptr)
        throw std::invalid_argument (std::string ("no panel table for ") + modelId);
    return model.panelTable();
}
} // namespace tessivar::test
