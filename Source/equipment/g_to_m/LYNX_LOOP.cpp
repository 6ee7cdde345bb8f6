#include "equipment/g_to_m/LYNX_LOOP.h"

#include "equipment/ModelDeclaration.h"

//==============================================================================
const ModelDeclaration ModelDeclarations::LYNX_LOOP {
    "LYNX_LOOP",
    {},
    nullptr,
    &makeModelPanel<::LYNX_LOOP>,
};
