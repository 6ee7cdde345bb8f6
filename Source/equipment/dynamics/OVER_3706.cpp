#include "equipment/dynamics/OVER_3706.h"

#include "equipment/ModelDeclaration.h"

//==============================================================================
const ModelDeclaration ModelDeclarations::OVER_3706 {
    "OVER_3706",
    makeParamList ("OVER_3706", 1, ::OVER_3706::parameters),
    nullptr,
    &makeModelPanel<::OVER_3706>,
};
