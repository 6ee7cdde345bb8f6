#pragma once

#include "codec/Codec.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>

/** One channel of a processed result on its way back from the server: its lossless decoder, the
    decoded samples not yet written to the result file (`pending`), and the waveform overview
    points (smallest, largest) folded from every `samplesPerPoint` decoded samples.

        OfflineChanIn chan (48000.0, 27852);
        const auto outcome = chan.add (packet.data(), (int) packet.size());
        // write the first n of chan.pending for every channel, then chan.dropPending (n)

    A packet that decodes to nothing stands in as one frame of silence (540 samples), so that a
    bad packet never shifts the channel against the others; an empty packet adds nothing.

    Ownership: made by the offline engine at a processing start and held through std::shared_ptr
    in its list of result channels; used by one thread at a time (the engine's result lock). */
class OfflineChanIn
{
public:
    static constexpr int frameSamples = 540; // the samples of one 24-bit lossless frame

    enum class Added
    {
        decoded,  // the packet's samples were added
        silence,  // the packet did not decode: one frame of silence was added
        empty     // an empty packet: nothing was added
    };

    // [any]
    /** Makes the decoder (24-bit FLAC); throws std::runtime_error when it cannot be made. */
    OfflineChanIn (double sampleRate, int samplesPerPoint);

    /** The overview's samples per point: the expected length over the overview's width in
        points (truncated), 0 when the width is 0 or less. */
    static int samplesPerPointFor (uint64_t expectedLength, int width) noexcept;

    // [result] under the engine's result lock
    /** Decodes one packet and adds its samples to `received`, `pending` and the overview. */
    Added add (const char* data, int size);

    /** Adds decoded samples as add() does after decoding. */
    void addSamples (const float* samples, size_t count);

    /** Removes the first `count` pending samples (they have been written, or given up). */
    void dropPending (size_t count);

    const int samplesPerPoint;                        // decoded samples per overview point; 0: none
    std::atomic<uint64_t> received { 0 };             // samples decoded so far; [any] reads it
    std::vector<float> pending;                       // decoded, not yet written to the result
    std::vector<std::pair<float, float>> points;      // overview points in time order
    uint64_t stoodIn = 0;                             // undecodable packets replaced by silence

    /** The samples waiting to become the next overview point (fewer than samplesPerPoint + 1). */
    size_t getDisplayFifoSize() const noexcept { return displayFifo.size(); }

private:
    Codec codec;
    std::vector<float> displayFifo; // decoded samples not yet folded into a point
    std::vector<float> decoded;     // the last packet's samples

    JUCE_DECLARE_NON_COPYABLE (OfflineChanIn)
};
