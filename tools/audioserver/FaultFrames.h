#pragma once

#include "CodecSettings.h"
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

    /** AUDIO frames of a loud tone (1 kHz, peak 0.9) lasting `ms` on each of `outputs` channels,
        encoded with the given codec: audio that a client must never play. Throws
        std::runtime_error when the codec cannot be built. */
    static std::vector<std::string> loudTone (const CodecSettings& codec, int outputs, int ms);

    /** The AUDIO frames of oversized-flac (at the codec's depth and rate), corrupt-opus and
        beyond-stream (the frames that the encoders could not build left out);
        empty for any other kind. Throws std::runtime_error when the FLAC encoder cannot be built. */
    static std::vector<std::string> badAudio (FaultSpec::Kind kind, const CodecSettings& codec);
};
} // namespace audioserver
