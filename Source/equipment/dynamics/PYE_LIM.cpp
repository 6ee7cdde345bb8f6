#include "equipment/dynamics/PYE_LIM.h"

#include "equipment/ModelDeclaration.h"

//==============================================================================
const ModelDeclaration ModelDeclarations::PYE_LIM {
    "PYE_LIM",
    makeParamList ("PYE_LIM", 1, ::PYE_LIM::parameters),
    nullptr,
    &makeModelPanel<::PYE_LIM>,
};
