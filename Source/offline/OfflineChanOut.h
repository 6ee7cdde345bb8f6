#pragma once

#include "codec/Codec.h"
#include "offline/CaptureQueue.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

class PrivateFolder;

/** One channel of a take on its way to the server: the queue that its producer fills (the host's
    audio thread during a capture), and the consumer's side that takes the samples out in chunks,
    appends them unchanged to the channel's raw file (32-bit floats in the machine's byte order,
    nothing else) and encodes them losslessly (24-bit FLAC) into packets, counting them.

        auto chan = std::make_shared<OfflineChanOut> (48000.0, folder, 0);
        chan->queue.push (samples, n);  chan->pushed += n;   // producer
        CodecPackets packets;
        chan->retrieve (packets, 2048);                       // consumer
        chan->flush (packets);                                // at the end of the upload

    Ownership: made by the offline engine (never on the audio thread) and held through
    std::shared_ptr in its list of capture channels and by a capture thread while it runs; the
    raw file is deleted with the channel. One producer and one consumer at a time. */
class OfflineChanOut
{
public:
    static constexpr size_t queueCapacity = 23040000; // eight minutes at 48 kHz waiting at most
    static constexpr int maxRetrieve = 16384;         // samples taken by one retrieve at most

    // [any but audio]
    /** Makes the raw file in the folder (named after the channel), the encoder at the rate and
        the queue with its first chunks (the rest grows with the take). Throws std::runtime_error when the file or the encoder
        cannot be made, std::bad_alloc when the memory cannot. */
    OfflineChanOut (double sampleRate, PrivateFolder& folder, int channel, size_t capacity = queueCapacity);
    ~OfflineChanOut();

    // [audio] adds each block's count, also what found the queue full; [any] reads it
    std::atomic<uint64_t> pushed { 0 };
    // [consumer] samples taken out, written and encoded; [any] reads it
    std::atomic<uint64_t> sent { 0 };
    // [consumer] length of a loaded file in samples; 0 for a capture
    std::atomic<uint64_t> total { 0 };

    // [audio] the only producer; [consumer] the only consumer
    CaptureQueue queue; // its chunks are zeroed when prepared, so the audio thread writes to mapped pages

    //==============================================================================
    // [consumer]
    /** Takes up to `count` (at most maxRetrieve) of the queued samples: appends them to the raw
        file, encodes them into `packets` and adds them to `sent`, and prepares the queue's next
        chunks. False when none waited. The
        encoder's failures pass on as std::runtime_error. */
    bool retrieve (CodecPackets& packets, int count);

    /** What retrieve() does for samples that never wait in the queue (a loaded file, whose
        reader is both producer and consumer): appends `count` (at most maxRetrieve) of them to
        the raw file, encodes them into `packets` and adds them to `pushed` and `sent`. The
        encoder's failures pass on as std::runtime_error. */
    void retrieveFrom (const float* samples, int count, CodecPackets& packets);

    /** Hands out the samples still in the encoder as a last packet (and writes what the raw
        file's buffer holds); the encoder starts a new stream. */
    void flush (CodecPackets& packets);

    /** True once, after the first failed write to the raw file (so that it is logged once). The
        samples are encoded and counted all the same. */
    bool takeWriteFailure() noexcept;

    /** The waveform overview of what the raw file holds: `points` pairs (smallest, largest),
        each over the next sent / points samples from the file's start; none when `points` is 0 or
        less or fewer samples than points were sent. Writes out the raw buffer first and reads the
        file in slices; a file shorter than `sent` (a failed write) gives fewer points. */
    std::vector<std::pair<float, float>> getMinMax (int points);

    // [any but audio] while no consumer runs
    /** A new encoder at another rate, for a channel not used yet. */
    void setSampleRate (double sampleRate);
    double getSampleRate() const noexcept { return rate; }

    // [any]
    const juce::File& getRawFile() const noexcept { return rawFile; }

private:
    /** What every sent sample goes through: the raw file, the encoder, the sent count. */
    void takeOut (const float* samples, int count, CodecPackets& packets);
    void writeRaw (const float* samples, int count);
    void flushRaw();

    double rate;
    juce::File rawFile;
    int rawFd = -1;
    std::mutex rawLock; // the raw file's buffer and descriptor: the consumer and getMinMax
    std::vector<char> rawBuffer; // 16384 bytes, written out when full
    size_t rawFill = 0;
    bool writeFailed = false, writeFailureTaken = false;
    std::unique_ptr<Codec> codec;
    std::vector<float> scratch;

    JUCE_DECLARE_NON_COPYABLE (OfflineChanOut)
};
