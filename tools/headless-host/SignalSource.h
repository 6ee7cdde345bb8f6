#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>
#include <random>

/** The input that the host plays: a WAV file read block by block, or a generated signal (sine,
    seeded noise, impulse train, silence). Past its end it gives silence. Owned by the host for
    one playback; used on the thread that plays. */
class SignalSource
{
public:
    /** Opens a WAV file. Returns null and sets `error` when it cannot be read. */
    static std::unique_ptr<SignalSource> openFile (const juce::File& file, juce::String& error);

    /** A generated signal "KIND[:A[:B]]" of the given length. Returns null and sets `error` for
        an unknown kind. */
    static std::unique_ptr<SignalSource> generate (const juce::String& spec, double sampleRate,
                                                   juce::int64 lengthInSamples, juce::String& error);

    juce::int64 getLengthInSamples() const noexcept { return length; }

    /** The file's own rate, or 0 for a generated signal. */
    double getSourceSampleRate() const noexcept { return reader != nullptr ? reader->sampleRate : 0.0; }
    int getSourceChannels() const noexcept { return reader != nullptr ? (int) reader->numChannels : 0; }

    /** Writes the next numSamples samples into channels [0, numChannels) of dest, from sample 0.
        Channel i takes source channel i, or the source's last channel when it has fewer. */
    void read (juce::AudioBuffer<float>& dest, int numChannels, int numSamples);

private:
    enum class Kind { file, sine, noise, impulse, silence };

    SignalSource() = default;

    Kind kind = Kind::silence;
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::AudioBuffer<float> scratch;
    juce::int64 length = 0;
    juce::int64 position = 0;
    double rate = 48000.0;
    double a = 0.0, b = 0.0;
    std::mt19937 rng;

    JUCE_DECLARE_NON_COPYABLE (SignalSource)
};
