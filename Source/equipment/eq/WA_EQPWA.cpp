#include "equipment/eq/WA_EQPWA.h"

#include "equipment/ModelDeclaration.h"

//==============================================================================
const ModelDeclaration ModelDeclarations::WA_EQPWA {
    "WA_EQPWA",
    makeParamList ("WA_EQPWA", 1, ::WA_EQPWA::parameters),
    nullptr,
    &makeModelPanel<::WA_EQPWA>,
};
