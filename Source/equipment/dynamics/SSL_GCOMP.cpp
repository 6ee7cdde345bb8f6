#include "equipment/dynamics/SSL_GCOMP.h"

#include "equipment/ModelDeclaration.h"

//==============================================================================
const ModelDeclaration ModelDeclarations::SSL_GCOMP {
    "SSL_GCOMP",
    makeParamList ("SSL_GCOMP", 1, ::SSL_GCOMP::parameters),
    nullptr,
    &makeModelPanel<::SSL_GCOMP>,
};
