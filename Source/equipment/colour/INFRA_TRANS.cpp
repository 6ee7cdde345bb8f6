#include "equipment/colour/INFRA_TRANS.h"

#include "equipment/ModelDeclaration.h"

//==============================================================================
const ModelDeclaration ModelDeclarations::INFRA_TRANS {
    "INFRA_TRANS",
    makeParamList ("INFRA_TRANS", 1, ::INFRA_TRANS::parameters),
    nullptr,
    &makeModelPanel<::INFRA_TRANS>,
};
