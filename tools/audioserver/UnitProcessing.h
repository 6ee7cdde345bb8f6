#pragma once

namespace audioserver
{
/** What a stand-in unit does to the audio passing through it when processing is switched on:
    nothing, a fixed gain, or a tanh soft clip after a drive gain. Stateless per sample, so one
    description serves every channel. A value type held by the fixture's units. */
struct UnitProcessing
{
    enum class Kind
    {
        none,
        gain,
        softClip
    };

    Kind kind = Kind::none;
    float gainDb = 0.0f;   // gain: the gain; softClip: the drive before the clip

    void apply (float* samples, int count) const;
};
} // namespace audioserver
