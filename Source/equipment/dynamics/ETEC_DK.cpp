#include "equipment/dynamics/ETEC_DK.h"

#include "equipment/ModelDeclaration.h"

//==============================================================================
const ModelDeclaration ModelDeclarations::ETEC_DK {
    "ETEC_DK",
    makeParamList ("ETEC_DK", 1, ::ETEC_DK::parameters),
    nullptr,
    &makeModelPanel<::ETEC_DK>,
};
