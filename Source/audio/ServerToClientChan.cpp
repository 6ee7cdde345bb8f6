#include "audio/ServerToClientChan.h"

#include "codec/SampleConverters.h"

#include <juce_core/juce_core.h>

#include <algorithm>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
 #define TESSIVAR_SSE2 1
#endif
#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
 #include <immintrin.h>
 #define TESSIVAR_AVX2 1 // built for AVX2 alongside, chosen at run time
#endif

namespace
{
constexpr unsigned halfFilterLength = 48;

/** Pushes sanitised, widened samples (as many as fit) straight into the ring's free places;
    returns how many. */
template <typename Ring>
size_t pushSanitised (Ring& ring, const float* samples, int count) noexcept
{
    if (count <= 0)
        return 0;
    const auto runs = ring.writeRuns ((size_t) count);
    ServerToClientChan::widenSanitised (samples, runs.firstSize, runs.first);
    ServerToClientChan::widenSanitised (samples + runs.firstSize, runs.secondSize, runs.second);
    ring.commitWrite (runs.size());
    return runs.size();
}
} // namespace

ServerToClientChan::ServerToClientChan (double clientRateIn, double transmitRateIn, CodecType type,
                                        CodecBitDepth depth, CodecBitRate bitRate)
    : arrivals (transmitRateIn), clientRate (clientRateIn), transmitRate (transmitRateIn)
{
    resampler.setup ((unsigned) (int) transmitRate, (unsigned) (int) clientRate, 1, halfFilterLength);
    juce::Logger::writeToLog (" S->C, client: " + juce::String (clientRate) + ", transmit: " + juce::String (transmitRate));

    codec = std::make_shared<Codec> (transmitRate, type, depth, bitRate);

    if (resampler.inpsize() > 0)
    {
        const int k = resampler.inpsize() / 2 - 1;
        juce::Logger::writeToLog (" server->client conv prebuffer: " + juce::String (k));
        resampler.inp_count = (unsigned) k;
        resampler.inp_data = nullptr;
        resampler.out_count = 1000;
        resampler.out_data = nullptr;
        resampler.process();
    }
}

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
    pushSanitised (incoming, samples, count - takeDiscard (count));
}

bool ServerToClientChan::appendRecord (const double* values, int count)
{
    if ((int) incoming.write_available() < count)
        return false;
    recordValues += count; // counted first: the held audio is never overstated
    incoming.push (values, (size_t) count); // published in one step
    return true;
}

void ServerToClientChan::appendZeros (int count)
{
    if (count > 0)
        incoming.pushFill (0.0, (size_t) count);
}

void ServerToClientChan::moveIncoming() noexcept
{
    // Records reach `incoming` whole, so everything in it moves at once when the ring has room.
    const auto waiting = incoming.readRuns (incoming.read_available());
    if (waiting.size() == 0)
        return;
    if (ring.write_available() >= waiting.size())
    {
        ring.push (waiting.first, waiting.firstSize);
        ring.push (waiting.second, waiting.secondSize);
        incoming.commitRead (waiting.size());
        return;
    }

    // Short of room: whole records only, as many as fit.
    double record[slotRecordSize];
    while (incoming.read_available() > 0)
    {
        const int size = recordSize (incoming.front());
        if ((int) ring.write_available() < size)
            return; // moved on the next block
        const auto got = (int) incoming.pop (record, (size_t) size);
        if (got == size)
            ring.push (record, (size_t) size);
    }
}

void ServerToClientChan::requestSilence (uint64_t from) noexcept
{
    const juce::SpinLock::ScopedLockType sl (silenceLock);
    const auto to = incoming.pushedTotal();
    silenceFrom = silenceRequested.load (std::memory_order_relaxed) ? std::min (silenceFrom, from) : from;
    silenceTo = to;
    silenceRequested.store (true, std::memory_order_release);
}

void ServerToClientChan::silenceAsked() noexcept
{
    uint64_t from, to;
    {
        const juce::SpinLock::ScopedTryLockType sl (silenceLock);
        if (! sl.isLocked())
            return; // the next block
        from = silenceFrom;
        to = silenceTo;
        silenceRequested.store (false, std::memory_order_relaxed);
    }
    // The ring's newest values are the last that came from `incoming` (the audio thread adds
    // its own only in a loop-back or at a stop's correction, never while a server streams).
    moveIncoming();
    const auto runs = ring.heldRuns();
    const auto held = runs.size();
    const auto moved = incoming.readTotal();
    const auto valueAt = [&runs] (size_t i) -> double& {
        return i < runs.firstSize ? runs.first[i] : runs.second[i - runs.firstSize];
    };
    // Records reach the ring whole, so its front starts one.
    for (size_t i = 0; i < held;)
    {
        const int size = recordSize (valueAt (i));
        const auto index = moved - (held - i); // wraps below 0 for the oldest, out of range
        if (size == 1 && index >= from && index < to && index < moved)
            valueAt (i) = 0.0;
        i += (size_t) size;
    }
}

void ServerToClientChan::appendLoopback (const float* samples, int count) noexcept
{
    moveIncoming();
    pushSanitised (ring, samples, count - takeDiscard (count)); // the rest is dropped when the ring is full
}

void ServerToClientChan::pushZeros (int count) noexcept
{
    if (count <= 0)
        return;
    moveIncoming();
    ring.pushFill (0.0, (size_t) count);
}

int ServerToClientChan::popRecord (double* record) noexcept
{
    // Records move whole, so the next one lies all in the ring or all in `incoming`.
    const auto pop = [this, record] (auto& from) {
        if (from.read_available() == 0)
            return 0;
        const int size = recordSize (from.front());
        if ((int) from.read_available() < size)
            return 0;
        from.pop (record, (size_t) size);
        recordValues -= size;
        return size;
    };
    return ring.read_available() > 0 ? pop (ring) : pop (incoming);
}

int64_t ServerToClientChan::heldAudio() const noexcept
{
    return (int64_t) ring.read_available() + (int64_t) incoming.read_available() - recordValues.load();
}

#if TESSIVAR_AVX2
namespace
{
/** sanitise() for eight samples at once, on their bits, still narrow. */
__attribute__ ((target ("avx2"), always_inline)) inline __m256 sanitisedEight (const float* samples, __m256i limitBits) noexcept
{
    const __m256i magnitudeBits = _mm256_set1_epi32 (0x7fffffff);
    const __m256i infinityBits = _mm256_set1_epi32 (0x7f800000);
    const __m256i bits = _mm256_castps_si256 (_mm256_loadu_ps (samples));
    const __m256i magnitude = _mm256_and_si256 (bits, magnitudeBits);
    const __m256i finite = _mm256_cmpgt_epi32 (infinityBits, magnitude);
    const __m256i limited = _mm256_min_epi32 (magnitude, limitBits);
    // The sign bit kept, the magnitude's bits swapped for the limited ones; 0 where not finite.
    return _mm256_castsi256_ps (_mm256_and_si256 (_mm256_xor_si256 (bits, _mm256_xor_si256 (magnitude, limited)), finite));
}

/** widenSanitised for the samples from `i` on, eight at a time; returns where it stopped. */
__attribute__ ((target ("avx2"))) size_t widenSanitisedAvx2 (const float* samples, size_t i, size_t count, double* out,
                                                             uint32_t limit) noexcept
{
    const __m256i limitBits = _mm256_set1_epi32 ((int) limit);
    for (; i + 8 <= count; i += 8)
    {
        const __m256 f = sanitisedEight (samples + i, limitBits);
        _mm256_storeu_pd (out + i, _mm256_cvtps_pd (_mm256_castps256_ps128 (f)));
        _mm256_storeu_pd (out + i + 4, _mm256_cvtps_pd (_mm256_extractf128_ps (f, 1)));
    }
    return i;
}

/** copyAudioUntilRecord's whole groups of sixteen with no record; returns where it stopped. */
__attribute__ ((target ("avx2"))) size_t copyAudioAvx2 (const double* values, size_t count, float* out,
                                                        double record) noexcept
{
    const __m256d limit = _mm256_set1_pd (record);
    size_t i = 0;
    for (; i + 16 <= count; i += 16)
    {
        const __m256d a = _mm256_loadu_pd (values + i), b = _mm256_loadu_pd (values + i + 4);
        const __m256d c = _mm256_loadu_pd (values + i + 8), d = _mm256_loadu_pd (values + i + 12);
        const __m256d found = _mm256_or_pd (_mm256_or_pd (_mm256_cmp_pd (a, limit, _CMP_GE_OQ), _mm256_cmp_pd (b, limit, _CMP_GE_OQ)),
                                            _mm256_or_pd (_mm256_cmp_pd (c, limit, _CMP_GE_OQ), _mm256_cmp_pd (d, limit, _CMP_GE_OQ)));
        if (_mm256_movemask_pd (found) != 0)
            break;
        _mm256_storeu_ps (out + i, _mm256_set_m128 (_mm256_cvtpd_ps (b), _mm256_cvtpd_ps (a)));
        _mm256_storeu_ps (out + i + 8, _mm256_set_m128 (_mm256_cvtpd_ps (d), _mm256_cvtpd_ps (c)));
    }
    return i;
}

// The 512-bit kernels: the conversions are what bounds both loops, and one 512-bit conversion
// does the work of two 256-bit ones in about the same time; a widened group of eight is also one
// 64-byte store, a whole cache line where the ring's places start one (RingStorage).

/** widenSanitised for the samples from `i` on, eight at a time; returns where it stopped. */
__attribute__ ((target ("avx2,avx512f"))) size_t widenSanitisedAvx512 (const float* samples, size_t i, size_t count,
                                                                       double* out, uint32_t limit) noexcept
{
    const __m256i limitBits = _mm256_set1_epi32 ((int) limit);
    for (; i + 8 <= count; i += 8)
        _mm512_storeu_pd (out + i, _mm512_maskz_cvtps_pd ((__mmask8) 0xff, sanitisedEight (samples + i, limitBits)));
    return i;
}

/** copyAudioUntilRecord's whole groups of sixteen with no record; returns where it stopped. */
__attribute__ ((target ("avx2,avx512f"))) size_t copyAudioAvx512 (const double* values, size_t count, float* out,
                                                                  double record) noexcept
{
    const __m512d limit = _mm512_set1_pd (record);
    size_t i = 0;
    for (; i + 16 <= count; i += 16)
    {
        const __m512d a = _mm512_loadu_pd (values + i), b = _mm512_loadu_pd (values + i + 8);
        if ((_mm512_cmp_pd_mask (a, limit, _CMP_GE_OQ) | _mm512_cmp_pd_mask (b, limit, _CMP_GE_OQ)) != 0)
            break;
        _mm256_storeu_ps (out + i, _mm512_maskz_cvtpd_ps ((__mmask8) 0xff, a));
        _mm256_storeu_ps (out + i + 8, _mm512_maskz_cvtpd_ps ((__mmask8) 0xff, b));
    }
    return i;
}
} // namespace
#endif

namespace
{
using Kernels = ServerToClientChan::Kernels;

/** The kernels in use: machineKernels() unless a test limited them. Worked out when the library
    loads, so no block ever waits for it. */
std::atomic<Kernels> kernelsInUse { ServerToClientChan::machineKernels() };
} // namespace

ServerToClientChan::Kernels ServerToClientChan::machineKernels() noexcept
{
    // The converters' choice, so that the audio path and the codecs agree on what this machine
    // runs well.
#if TESSIVAR_AVX2
    switch (machineSampleKernels())
    {
        case SampleKernels::avx512:
            return Kernels::avx512;
        case SampleKernels::avx2:
            return Kernels::avx2;
        case SampleKernels::plain:
            break;
    }
#endif
#if TESSIVAR_SSE2
    return Kernels::sse2;
#else
    return Kernels::plain;
#endif
}

void ServerToClientChan::limitKernels (Kernels widest) noexcept
{
    kernelsInUse.store (std::min (widest, machineKernels()), std::memory_order_relaxed);
}

void ServerToClientChan::widenSanitised (const float* samples, size_t count, double* out) noexcept
{
    size_t i = 0;
    [[maybe_unused]] const auto kernels = kernelsInUse.load (std::memory_order_relaxed);
#if TESSIVAR_AVX2
    if (kernels == Kernels::avx512)
        i = widenSanitisedAvx512 (samples, i, count, out, maxSampleBits);
    else if (kernels == Kernels::avx2)
        i = widenSanitisedAvx2 (samples, i, count, out, maxSampleBits);
#endif
#if TESSIVAR_SSE2
    // sanitise() four at a time, on the bits.
    const __m128i signBit = _mm_set1_epi32 ((int) 0x80000000u);
    const __m128i magnitudeBits = _mm_set1_epi32 (0x7fffffff);
    const __m128i infinityBits = _mm_set1_epi32 (0x7f800000);
    const __m128i limitBits = _mm_set1_epi32 ((int) maxSampleBits);
    for (; kernels != Kernels::plain && i + 4 <= count; i += 4)
    {
        const __m128i bits = _mm_castps_si128 (_mm_loadu_ps (samples + i));
        const __m128i magnitude = _mm_and_si128 (bits, magnitudeBits);
        const __m128i finite = _mm_cmplt_epi32 (magnitude, infinityBits);
        const __m128i over = _mm_cmpgt_epi32 (magnitude, limitBits);
        const __m128i limited = _mm_or_si128 (_mm_andnot_si128 (over, magnitude), _mm_and_si128 (over, limitBits));
        const __m128i result = _mm_and_si128 (_mm_or_si128 (_mm_and_si128 (bits, signBit), limited), finite);
        const __m128 f = _mm_castsi128_ps (result);
        _mm_storeu_pd (out + i, _mm_cvtps_pd (f));
        _mm_storeu_pd (out + i + 2, _mm_cvtps_pd (_mm_movehl_ps (f, f)));
    }
#endif
    for (; i < count; ++i)
        out[i] = sanitise (samples[i]);
}

size_t ServerToClientChan::copyAudioUntilRecord (const double* values, size_t count, float* out) noexcept
{
    size_t i = 0;
    [[maybe_unused]] const auto kernels = kernelsInUse.load (std::memory_order_relaxed);
#if TESSIVAR_AVX2
    if (kernels == Kernels::avx512)
        i = copyAudioAvx512 (values, count, out, unitRecord);
    else if (kernels == Kernels::avx2)
        i = copyAudioAvx2 (values, count, out, unitRecord);
#endif
#if TESSIVAR_SSE2
    // Eight at a time: one record test for the eight, then the conversion; the eight that hold
    // a record are finished one by one below.
    const __m128d record = _mm_set1_pd (unitRecord);
    for (; kernels != Kernels::plain && i + 8 <= count; i += 8)
    {
        const __m128d a = _mm_loadu_pd (values + i), b = _mm_loadu_pd (values + i + 2);
        const __m128d c = _mm_loadu_pd (values + i + 4), d = _mm_loadu_pd (values + i + 6);
        const __m128d found = _mm_or_pd (_mm_or_pd (_mm_cmpge_pd (a, record), _mm_cmpge_pd (b, record)),
                                         _mm_or_pd (_mm_cmpge_pd (c, record), _mm_cmpge_pd (d, record)));
        if (_mm_movemask_pd (found) != 0)
            break;
        _mm_storeu_ps (out + i, _mm_movelh_ps (_mm_cvtpd_ps (a), _mm_cvtpd_ps (b)));
        _mm_storeu_ps (out + i + 4, _mm_movelh_ps (_mm_cvtpd_ps (c), _mm_cvtpd_ps (d)));
    }
#endif
    for (; i < count; ++i)
    {
        if (values[i] >= unitRecord)
            return i;
        out[i] = (float) values[i];
    }
    return count;
}

double ServerToClientChan::fillMs() const noexcept
{
    if (clientRate <= 0.0)
        return 0.0;
    return (double) (ring.read_available() + incoming.read_available()) * 1000.0 / clientRate;
}
