/*
 * Builds the offline strip's component with no content of its own.
 */
#include "offline/windows/OfflineComp.h"

OfflineComp::OfflineComp (Session*, juce::Component*) {}
