/*
 * Turns each incoming packet into samples, with silence when decoding yields none, and appends
 * them to two queues: one emptied from the front through dropPending(), the other folded into
 * min/max points as soon as enough samples wait.
 */
#include "offline/OfflineChanIn.h"

#include <algorithm>
#include <limits>

OfflineChanIn::OfflineChanIn (double sampleRate, int perPoint)
    : samplesPerPoint (std::max (0, perPoint)), codec (sampleRate, FLAC, BIT_DEPTH_24, BIT_RATE_LOSSLESS)
{
    decoded.reserve ((size_t) frameSamples * 4);
}

int OfflineChanIn::samplesPerPointFor (uint64_t expectedLength, int width) noexcept
{
    if (width <= 0)
        return 0;
    // Truncates, so 1000 samples over 300 points give 3 per point; the cap keeps the cast to int
    // in range.
    return (int) std::min<uint64_t> (expectedLength / (uint64_t) width, (uint64_t) std::numeric_limits<int>::max());
}

OfflineChanIn::Added OfflineChanIn::add (const char* data, int size)
{
    if (data == nullptr || size <= 0)
        return Added::empty;

    decoded.clear();
    codec.Decode (data, size, decoded); // leaves `decoded` empty when nothing decoded
    if (decoded.empty())
    {
        decoded.assign ((size_t) frameSamples, 0.0f);
        ++stoodIn;
        addSamples (decoded.data(), decoded.size());
        return Added::silence;
    }
    addSamples (decoded.data(), decoded.size());
    return Added::decoded;
}

void OfflineChanIn::addSamples (const float* samples, size_t count)
{
    received.fetch_add (count, std::memory_order_relaxed);
    pending.insert (pending.end(), samples, samples + count);
    if (samplesPerPoint <= 0)
        return;

    displayFifo.insert (displayFifo.end(), samples, samples + count);
    const auto per = (size_t) samplesPerPoint;
    size_t at = 0;
    // The strict test holds back a full group until one more sample arrives: with 4 per point, 8
    // samples give one point and leave 4, while 9 give two and leave 1.
    while (displayFifo.size() - at > per)
    {
        const auto [lo, hi] = std::minmax_element (displayFifo.begin() + (long) at, displayFifo.begin() + (long) (at + per));
        points.emplace_back (*lo, *hi);
        at += per;
    }
    displayFifo.erase (displayFifo.begin(), displayFifo.begin() + (long) at);
}

void OfflineChanIn::dropPending (size_t count)
{
    // A count beyond what is pending just empties the queue.
    pending.erase (pending.begin(), pending.begin() + (long) std::min (count, pending.size()));
}
