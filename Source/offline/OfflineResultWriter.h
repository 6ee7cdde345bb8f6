#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <vector>

class PrivateFolder;

/** The result file of one processing run: a new file in the engine's private folder (created
    exclusively, mode 0600), written by the framework's WAV writer as 24-bit integer PCM with the
    canonical channel layout for its channel count and a broadcast-wave "bext" chunk (empty texts,
    the local date and time of its making, time reference 0).

    The writer writes through a buffered stream of its own on the file's descriptor that notes
    every failed or short write, so that a full disk or a file-size limit is seen even when it
    strikes while the last buffer is written out. Once a write has failed every later one fails
    too (as the framework's writer does).

        OfflineResultWriter result (folder, 48000.0, 2, juce::Time::getCurrentTime());
        result.write (channels, numSamples);   // false: the result is lost
        result.finish();                       // header with the length, everything on disk

    Ownership: held by the offline engine from a processing start until the next one, CANCEL or the
    engine's end; used by one thread at a time (the engine's result lock). Destroying it rewrites
    the header and closes the file but leaves it on disk. */
class OfflineResultWriter
{
public:
    static constexpr int bufferSize = 16384;

    // [any]
    /** Makes the file and the writer; throws std::runtime_error naming the cause when the file
        cannot be made or the writer refuses the format. */
    OfflineResultWriter (PrivateFolder& folder, double sampleRate, int numChannels, juce::Time madeAt);
    ~OfflineResultWriter();

    /** Writes `numSamples` frames, channel by channel from `channels` (as many as the file has);
        the samples are clipped at +-1 and rounded to 24 bits. False when the write failed now or
        before. */
    bool write (const float* const* channels, int numSamples);

    /** Rewrites the header with the length written and writes out the buffer; false when that or
        any earlier write failed. */
    bool finish();

    bool hasFailed() const;
    /** Why the last write failed (the system's error text), for the log. */
    juce::String getErrorText() const;
    const juce::File& getFile() const noexcept { return file; }
    int getNumChannels() const noexcept { return channelCount; }

    /** The metadata of the "bext" chunk as the framework's builder makes it. */
    static juce::StringPairArray makeBroadcastMetadata (juce::Time madeAt);

private:
    class DescriptorStream;

    juce::File file;
    int channelCount = 0;
    DescriptorStream* stream = nullptr; // owned by the writer
    std::unique_ptr<juce::AudioFormatWriter> writer;
    bool failed = false;
    static constexpr int chunkSamples = 4096;
    std::vector<std::vector<int>> scratch;   // one chunk of 24-bit samples per channel
    std::vector<const int*> scratchPointers;

    JUCE_DECLARE_NON_COPYABLE (OfflineResultWriter)
};
