/*
 * Builds the batch window's component with no content of its own.
 */
#include "offline/windows/BatchComp.h"

BatchComp::BatchComp (Offline*) {}
