#include "equipment/loops/AA_ORION.h"

#include "equipment/ModelDeclaration.h"

//==============================================================================
const ModelDeclaration ModelDeclarations::AA_ORION {
    "AA_ORION",
    {},
    nullptr,
    &makeModelPanel<::AA_ORION>,
};
