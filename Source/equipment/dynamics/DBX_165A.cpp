#include "equipment/dynamics/DBX_165A.h"

#include "equipment/ModelDeclaration.h"

//==============================================================================
const ModelDeclaration ModelDeclarations::DBX_165A {
    "DBX_165A",
    makeParamList ("DBX_165A", 1, ::DBX_165A::parameters),
    nullptr,
    &makeModelPanel<::DBX_165A>,
};
