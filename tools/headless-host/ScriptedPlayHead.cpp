/*
 * Plays the transport script against block starts. For each block the caller runs beginBlock(),
 * then the processing that reads getPosition(), then endBlock(), which moves the position on.
 */
#include "ScriptedPlayHead.h"

ScriptedPlayHead::ScriptedPlayHead (std::vector<HostOptions::TransportEvent> eventsToUse, double rate)
    : events (std::move (eventsToUse)), sampleRate (rate)
{
}

bool ScriptedPlayHead::beginBlock (juce::int64 blockStart)
{
    bool changed = false;
    // Stops at the first later event, so events must be in ascending order. With blocks of 512, an
    // event at 600 takes effect at 1024.
    for (; nextEvent < events.size() && events[nextEvent].atSample <= blockStart; ++nextEvent)
    {
        const auto& event = events[nextEvent];
        changed = changed || event.playing != playing || event.position.has_value();
        playing = event.playing;
        if (event.position)
            position = *event.position;
    }
    return changed;
}

void ScriptedPlayHead::endBlock (int numSamples)
{
    if (isPlaying())
        position += numSamples;
}

juce::Optional<juce::AudioPlayHead::PositionInfo> ScriptedPlayHead::getPosition() const
{
    constexpr double bpm = 120.0;
    PositionInfo info;
    info.setIsPlaying (isPlaying());
    info.setTimeInSamples (position);
    info.setTimeInSeconds ((double) position / sampleRate);
    info.setBpm (bpm);
    info.setTimeSignature (juce::AudioPlayHead::TimeSignature { 4, 4 });
    // In quarter notes: sample 48000 at 48000 Hz is 1 s, so 2.0.
    info.setPpqPosition ((double) position / sampleRate * bpm / 60.0);
    return info;
}
