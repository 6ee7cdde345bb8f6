#include "equipment/loops/LYNX_LOOP.h"

#include "equipment/ModelDeclaration.h"

//==============================================================================
const ModelDeclaration ModelDeclarations::LYNX_LOOP {
    "LYNX_LOOP",
    {},
    nullptr,
    &makeModelPanel<::LYNX_LOOP>,
};
