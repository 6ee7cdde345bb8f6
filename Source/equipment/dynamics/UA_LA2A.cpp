#include "equipment/dynamics/UA_LA2A.h"

#include "equipment/ModelDeclaration.h"

//==============================================================================
const ModelDeclaration ModelDeclarations::UA_LA2A {
    "UA_LA2A",
    makeParamList ("UA_LA2A", 1, ::UA_LA2A::parameters),
    nullptr,
    &makeModelPanel<::UA_LA2A>,
};
