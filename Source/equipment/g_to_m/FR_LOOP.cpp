#include "equipment/g_to_m/FR_LOOP.h"

#include "equipment/ModelDeclaration.h"

//==============================================================================
const ModelDeclaration ModelDeclarations::FR_LOOP {
    "FR_LOOP",
    {},
    nullptr,
    &makeModelPanel<::FR_LOOP>,
};
