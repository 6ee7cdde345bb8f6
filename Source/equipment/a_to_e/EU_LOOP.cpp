#include "equipment/a_to_e/EU_LOOP.h"

#include "equipment/ModelDeclaration.h"

//==============================================================================
const ModelDeclaration ModelDeclarations::EU_LOOP {
    "EU_LOOP",
    {},
    nullptr,
    &makeModelPanel<::EU_LOOP>,
};
