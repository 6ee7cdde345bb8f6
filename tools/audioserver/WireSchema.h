#pragma once

// The generated wire classes, included with warnings off: generated code is not ours to fix.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wconversion"
#include "ClientAudioIntf.pb.h"
#pragma GCC diagnostic pop
