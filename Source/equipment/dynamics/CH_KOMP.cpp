#include "equipment/dynamics/CH_KOMP.h"

#include "equipment/ModelDeclaration.h"

//==============================================================================
const ModelDeclaration ModelDeclarations::CH_KOMP {
    "CH_KOMP",
    {},
    nullptr,
    &makeModelPanel<::CH_KOMP>,
};
