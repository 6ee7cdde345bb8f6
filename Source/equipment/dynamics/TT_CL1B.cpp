#include "equipment/dynamics/TT_CL1B.h"

#include "equipment/ModelDeclaration.h"

//==============================================================================
const ModelDeclaration ModelDeclarations::TT_CL1B {
    "TT_CL1B",
    makeParamList ("TT_CL1B", 1, ::TT_CL1B::parameters),
    nullptr,
    &makeModelPanel<::TT_CL1B>,
};
