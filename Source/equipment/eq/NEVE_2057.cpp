#include "equipment/eq/NEVE_2057.h"

#include "equipment/ModelDeclaration.h"

//==============================================================================
const ModelDeclaration ModelDeclarations::NEVE_2057 {
    "NEVE_2057",
    makeParamList ("NEVE_2057", 2, ::NEVE_2057::parameters),
    nullptr,
    &makeModelPanel<::NEVE_2057>,
};
