#include "equipment/loops/EU_LOOP.h"

#include "equipment/ModelDeclaration.h"

//==============================================================================
const ModelDeclaration ModelDeclarations::EU_LOOP {
    "EU_LOOP",
    {},
    nullptr,
    &makeModelPanel<::EU_LOOP>,
};
