#include "equipment/eq/NEVE_1058.h"

#include "equipment/ModelDeclaration.h"

//==============================================================================
const ModelDeclaration ModelDeclarations::NEVE_1058 {
    "NEVE_1058",
    makeParamList ("NEVE_1058", 2, ::NEVE_1058::parameters),
    nullptr,
    &makeModelPanel<::NEVE_1058>,
};
