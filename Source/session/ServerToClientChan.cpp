/*
 * Carries returned audio towards playout through two single-producer, single-consumer rings.
 * appendAudio, appendRecord and appendZeros write into incoming; moveIncoming passes its values
 * on, in order, to ring, which appendLoopback and pushZeros fill directly. Each ring takes one
 * producer thread at a time, so callers must choose the method that suits their thread.
 */
#include "session/ServerToClientChan.h"

#include "session/RingMemory.h"

#include <juce_core/juce_core.h>

#include <algorithm>

namespace
{
constexpr unsigned halfFilterLength = 48;
}

ServerToClientChan::ServerToClientChan (double clientRateIn, double transmitRateIn, CodecType type,
                                        CodecBitDepth depth, CodecBitRate bitRate)
    : clientRate (clientRateIn), transmitRate (transmitRateIn)
{
    touchRingMemory (ring);
    touchRingMemory (incoming);

    resampler.setup ((unsigned) (int) transmitRate, (unsigned) (int) clientRate, 1, halfFilterLength);
    juce::Logger::writeToLog (" S->C, client: " + juce::String (clientRate) + ", transmit: " + juce::String (transmitRate));

    codec = std::make_shared<Codec> (transmitRate, type, depth, bitRate);

    if (resampler.inpsize() > 0)
    {
        // Feeds in half a filter length of zeros and throws the output away (null pointers stand
        // for both), so the first real sample lines up with the first output; an inpsize of 96
        // gives 47.
        const int k = resampler.inpsize() / 2 - 1;
        juce::Logger::writeToLog (" server->client conv prebuffer: " + juce::String (k));
        resampler.inp_count = (unsigned) k;
        resampler.inp_data = nullptr;
        resampler.out_count = 1000;
        resampler.out_data = nullptr;
        resampler.process();
    }
}

// Claims up to count samples of the pending discard. A failed exchange reloads current and
// retries, so a concurrent change is not overwritten. With 300 pending and a block of 256, it
// returns 256 and leaves 44.
int ServerToClientChan::takeDiscard (int count) noexcept
{
    if (count <= 0)
        return 0;
    int current = discard.load();
    for (;;)
    {
        const int d = std::clamp (current, 0, count);
        if (d == 0)
            return 0;
        if (discard.compare_exchange_weak (current, current - d))
            return d;
    }
}

void ServerToClientChan::appendAudio (const float* samples, int count)
{
    // The discard shortens the block at its end.
    const int kept = count - takeDiscard (count);
    for (int i = 0; i < kept; ++i)
        if (! incoming.push (sanitise ((double) samples[i])))
            break;
}

bool ServerToClientChan::appendRecord (const double* values, int count)
{
    // All or nothing: after a partial record, moveIncoming would take later samples for its
    // remaining values.
    if ((int) incoming.write_available() < count)
        return false;
    incoming.push (values, (size_t) count); // published in one step
    return true;
}

void ServerToClientChan::appendZeros (int count)
{
    for (int i = 0; i < count; ++i)
        if (! incoming.push (0.0))
            break;
}

void ServerToClientChan::moveIncoming() noexcept
{
    double record[slotRecordSize];
    double first = 0.0;
    while (incoming.read_available() > 0)
    {
        // The peeked value tells how many belong together; they stay in incoming until ring can
        // hold them all.
        first = incoming.front();
        const int size = recordSize (first);
        if ((int) ring.write_available() < size)
            return; // moved on the next block
        const auto got = (int) incoming.pop (record, (size_t) size);
        if (got == size)
            ring.push (record, (size_t) size);
    }
}

void ServerToClientChan::appendLoopback (const float* samples, int count) noexcept
{
    const int kept = count - takeDiscard (count);
    double chunk[256];
    for (int done = 0; done < kept;)
    {
        const int n = std::min (kept - done, 256);
        for (int i = 0; i < n; ++i)
            chunk[i] = sanitise ((double) samples[done + i]);
        if ((int) ring.push (chunk, (size_t) n) < n)
            return; // full: the rest is dropped
        done += n;
    }
}

void ServerToClientChan::pushZeros (int count) noexcept
{
    static const double zeros[256] = {};
    for (int done = 0; done < count;)
    {
        const int n = std::min (count - done, 256);
        if ((int) ring.push (zeros, (size_t) n) < n)
            return;
        done += n;
    }
}

double ServerToClientChan::fillMs() const noexcept
{
    if (clientRate <= 0.0)
        return 0.0;
    // Record values count as samples too; 4800 values at 48000 Hz give 100 ms.
    return (double) (ring.read_available() + incoming.read_available()) * 1000.0 / clientRate;
}
