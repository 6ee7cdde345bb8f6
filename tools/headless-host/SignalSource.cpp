/*
 * Delivers the input signal block by block, from a WAV file or computed on the fly. openFile() and
 * generate() set up the kind, length and rate, or return null with an error text; read() then
 * fills one block after another from a running position. Past the end of the signal read() goes on
 * giving silence, so a caller can keep reading for the tail.
 */
#include "SignalSource.h"

std::unique_ptr<SignalSource> SignalSource::openFile (const juce::File& file, juce::String& error)
{
    juce::WavAudioFormat wav;
    auto stream = file.createInputStream();
    if (stream == nullptr)
    {
        error = "cannot open input file " + file.getFullPathName();
        return nullptr;
    }

    // The reader takes over the stream, and the true makes the format delete it when no reader can
    // be made, so release() leaks nothing.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.release(), true));
    if (reader == nullptr || reader->numChannels == 0 || reader->sampleRate <= 0.0)
    {
        error = "not a readable WAV file: " + file.getFullPathName();
        return nullptr;
    }

    std::unique_ptr<SignalSource> source (new SignalSource());
    source->kind = Kind::file;
    source->length = reader->lengthInSamples;
    source->rate = reader->sampleRate;
    // Moved last, because the lines above still read from it.
    source->reader = std::move (reader);
    return source;
}

std::unique_ptr<SignalSource> SignalSource::generate (const juce::String& spec, double sampleRate,
                                                      juce::int64 lengthInSamples, juce::String& error)
{
    const auto parts = juce::StringArray::fromTokens (spec, ":", "");
    // A missing or empty field takes the fallback: "sine::0.25" is 1000 Hz at a gain of 0.25.
    const auto arg = [&] (int i, double fallback) {
        return parts.size() > i && parts[i].isNotEmpty() ? parts[i].getDoubleValue() : fallback;
    };

    std::unique_ptr<SignalSource> source (new SignalSource());
    source->length = lengthInSamples;
    source->rate = sampleRate;

    const auto name = parts[0];
    if (name == "sine")
    {
        source->kind = Kind::sine;
        source->a = arg (1, 1000.0);
        source->b = arg (2, 0.5);
    }
    else if (name == "noise")
    {
        source->kind = Kind::noise;
        source->a = arg (1, 0.5);
        source->rng.seed ((std::mt19937::result_type) arg (2, 1.0));
    }
    else if (name == "impulse")
    {
        source->kind = Kind::impulse;
        // At least 1, since read() takes the position modulo this value; by default there is one
        // impulse per second.
        source->a = std::max (1.0, arg (1, sampleRate));
    }
    else if (name == "silence")
        source->kind = Kind::silence;
    else
    {
        error = "unknown signal: " + spec;
        return nullptr;
    }
    return source;
}

void SignalSource::read (juce::AudioBuffer<float>& dest, int numChannels, int numSamples)
{
    // Channels of dest beyond numChannels are left untouched.
    numChannels = std::min (numChannels, dest.getNumChannels());
    for (int ch = 0; ch < numChannels; ++ch)
        dest.clear (ch, 0, numSamples);

    // With a length of 1000, a block of 512 at position 768 gets 232 samples and the rest stays
    // cleared; past the end this is 0.
    const int available = (int) std::clamp<juce::int64> (length - position, 0, numSamples);
    if (numChannels > 0 && available > 0)
    {
        switch (kind)
        {
            case Kind::file:
            {
                const int sourceChannels = (int) reader->numChannels;
                scratch.setSize (sourceChannels, available, false, false, true);
                reader->read (&scratch, 0, available, position, true, true);
                // Outputs beyond the file's channels repeat its last one, so a mono file plays on
                // both sides; surplus file channels are dropped.
                for (int ch = 0; ch < numChannels; ++ch)
                    dest.copyFrom (ch, 0, scratch, std::min (ch, sourceChannels - 1), 0, available);
                break;
            }
            case Kind::sine:
                for (int i = 0; i < available; ++i)
                {
                    // The phase comes from the absolute position, so the wave runs on unbroken
                    // across blocks.
                    const auto v = (float) (b * std::sin (juce::MathConstants<double>::twoPi * a * (double) (position + i) / rate));
                    for (int ch = 0; ch < numChannels; ++ch)
                        dest.setSample (ch, i, v);
                }
                break;
            case Kind::noise:
            {
                std::uniform_real_distribution<float> dist ((float) -a, (float) a);
                // Each channel draws its own values, one channel after the other, so with several
                // channels the same seed gives a different signal when the block size changes.
                for (int ch = 0; ch < numChannels; ++ch)
                    for (int i = 0; i < available; ++i)
                        dest.setSample (ch, i, dist (rng));
                break;
            }
            case Kind::impulse:
            {
                const auto period = (juce::int64) a;
                for (int i = 0; i < available; ++i)
                    if ((position + i) % period == 0)
                        for (int ch = 0; ch < numChannels; ++ch)
                            dest.setSample (ch, i, 1.0f);
                break;
            }
            case Kind::silence:
                break;
        }
    }
    // Advances by the whole block even when less or nothing was written, which keeps the position
    // in step with the caller's.
    position += numSamples;
}
