#pragma once

#include "HostOptions.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The play head that the host gives the plug-in: playing or stopped and a position in samples,
    following the transport script block by block. Owned by the host for one playback; read by the
    plug-in's processing call on the same thread. */
class ScriptedPlayHead : public juce::AudioPlayHead
{
public:
    ScriptedPlayHead (std::vector<HostOptions::TransportEvent> events, double sampleRate);

    /** Applies every event due at or before the block that starts at `blockStart` (in samples of
        the input). Returns true when the transport changed. */
    bool beginBlock (juce::int64 blockStart);

    /** Advances the position after a block of numSamples, while playing. */
    void endBlock (int numSamples);

    /** While held, the transport reads as stopped and the position stays, whatever the script
        says; the script goes on from where it was once released. */
    void hold (bool on) noexcept { held = on; }

    bool isPlaying() const noexcept { return playing && ! held; }
    juce::int64 getSamplePosition() const noexcept { return position; }

    juce::Optional<PositionInfo> getPosition() const override;

private:
    std::vector<HostOptions::TransportEvent> events;
    size_t nextEvent = 0;
    double sampleRate;
    bool playing = true;
    bool held = false;
    juce::int64 position = 0;
};
