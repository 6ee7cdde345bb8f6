#include "offline/WaveLoader.h"

#include <FLAC/format.h>

#include <algorithm>
#include <cstring>
#include <vector>

/** The file's stream as the WAV reader sees it, remembering where the reader last moved to: the
    reader moves to the start of the sample data before it reads, which is how the loader learns
    where the data chunk begins in the file.

    It reads the file ahead in large pieces: the WAV reader asks for a few kilobytes at a time,
    and an upload would otherwise make a system call for every few hundred frames. */
class WaveLoader::SeekRecorder : public juce::InputStream
{
public:
    explicit SeekRecorder (std::unique_ptr<juce::FileInputStream> in) : input (std::move (in)) {}

    juce::int64 getTotalLength() override { return input->getTotalLength(); }
    bool isExhausted() override { return position >= getTotalLength(); }
    juce::int64 getPosition() override { return position; }

    int read (void* destBuffer, int maxBytesToRead) override
    {
        auto* dest = static_cast<char*> (destBuffer);
        int done = 0;
        while (done < maxBytesToRead)
        {
            if (position >= bufferStart && position < bufferStart + bufferFill)
            {
                const auto offset = (size_t) (position - bufferStart);
                const int n = (int) std::min<juce::int64> (maxBytesToRead - done, bufferFill - (juce::int64) offset);
                std::memcpy (dest + done, buffer.data() + offset, (size_t) n);
                done += n;
                position += n;
                continue;
            }
            if (! fill())
                break;
        }
        return done;
    }

    bool setPosition (juce::int64 newPosition) override
    {
        lastSeek = newPosition;
        if (newPosition < 0)
            return false;
        position = newPosition;
        return true;
    }

    juce::int64 lastSeek = -1;

private:
    /** Reads the piece of the file that starts at the position; false at its end or on a failure. */
    bool fill()
    {
        bufferStart = position;
        bufferFill = 0;
        if (! input->setPosition (position))
            return false;
        if (buffer.empty())
            buffer.resize (bufferSize);
        const int got = input->read (buffer.data(), (int) buffer.size());
        bufferFill = std::max (0, got);
        return bufferFill > 0;
    }

    static constexpr size_t bufferSize = 131072;

    std::unique_ptr<juce::FileInputStream> input;
    std::vector<char> buffer;
    juce::int64 position = 0, bufferStart = 0, bufferFill = 0;
};

WaveLoader::~WaveLoader() = default;

WaveLoader::Opened WaveLoader::open (const juce::File& file, int maxChannels)
{
    Opened out;
    auto refuse = [&out] (Refusal refusal, const juce::String& reason) {
        out.refusal = refusal;
        out.reason = reason;
        out.loader.reset();
        return std::move (out);
    };

    try
    {
        auto input = std::make_unique<juce::FileInputStream> (file);
        if (input->failedToOpen())
            return refuse (Refusal::format, "cannot be opened");

        std::unique_ptr<WaveLoader> loader (new WaveLoader());
        loader->stream = new SeekRecorder (std::move (input));
        // The reader owns the stream from here on, also when it refuses the file.
        loader->reader.reset (juce::WavAudioFormat().createReaderFor (loader->stream, true));
        auto* reader = loader->reader.get();
        if (reader == nullptr)
            return refuse (Refusal::format, "not a readable wave file");

        // The framework's reader turns away no rate, no channels, compressed encodings and more
        // than 32 bits; sample sizes it cannot convert and float data that is not 32 bits wide
        // would be read as garbage, and a rate the lossless codec cannot carry would fail in
        // its encoder.
        const double rate = reader->sampleRate;
        const auto bits = reader->bitsPerSample;
        const bool sizeKnown = reader->usesFloatingPointData ? bits == 32 : (bits == 8 || bits == 16 || bits == 24 || bits == 32);
        if (! (rate > 0.0) || reader->numChannels == 0 || ! sizeKnown)
            return refuse (Refusal::format, "rate " + juce::String (rate) + ", channels " + juce::String (reader->numChannels)
                                                + ", bits " + juce::String (bits) + (reader->usesFloatingPointData ? " float" : ""));
        if (rate != std::floor (rate) || rate > 4294967295.0 || ! FLAC__format_sample_rate_is_subset ((uint32_t) rate))
            return refuse (Refusal::format, "rate " + juce::String (rate) + " cannot be encoded");

        if ((int64_t) reader->numChannels > (int64_t) std::max (0, maxChannels))
            return refuse (Refusal::count, "channels " + juce::String (reader->numChannels) + ", host inputs "
                                               + juce::String (maxChannels));

        loader->numChannels = (int) reader->numChannels;
        loader->sampleRate = rate;
        loader->claimedLength = std::max<int64_t> (0, reader->lengthInSamples);
        loader->length = loader->claimedLength;

        if (loader->claimedLength > 0)
        {
            // Where the data begins, seen from the reader's first read; what follows it in the
            // file is all there is.
            std::vector<float> first ((size_t) loader->numChannels);
            std::vector<float*> channels ((size_t) loader->numChannels);
            for (size_t c = 0; c < channels.size(); ++c)
                channels[c] = first.data() + c;
            if (! reader->read (channels.data(), loader->numChannels, 0, 1) || loader->stream->lastSeek < 0)
                return refuse (Refusal::format, "sample data cannot be read");
            const int64_t bytesPerFrame = (int64_t) loader->numChannels * (int64_t) (bits / 8);
            const int64_t present = std::max<int64_t> (0, loader->stream->getTotalLength() - loader->stream->lastSeek);
            loader->length = std::min (loader->claimedLength, present / bytesPerFrame);
        }

        out.loader = std::move (loader);
        return out;
    }
    catch (const std::exception& e)
    {
        return refuse (Refusal::format, e.what());
    }
    catch (...)
    {
        return refuse (Refusal::format, "unknown failure");
    }
}

bool WaveLoader::read (float* const* channels, int64_t start, int count)
{
    if (count <= 0)
        return true;
    if (start < 0 || start + count > length)
        return false;
    return reader->read (channels, numChannels, start, count);
}
