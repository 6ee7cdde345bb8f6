#include "offline/OfflineResultWriter.h"

#include "offline/OfflineTexts.h"
#include "offline/PrivateFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <unistd.h>

/** A seekable output stream on a descriptor it owns, with one write buffer. A write that fails or
    falls short marks the stream failed for good; nothing is written after that. */
class OfflineResultWriter::DescriptorStream : public juce::OutputStream
{
public:
    explicit DescriptorStream (int descriptor) : fd (descriptor), buffer ((size_t) bufferSize) {}

    ~DescriptorStream() override
    {
        flushBuffer();
        ::close (fd);
    }

    bool hasFailed() const noexcept { return failed; }
    int getError() const noexcept { return error; }

    void flush() override { flushBuffer(); }

    juce::int64 getPosition() override { return position; }

    bool setPosition (juce::int64 newPosition) override
    {
        if (newPosition == position || failed)
        {
            position = newPosition; // nothing more is written once a write failed
            return true;
        }
        if (! flushBuffer())
            return false;
        if (::lseek (fd, (off_t) newPosition, SEEK_SET) != (off_t) newPosition)
        {
            failed = true;
            error = errno;
            return false;
        }
        position = newPosition;
        return true;
    }

    bool write (const void* data, size_t numBytes) override
    {
        if (failed)
            return false;
        auto bytes = static_cast<const char*> (data);
        while (numBytes > 0)
        {
            const auto n = std::min (numBytes, buffer.size() - fill);
            std::memcpy (buffer.data() + fill, bytes, n);
            fill += n;
            bytes += n;
            numBytes -= n;
            position += (juce::int64) n;
            if (fill == buffer.size() && ! flushBuffer())
                return false;
        }
        return true;
    }

private:
    bool flushBuffer()
    {
        size_t done = 0;
        while (done < fill && ! failed)
        {
            const auto n = ::write (fd, buffer.data() + done, fill - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
            {
                failed = true; // a full disk (ENOSPC), a size limit (EFBIG), an I/O error
                error = n < 0 ? errno : ENOSPC;
            }
            else
                done += (size_t) n;
        }
        fill = 0;
        return ! failed;
    }

    int fd;
    std::vector<char> buffer;
    size_t fill = 0;
    juce::int64 position = 0;
    bool failed = false;
    int error = 0;
};

namespace
{
/** 24-bit samples left-justified in 32 bits, as the writer takes them: rounded half away from
    zero, clipped to the 24-bit range, 0 for a value that is not a number. One branch-free pass. */
void toLeftJustified24 (const float* src, int count, int* dst) noexcept
{
    for (int i = 0; i < count; ++i)
    {
        float v = src[i] * 8388608.0f; // a power of two: exact
        v = v == v ? v : 0.0f;
        v = std::min (std::max (v, -8388608.0f), 8388607.0f);
        auto q = (int32_t) v;               // toward zero
        const float rest = v - (float) q;   // exact
        q += (int32_t) (rest >= 0.5f) - (int32_t) (rest <= -0.5f);
        dst[i] = (int) ((uint32_t) q << 8);
    }
}
} // namespace

juce::StringPairArray OfflineResultWriter::makeBroadcastMetadata (juce::Time madeAt)
{
    return juce::WavAudioFormat::createBWAVMetadata ({}, {}, {}, madeAt, 0, {});
}

OfflineResultWriter::OfflineResultWriter (PrivateFolder& folder, double sampleRate, int numChannels, juce::Time madeAt)
    : channelCount (numChannels)
{
    if (numChannels <= 0)
        throw std::runtime_error (OfflineText::resultNoChannels);
    if (! folder.create())
        throw std::runtime_error (OfflineText::folderFailed);
    const int fd = folder.createFile ("result-", ".wav", file);
    if (fd < 0)
        throw std::runtime_error (juce::String (OfflineText::resultFileFailed + juce::String (std::strerror (errno))).toStdString());

    auto out = std::make_unique<DescriptorStream> (fd);
    stream = out.get();
    juce::WavAudioFormat format;
    writer.reset (format.createWriterFor (out.get(), sampleRate, (unsigned int) numChannels, 24,
                                          makeBroadcastMetadata (madeAt), 0));
    if (writer == nullptr)
    {
        out.reset();
        file.deleteFile();
        throw std::runtime_error (OfflineText::resultWriterFailed);
    }
    out.release(); // the writer owns the stream now
    scratch.assign ((size_t) numChannels, std::vector<int> ((size_t) chunkSamples));
    scratchPointers.assign ((size_t) numChannels, nullptr);
}

OfflineResultWriter::~OfflineResultWriter() = default;

bool OfflineResultWriter::write (const float* const* channels, int numSamples)
{
    if (failed)
        return false;
    if (numSamples <= 0)
        return true;
    // The samples become 24-bit integers here (rounded, clipped at +-1) and reach the writer as
    // such, left-justified in 32 bits: the framework's own float conversion scales by 2^31 - 1 and
    // so writes every sample from 0.5 up one step too low.
    for (int done = 0; done < numSamples && ! failed;)
    {
        const int n = std::min (numSamples - done, chunkSamples);
        for (int c = 0; c < channelCount; ++c)
        {
            auto* ints = scratch[(size_t) c].data();
            toLeftJustified24 (channels[c] + done, n, ints);
            scratchPointers[(size_t) c] = ints;
        }
        if (! writer->write (scratchPointers.data(), n) || stream->hasFailed())
            failed = true;
        done += n;
    }
    return ! failed;
}

bool OfflineResultWriter::finish()
{
    if (! failed)
    {
        writer->flush();
        stream->flush();
        failed = stream->hasFailed();
    }
    return ! failed;
}

bool OfflineResultWriter::hasFailed() const
{
    return failed || stream->hasFailed();
}

juce::String OfflineResultWriter::getErrorText() const
{
    const int error = stream->getError();
    return error != 0 ? juce::String (std::strerror (error)) : juce::String ("the wave writer failed");
}
