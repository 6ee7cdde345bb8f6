#include "equipment/dynamics/ALT_RS124.h"

#include "equipment/ModelDeclaration.h"

//==============================================================================
const ModelDeclaration ModelDeclarations::ALT_RS124 {
    "ALT_RS124",
    makeParamList ("ALT_RS124", 2, ::ALT_RS124::parameters),
    nullptr,
    &makeModelPanel<::ALT_RS124>,
};
