#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

namespace tessivar::test
{
/** A play head that answers what the test sets: playing or not, and the position in samples.
    Owned by the test; the processor only points at it. */
struct ScriptedPlayHead : juce::AudioPlayHead
{
    explicit ScriptedPlayHead (bool playingAtStart = false) : playing (playingAtStart) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        info.setTimeInSamples (position);
        return info;
    }

    bool playing = false;
    int64_t position = 0;
};
} // namespace tessivar::test
