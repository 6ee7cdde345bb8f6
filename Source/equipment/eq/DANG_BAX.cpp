#include "equipment/eq/DANG_BAX.h"

#include "equipment/ModelDeclaration.h"

//==============================================================================
const ModelDeclaration ModelDeclarations::DANG_BAX {
    "DANG_BAX",
    makeParamList ("DANG_BAX", 1, ::DANG_BAX::parameters),
    nullptr,
    &makeModelPanel<::DANG_BAX>,
};
