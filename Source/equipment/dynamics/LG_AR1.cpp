#include "equipment/dynamics/LG_AR1.h"

#include "equipment/ModelDeclaration.h"

//==============================================================================
const ModelDeclaration ModelDeclarations::LG_AR1 {
    "LG_AR1",
    {},
    nullptr,
    &makeModelPanel<::LG_AR1>,
};
