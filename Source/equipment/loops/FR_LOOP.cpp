#include "equipment/loops/FR_LOOP.h"

#include "equipment/ModelDeclaration.h"

//==============================================================================
const ModelDeclaration ModelDeclarations::FR_LOOP {
    "FR_LOOP",
    {},
    nullptr,
    &makeModelPanel<::FR_LOOP>,
};
