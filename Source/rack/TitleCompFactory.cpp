/*
 * Turns a unit's model id into its panel through the matching model declaration, which does the
 * building itself.
 */
#include "rack/TitleComp.h"

#include "equipment/ModelDeclaration.h"
#include "session/Equip.h"

std::shared_ptr<EquipComp> TitleComp::createEquipComp (const PanelContext& context, std::shared_ptr<Equip> unit)
{
    if (unit == nullptr)
        return {};

    if (const auto* model = findModelDeclaration (unit->model))
        return model->createPanel (context, std::move (unit));
    return {};
}
