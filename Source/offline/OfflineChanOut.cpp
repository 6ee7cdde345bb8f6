#include "offline/OfflineChanOut.h"

#include "offline/OfflineTexts.h"
#include "offline/PrivateFolder.h"
#include "settings/WriteAll.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <stdexcept>
#include <unistd.h>

namespace
{
constexpr size_t rawBufferSize = 16384;

/** Reads up to `bytes`, retrying short reads; returns what was read (less only at the end). */
size_t readFully (int fd, void* into, size_t bytes)
{
    size_t done = 0;
    while (done < bytes)
    {
        const auto n = ::read (fd, static_cast<char*> (into) + done, bytes - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += (size_t) n;
    }
    return done;
}

/** Writes all the bytes; sets `failed` at the first failure and writes nothing once it is set
    (the rest of the take is still encoded and sent). */
void writeAllOnce (int fd, const char* bytes, size_t count, bool& failed)
{
    failed = failed || ! writeAll (fd, bytes, count);
}

// No machine holds a capture queue above this many samples (8 GiB of floats); a larger request is
// refused as out of memory before anything is asked of the allocator, whose answer to a size that
// large is not always an exception.
constexpr size_t largestQueue = (size_t) 1 << 31;

size_t checkedQueueCapacity (size_t capacity)
{
    if (capacity > largestQueue)
        throw std::bad_alloc();
    return capacity;
}
}

OfflineChanOut::OfflineChanOut (double sampleRate, PrivateFolder& folder, int channel, size_t capacity)
    : queue (checkedQueueCapacity (capacity)), rate (sampleRate)
{
    rawFd = folder.createFile ("in" + juce::String (channel) + "-", ".bin", rawFile);
    if (rawFd < 0)
        throw std::runtime_error (OfflineText::rawFileFailed);
    try
    {
        rawBuffer.resize (rawBufferSize);
        scratch.resize ((size_t) maxRetrieve);
        codec = std::make_unique<Codec> (sampleRate, FLAC, BIT_DEPTH_24, BIT_RATE_LOSSLESS);
    }
    catch (...)
    {
        ::close (rawFd);
        rawFile.deleteFile();
        throw;
    }
}

OfflineChanOut::~OfflineChanOut()
{
    ::close (rawFd);
    rawFile.deleteFile();
}

bool OfflineChanOut::retrieve (CodecPackets& packets, int count)
{
    const auto n = queue.pop (scratch.data(), (size_t) juce::jlimit (0, maxRetrieve, count));
    if (n == 0)
        return false;
    takeOut (scratch.data(), (int) n, packets);
    return true;
}

void OfflineChanOut::retrieveFrom (const float* samples, int count, CodecPackets& packets)
{
    const auto n = juce::jlimit (0, maxRetrieve, count);
    if (samples == nullptr || n == 0)
        return;
    pushed.fetch_add ((uint64_t) n, std::memory_order_relaxed);
    takeOut (samples, n, packets);
}

void OfflineChanOut::takeOut (const float* samples, int count, CodecPackets& packets)
{
    writeRaw (samples, count);
    codec->Encode (samples, count, packets);
    sent.fetch_add ((uint64_t) count, std::memory_order_relaxed);
}

void OfflineChanOut::flush (CodecPackets& packets)
{
    {
        const std::lock_guard<std::mutex> l (rawLock);
        flushRaw();
    }
    codec->Flush (packets);
}

bool OfflineChanOut::takeWriteFailure() noexcept
{
    if (! writeFailed || writeFailureTaken)
        return false;
    writeFailureTaken = true;
    return true;
}

void OfflineChanOut::setSampleRate (double sampleRate)
{
    if (sampleRate == rate)
        return;
    codec = std::make_unique<Codec> (sampleRate, FLAC, BIT_DEPTH_24, BIT_RATE_LOSSLESS);
    rate = sampleRate;
}

void OfflineChanOut::writeRaw (const float* samples, int count)
{
    const std::lock_guard<std::mutex> l (rawLock);
    auto bytes = (const char*) samples;
    auto left = (size_t) count * sizeof (float);
    // Whole buffers' worth go to the file straight from the caller's samples when nothing waits
    // before them, in one write.
    if (rawFill == 0 && left >= rawBuffer.size())
    {
        const auto whole = left - left % rawBuffer.size();
        writeAllOnce (rawFd, bytes, whole, writeFailed);
        bytes += whole;
        left -= whole;
    }
    while (left > 0)
    {
        const auto n = std::min (left, rawBuffer.size() - rawFill);
        std::memcpy (rawBuffer.data() + rawFill, bytes, n);
        rawFill += n;
        bytes += n;
        left -= n;
        if (rawFill == rawBuffer.size())
            flushRaw();
    }
}

void OfflineChanOut::flushRaw()
{
    writeAllOnce (rawFd, rawBuffer.data(), rawFill, writeFailed);
    rawFill = 0;
}

std::vector<std::pair<float, float>> OfflineChanOut::getMinMax (int points)
{
    std::vector<std::pair<float, float>> out;
    if (points <= 0)
        return out;
    const uint64_t stride = sent.load() / (uint64_t) points;
    if (stride == 0)
        return out;

    {
        const std::lock_guard<std::mutex> l (rawLock);
        flushRaw();
    }

    const int fd = ::open (rawFile.getFullPathName().toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return out;
    out.reserve ((size_t) points);
    std::vector<float> slice ((size_t) std::min<uint64_t> (stride, (uint64_t) maxRetrieve));
    bool shortFile = false;
    for (int p = 0; p < points && ! shortFile; ++p)
    {
        float lo = 0.0f, hi = 0.0f;
        uint64_t left = stride;
        bool first = true;
        while (left > 0)
        {
            const auto want = (size_t) std::min<uint64_t> (left, (uint64_t) slice.size());
            const auto got = readFully (fd, slice.data(), want * sizeof (float));
            const auto n = got / sizeof (float);
            for (size_t i = 0; i < n; ++i)
            {
                lo = first ? slice[i] : std::min (lo, slice[i]);
                hi = first ? slice[i] : std::max (hi, slice[i]);
                first = false;
            }
            if (n < want)
            {
                shortFile = true; // the slice is incomplete: no point for it
                break;
            }
            left -= n;
        }
        if (! shortFile)
            out.emplace_back (lo, hi);
    }
    ::close (fd);
    return out;
}
