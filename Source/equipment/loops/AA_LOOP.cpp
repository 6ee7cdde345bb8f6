#include "equipment/loops/AA_LOOP.h"

#include "equipment/ModelDeclaration.h"

//==============================================================================
const ModelDeclaration ModelDeclarations::AA_LOOP {
    "AA_LOOP",
    {},
    nullptr,
    &makeModelPanel<::AA_LOOP>,
};
