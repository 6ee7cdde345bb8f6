#pragma once

#include "FaultSpec.h"

#include <string>
#include <vector>

namespace audioserver
{
class Fixture;

/** The bytes that the garbage faults write: whole frames (or deliberately broken ones) that a
    client must survive. The kinds that only break or stop the stream (silent, stop-reading,
    close-mid-frame, cut-header, close) and bad-magic are not built here.
    Stateless; random bytes come from a fixed seed so that a run can be repeated. */
struct FaultFrames
{
    /** The byte strings to write, in order; empty for a kind that is not built here. */
    static std::vector<std::string> build (FaultSpec::Kind kind, const Fixture& fixture);
};
} // namespace audioserver
