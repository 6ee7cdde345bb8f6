#pragma once

// The generated wire classes, included without the warnings of generated code.
#if defined(__GNUC__)
 #pragma GCC diagnostic push
 #pragma GCC diagnostic ignored "-Wall"
 #pragma GCC diagnostic ignored "-Wextra"
 #pragma GCC diagnostic ignored "-Wshadow"
 #pragma GCC diagnostic ignored "-Wsign-conversion"
 #pragma GCC diagnostic ignored "-Wunused-parameter"
#endif

#include "ClientAudioIntf.pb.h"

#if defined(__GNUC__)
 #pragma GCC diagnostic pop
#endif
