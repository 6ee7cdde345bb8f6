#pragma once

#include "codec/Codec.h"

#include <juce_core/juce_core.h>

#include "audio/GrowingRing.h"
#include "audio/ReturnArrivalGate.h"
#include "audio/ReturnSurplusWatch.h"
#include "audio/SpscRing.h"

#include <zita-resampler/resampler.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

/** One host output channel coming back from the audio server: the return ring that the audio
    thread plays from, the decoder and resampler for the returning packets, and the count of
    samples still to be dropped after an underflow.

    The return ring holds audio samples and, in channel 0, the in-band indicator records (a unit
    indicator: 10000 + unit id, index, value; a slot indicator: 20000 + slot, left and right
    level, left and right clip flag). Anything that reaches it as audio is kept finite and below
    the record range, and a record always reaches it whole.

    Only the audio thread touches the return ring itself (its loop-back and the playback-stop
    correction, the playout, the surplus drop); its places wrap at a working size that grows
    with the fill (GrowingRing), so the blocks keep to memory that is still in the cache.
    Appends from the thread "Session" (returned audio, indicator records, the correction after a
    pause) go into `incoming`; so neither thread ever waits for the other. Everything in the
    ring is older than everything in `incoming`: the playout plays the ring first and then
    straight from `incoming`'s places, so a returned sample is copied once on its way to the
    output. The audio thread moves `incoming` into the ring only before it adds to the ring or
    drops from its end itself.

    Ownership: made by Session::reset and held through std::shared_ptr by ServerToClient. */
class ServerToClientChan
{
public:
    static constexpr int ringCapacity = 500000;
    static constexpr double unitRecord = 10000.0;
    static constexpr double slotRecord = 20000.0;
    static constexpr int unitRecordSize = 3;
    static constexpr int slotRecordSize = 5;
    static constexpr int numSlots = 10;
    static constexpr int numUnitIds = 10000;

    /** Sets the resampler up for the two rates and primes it. Throws what the Codec throws. */
    ServerToClientChan (double clientRate, double transmitRate, CodecType type, CodecBitDepth depth,
                        CodecBitRate bitRate);

    /** A sample as it enters the ring as audio: finite and below the record range (infinities
        and NaN become +0, magnitudes above 9999 become 9999), widened. Worked out on the bits,
        without branches. */
    static double sanitise (float v) noexcept
    {
        uint32_t bits;
        std::memcpy (&bits, &v, sizeof bits);
        const uint32_t magnitude = bits & 0x7fffffffu;
        const bool finite = magnitude < 0x7f800000u;
        const uint32_t limited = magnitude < maxSampleBits ? magnitude : maxSampleBits;
        const uint32_t result = finite ? ((bits & 0x80000000u) | limited) : 0u;
        float out;
        std::memcpy (&out, &result, sizeof out);
        return (double) out;
    }

    /** Writes sanitise (samples[i]) for `count` samples. */
    static void widenSanitised (const float* samples, size_t count, double* out) noexcept;

    /** Converts audio values to float up to the first record (a value of unitRecord or more);
        returns how many were converted, `count` when there is no record. */
    static size_t copyAudioUntilRecord (const double* values, size_t count, float* out) noexcept;

    /** The widest kernels that widenSanitised() and copyAudioUntilRecord() run, each level
        also running the narrower ones on what its groups leave over. */
    enum class Kernels
    {
        plain,
        sse2,
        avx2,
        avx512,
    };

    /** The widest kernels this machine runs well, as the sample converters choose them
        (machineSampleKernels()): the 512-bit ones only on AMD processors, which run them at their
        full clock (a processor may lower its clock for a while after them). */
    static Kernels machineKernels() noexcept;

    /** [tests] Runs at most `widest` from now on (never wider than machineKernels()), so that
        every kernel the machine has can be checked against the plain rule. */
    static void limitKernels (Kernels widest) noexcept;

    /** The number of values that a record starting with `first` takes (1 for an audio sample). */
    static int recordSize (double first) noexcept
    {
        return first >= slotRecord ? slotRecordSize : (first >= unitRecord ? unitRecordSize : 1);
    }

    //==============================================================================
    // [Session] under ServerToClient::lock
    /** Appends decoded samples at the client rate; the last `discard` of them are dropped. */
    void appendAudio (const float* samples, int count);

    /** Appends a whole record, or nothing when there is no room for all of it. */
    bool appendRecord (const double* values, int count);

    /** Appends `count` zero samples (as many as fit). */
    void appendZeros (int count);

    //==============================================================================
    // [audio]
    /** Moves what the thread "Session" appended into the ring, whole records only. */
    void moveIncoming() noexcept;

    /** Appends a looped-back block after what the thread "Session" appended; the last `discard`
        samples of it are dropped. */
    void appendLoopback (const float* samples, int count) noexcept;

    /** Pushes `count` zero samples (as many as fit) after what the thread "Session" appended. */
    void pushZeros (int count) noexcept;

    /** Plays up to `count` output samples into `out`, oldest first: the ring's, then straight
        from `incoming`'s places. A record takes no output place: it is popped and handed to
        `applyRecord` where it lies between the samples. Returns how many samples were written,
        fewer than `count` only when nothing more is held. */
    template <typename ApplyRecord>
    int playInto (float* out, int count, ApplyRecord&& applyRecord) noexcept
    {
        int pos = 0;
        while (pos < count)
        {
            // Audio up to the next record, converted where it lies.
            const auto runs = playRuns ((size_t) (count - pos));
            if (runs.size() == 0)
                break;
            auto taken = copyAudioUntilRecord (runs.first, runs.firstSize, out + pos);
            if (taken == runs.firstSize)
                taken += copyAudioUntilRecord (runs.second, runs.secondSize, out + pos + taken);
            commitPlayed (taken);
            pos += (int) taken;
            if (taken == runs.size())
                continue;

            double record[slotRecordSize];
            if (popRecord (record) == 0)
                break; // records arrive whole; one that is not would be a fault
            applyRecord (record);
        }
        return pos;
    }

    /** Audio samples waiting in the ring and in `incoming` (the records left out). */
    int64_t heldAudio() const noexcept;

    /** Drops up to `count` of the newest audio samples of the ring: what came in beyond the
        expected stream, while the audio already waiting in order stays. The records among them
        are handed to `applyRecord`, oldest first, as if played. Returns the count dropped.
        Audio thread only (it both fills and plays the ring). */
    template <typename ApplyRecord>
    int dropNewestAudio (int count, ApplyRecord&& applyRecord) noexcept
    {
        if (count > 0)
            moveIncoming(); // the newest are those the thread "Session" appended
        const size_t filled = ring.read_available();
        if (count <= 0 || filled == 0)
            return 0;
        if (recordValues.load() == 0) // audio only
            return (int) ring.retract (std::min (filled, (size_t) count));

        // Records reach the ring whole, so its front starts one: walk it to find where the
        // newest `count` audio samples begin.
        const auto runs = ring.readRuns (filled);
        const auto valueAt = [&runs] (size_t i) {
            return i < runs.firstSize ? runs.first[i] : runs.second[i - runs.firstSize];
        };
        size_t audio = 0;
        for (size_t i = 0; i < filled;)
        {
            const int size = recordSize (valueAt (i));
            audio += size == 1 ? 1 : 0;
            i += (size_t) size;
        }
        const size_t drop = std::min (audio, (size_t) count);
        size_t keep = audio - drop, cut = 0;
        while (cut < filled && (keep > 0 || valueAt (cut) >= unitRecord))
        {
            const int size = recordSize (valueAt (cut));
            if (size == 1)
            {
                if (keep == 0)
                    break;
                --keep;
            }
            cut += (size_t) size;
        }
        // The records behind the cut are applied, then everything from the cut on goes.
        int recordValuesDropped = 0;
        for (size_t i = cut; i < filled;)
        {
            const int size = recordSize (valueAt (i));
            if (size > 1 && i + (size_t) size <= filled)
            {
                double record[slotRecordSize];
                for (int v = 0; v < size; ++v)
                    record[v] = valueAt (i + (size_t) v);
                applyRecord (record);
                recordValuesDropped += size;
            }
            i += (size_t) size;
        }
        ring.retract (filled - std::min (cut, filled));
        recordValues -= recordValuesDropped;
        return (int) drop;
    }

    /** How far the ring runs ahead of the input it answers; audio thread only. */
    ReturnSurplusWatch surplusWatch;

    /** Which arriving audio the input can have asked for; the rest goes as it arrives. */
    ReturnArrivalGate arrivals;

    /** [Session] under ServerToClient::lock: asks the audio thread to silence, before it plays
        on, the audio appended to `incoming` from its value `from` (as counted by
        incoming.pushedTotal()) to what it holds now: stray audio that arrived among it is never
        heard, and the count stays, so the channel keeps its place. */
    void requestSilence (uint64_t from) noexcept;

    /** [audio] Carries out a silence asked for, if any: the audio samples of the ring that came
        from `incoming` in the range asked become 0 (the records stay). */
    void silenceAsked() noexcept;

    /** [any] Whether a silence is asked and not yet carried out. */
    std::atomic<bool> silenceRequested { false };

    /** [any] Whether the watch is in an episode; the audio thread sets it after each judgement. */
    std::atomic<bool> inSurplusEpisode { false };

    /** [any] Set when an arriving packet was dropped as a second copy; the audio thread takes it
        as a drop of its episode, which so lasts as long as the copies come. */
    std::atomic<bool> droppedOnArrival { false };

    /** [decode] Notes that audio came in, the gate having kept `answeredBefore` samples and
        `incoming` holding `pushedBefore` values (incoming.pushedTotal()) before it. */
    void noteArrival (int64_t answeredBefore, uint64_t pushedBefore) noexcept
    {
        arrivalsSeen[arrivalsNext] = { answeredBefore, pushedBefore };
        arrivalsNext = (arrivalsNext + 1) % arrivalsSeen.size();
        arrivalsHeld = std::min (arrivalsHeld + 1, arrivalsSeen.size());
    }

    /** [decode] Where in `incoming`'s values the audio begins that came in once the gate had kept
        `answered` samples (as far back as the channel remembers); what it holds now when none
        came in since. */
    uint64_t pushedSince (int64_t answered) const noexcept
    {
        auto from = incoming.pushedTotal();
        for (size_t i = 0; i < arrivalsHeld; ++i)
        {
            const auto& a = arrivalsSeen[(arrivalsNext + arrivalsSeen.size() - 1 - i) % arrivalsSeen.size()];
            if (a.first < answered)
                break;
            from = a.second;
        }
        return from;
    }

    /** [decode] The last packet appended: a hash of its bytes, its size, and whether it decoded
        to silence. During an episode a packet that repeats it byte for byte is a second copy. */
    size_t lastPacketHash = 0, lastPacketSize = 0;
    bool lastPacketSilent = true;

    /** [any] What playback-stop corrections added to the ring since the audio thread last
        allowed for it in the watch's level (what they took is not counted: see
        ReturnSurplusWatch::allowCorrection). */
    std::atomic<int> levelShift { 0 };

    //==============================================================================
    // [any]
    /** Milliseconds of audio waiting for the output. */
    double fillMs() const noexcept;

    /** Takes up to `count` from `discard` in one step; returns how many were taken. */
    int takeDiscard (int count) noexcept;

    std::atomic<int> discard { 0 };
    std::shared_ptr<Codec> codec;
    const double clientRate;
    const double transmitRate;
    Resampler resampler;
    GrowingRing<double> ring { (size_t) ringCapacity };
    SpscRing<double> incoming { (size_t) ringCapacity };

private:
    static constexpr uint32_t maxSampleBits = 0x461c3c00u; // 9999.0f, the largest audio magnitude

    /** Pops the record that is next to play into `record` (room for slotRecordSize values);
        returns its size, 0 when it is not held whole. */
    int popRecord (double* record) noexcept;

    /** The values to play next, oldest first, at most maxCount: the ring's, or once the ring is
        empty, `incoming`'s. Read them, then commitPlayed(). */
    SpscRing<double>::Runs<const double> playRuns (size_t maxCount) const noexcept
    {
        return ring.read_available() > 0 ? ring.readRuns (maxCount) : incoming.readRuns (maxCount);
    }

    /** Frees the first `count` values of the last playRuns(). */
    void commitPlayed (size_t count) noexcept
    {
        if (ring.read_available() > 0)
            ring.commitRead (count);
        else
            incoming.commitRead (count);
    }

    static size_t audioBeforeRecord (const double* values, size_t count) noexcept
    {
        size_t i = 0;
        while (i < count && values[i] < unitRecord)
            ++i;
        return i;
    }

    std::atomic<int> recordValues { 0 }; // values of the records in `incoming` and the ring

    // [decode] Where the audio that came in began, in the gate's count and in `incoming`'s
    // values, newest at arrivalsNext - 1.
    std::array<std::pair<int64_t, uint64_t>, 128> arrivalsSeen {};
    size_t arrivalsNext = 0, arrivalsHeld = 0;

    // The range of `incoming`'s values to silence; the audio thread only tries the lock.
    juce::SpinLock silenceLock;
    uint64_t silenceFrom = 0, silenceTo = 0;

    JUCE_DECLARE_NON_COPYABLE (ServerToClientChan)
};
