#include "equipment/colour/ALT_1567A.h"

#include "equipment/ModelDeclaration.h"

//==============================================================================
const ModelDeclaration ModelDeclarations::ALT_1567A {
    "ALT_1567A",
    makeParamList ("ALT_1567A", 1, ::ALT_1567A::parameters),
    nullptr,
    &makeModelPanel<::ALT_1567A>,
};
