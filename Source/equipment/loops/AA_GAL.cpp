#include "equipment/loops/AA_GAL.h"

#include "equipment/ModelDeclaration.h"

//==============================================================================
const ModelDeclaration ModelDeclarations::AA_GAL {
    "AA_GAL",
    {},
    nullptr,
    &makeModelPanel<::AA_GAL>,
};
