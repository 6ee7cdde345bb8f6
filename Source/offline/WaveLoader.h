#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <memory>

/** A wave file opened where it lies for upload: checked once when opened, then read block by
    block as floats from -1 to +1 (integer formats scaled by the framework's WAV reader).

        WaveLoader::Opened opened = WaveLoader::open (file, hostInputs);
        if (opened.loader == nullptr) { ... opened.refusal, opened.reason ... }
        opened.loader->read (channels, start, count);

    Accepted are PCM files of 8, 16, 24 or 32 bits and 32-bit float files whose sample rate the
    lossless codec carries. The length is what the file really holds: a data chunk that claims
    more samples than follow it in the file is cut to the whole sample frames present.

    Ownership: made by the offline engine, then owned by its upload thread, which alone reads
    it. Not thread-safe. */
class WaveLoader
{
public:
    enum class Refusal
    {
        none,
        format, // not a usable wave file, or a rate the codec cannot carry
        count,  // more channels than the host has inputs
    };

    struct Opened
    {
        std::unique_ptr<WaveLoader> loader; // none when refused
        Refusal refusal = Refusal::none;
        juce::String reason; // for the log, when refused
    };

    // [any]
    /** Opens and checks the file; a file with more channels than maxChannels is refused as
        Refusal::count (after the format checks). Never throws. */
    static Opened open (const juce::File& file, int maxChannels);

    ~WaveLoader();

    int getNumChannels() const noexcept { return numChannels; }
    double getSampleRate() const noexcept { return sampleRate; }
    /** The sample frames the file holds. */
    int64_t getLength() const noexcept { return length; }
    /** The sample frames its data chunk claims (more than getLength() for a cut-off file). */
    int64_t getClaimedLength() const noexcept { return claimedLength; }

    // [owner]
    /** Reads `count` frames from `start` into one array per channel; false when the reader fails. */
    bool read (float* const* channels, int64_t start, int count);

private:
    class SeekRecorder;

    WaveLoader() = default;

    std::unique_ptr<juce::AudioFormatReader> reader;
    SeekRecorder* stream = nullptr; // owned by the reader
    int numChannels = 0;
    double sampleRate = 0.0;
    int64_t length = 0, claimedLength = 0;

    JUCE_DECLARE_NON_COPYABLE (WaveLoader)
};
