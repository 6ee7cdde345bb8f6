#include "codec/SampleConverters.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>

#if (defined(__GNUC__) || defined(__clang__)) && defined(__x86_64__)
#define TESSIVAR_WIDE_KERNELS 1 // built for AVX2 and AVX-512 alongside, chosen at run time
#endif

namespace
{
constexpr double scaleOut16 = 32768.0;
constexpr double scaleOut24 = 8388608.0;
constexpr double scaleIn16 = 1.0 / 32768.0;
constexpr double scaleIn24 = 1.0 / 8388608.0;

/** Scales, rounds half away from zero and clips to the range; a value that is not a number
    gives 0. Written without branches, so that the compiler can convert a block several samples
    at a time: the upload of a long file converts every sample. From 32766.5 / 32768 and
    8388606.5 / 8388608 up, rounding reaches the largest value. */
template <int minValue, int maxValue>
inline int32_t quantise (double v, double scale) noexcept
{
    double x = v * scale + std::copysign (0.5, v);
    x = x < (double) minValue ? (double) minValue : x;
    x = x > (double) maxValue ? (double) maxValue : x;
    x = x == x ? x : 0.0;
    return static_cast<int32_t> (x); // truncates toward zero
}

static_assert (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "a word is stored in the machine's own byte order");

/** One whole-word store: written byte by byte, the loops that call it spill to the stack instead
    of converting several samples at a time (a long file's upload converts every sample). */
inline void storeWord (int32_t value, unsigned char* dst) noexcept
{
    std::memcpy (dst, &value, sizeof (value));
}

inline int32_t readLow16 (const unsigned char* src) noexcept
{
    return static_cast<int16_t> (static_cast<uint16_t> (src[0] | (src[1] << 8)));
}

inline int32_t readLow24 (const unsigned char* src) noexcept
{
    const auto raw = static_cast<int32_t> (src[0] | (src[1] << 8) | (src[2] << 16));
    return (raw & 0x800000) != 0 ? raw - 0x1000000 : raw;
}

template <typename Sample>
void toInt16 (const Sample* src, int count, unsigned char* dst) noexcept
{
    for (int i = 0; i < count; ++i)
        storeWord (quantise<-32768, 32767> (static_cast<double> (src[i]), scaleOut16),
                   dst + 4 * i);
}

template <typename Sample>
void toInt24 (const Sample* src, int count, unsigned char* dst) noexcept
{
    for (int i = 0; i < count; ++i)
        storeWord (quantise<-8388608, 8388607> (static_cast<double> (src[i]), scaleOut24),
                   dst + 4 * i);
}

template <typename Sample>
void fromInt16 (const unsigned char* src, int count, Sample* dst) noexcept
{
    for (int i = 0; i < count; ++i)
        dst[i] = static_cast<Sample> (readLow16 (src + 4 * i) * scaleIn16);
}

template <typename Sample>
void fromInt24 (const unsigned char* src, int count, Sample* dst) noexcept
{
    for (int i = 0; i < count; ++i)
        dst[i] = static_cast<Sample> (readLow24 (src + 4 * i) * scaleIn24);
}

/** One kind of every converter. */
struct Converters
{
    void (*from16ToFloat) (const unsigned char*, int, float*) noexcept;
    void (*from16ToDouble) (const unsigned char*, int, double*) noexcept;
    void (*from24ToFloat) (const unsigned char*, int, float*) noexcept;
    void (*from24ToDouble) (const unsigned char*, int, double*) noexcept;
    void (*floatTo16) (const float*, int, unsigned char*) noexcept;
    void (*doubleTo16) (const double*, int, unsigned char*) noexcept;
    void (*floatTo24) (const float*, int, unsigned char*) noexcept;
    void (*doubleTo24) (const double*, int, unsigned char*) noexcept;
};

constexpr Converters plainConverters { fromInt16<float>, fromInt16<double>, fromInt24<float>, fromInt24<double>,
                                       toInt16<float>, toInt16<double>, toInt24<float>, toInt24<double> };

#if TESSIVAR_WIDE_KERNELS
// The same loops compiled for wider instructions: the compiler converts four or eight samples at a
// time where the baseline does two. The bits do not change: every step is exact or rounds once,
// as in the baseline (the scales are powers of two, so a fused multiply-add rounds as the
// separate steps do).
#define TESSIVAR_CONVERTER_KIND(kind, isa)                                                                                   \
    namespace kind                                                                                                           \
    {                                                                                                                        \
    __attribute__ ((target (isa))) void from16f (const unsigned char* s, int n, float* d) noexcept { fromInt16 (s, n, d); }  \
    __attribute__ ((target (isa))) void from16d (const unsigned char* s, int n, double* d) noexcept { fromInt16 (s, n, d); } \
    __attribute__ ((target (isa))) void from24f (const unsigned char* s, int n, float* d) noexcept { fromInt24 (s, n, d); }  \
    __attribute__ ((target (isa))) void from24d (const unsigned char* s, int n, double* d) noexcept { fromInt24 (s, n, d); } \
    __attribute__ ((target (isa))) void to16f (const float* s, int n, unsigned char* d) noexcept { toInt16 (s, n, d); }      \
    __attribute__ ((target (isa))) void to16d (const double* s, int n, unsigned char* d) noexcept { toInt16 (s, n, d); }     \
    __attribute__ ((target (isa))) void to24f (const float* s, int n, unsigned char* d) noexcept { toInt24 (s, n, d); }      \
    __attribute__ ((target (isa))) void to24d (const double* s, int n, unsigned char* d) noexcept { toInt24 (s, n, d); }     \
    constexpr Converters converters { from16f, from16d, from24f, from24d, to16f, to16d, to24f, to24d };                      \
    }

TESSIVAR_CONVERTER_KIND (avx2, "avx2")
TESSIVAR_CONVERTER_KIND (avx512, "avx2,avx512f,avx512vl,avx512bw,avx512dq")
#undef TESSIVAR_CONVERTER_KIND
#endif

const Converters& convertersFor (SampleKernels kernels) noexcept
{
#if TESSIVAR_WIDE_KERNELS
    if (kernels == SampleKernels::avx512)
        return avx512::converters;
    if (kernels == SampleKernels::avx2)
        return avx2::converters;
#endif
    (void) kernels;
    return plainConverters;
}

/** The kind in use: the plain loops until the library's loading has asked the machine, so that
    a converter called before that still works. */
std::atomic<const Converters*> inUse { &plainConverters };
[[maybe_unused]] const bool chosen = (inUse.store (&convertersFor (machineSampleKernels())), true);
} // namespace

SampleKernels machineSampleKernels() noexcept
{
#if TESSIVAR_WIDE_KERNELS
    __builtin_cpu_init();
    if (__builtin_cpu_supports ("avx2"))
        return __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl") && __builtin_cpu_supports ("avx512bw")
                       && __builtin_cpu_supports ("avx512dq") && __builtin_cpu_is ("amd")
                   ? SampleKernels::avx512
                   : SampleKernels::avx2;
#endif
    return SampleKernels::plain;
}

void limitSampleKernels (SampleKernels widest) noexcept
{
    inUse.store (&convertersFor (std::min (widest, machineSampleKernels())));
}

void Int16SignExt32ToFloat (const unsigned char* src, int count, float* dst) { inUse.load (std::memory_order_relaxed)->from16ToFloat (src, count, dst); }
void Int16SignExt32ToDouble (const unsigned char* src, int count, double* dst) { inUse.load (std::memory_order_relaxed)->from16ToDouble (src, count, dst); }
void Int24SignExt32ToFloat (const unsigned char* src, int count, float* dst) { inUse.load (std::memory_order_relaxed)->from24ToFloat (src, count, dst); }
void Int24SignExt32ToDouble (const unsigned char* src, int count, double* dst) { inUse.load (std::memory_order_relaxed)->from24ToDouble (src, count, dst); }

void FloatToInt16SignExt32 (const float* src, int count, unsigned char* dst) { inUse.load (std::memory_order_relaxed)->floatTo16 (src, count, dst); }
void DoubleToInt16SignExt32 (const double* src, int count, unsigned char* dst) { inUse.load (std::memory_order_relaxed)->doubleTo16 (src, count, dst); }
void FloatToInt24SignExt32 (const float* src, int count, unsigned char* dst) { inUse.load (std::memory_order_relaxed)->floatTo24 (src, count, dst); }
void DoubleToInt24SignExt32 (const double* src, int count, unsigned char* dst) { inUse.load (std::memory_order_relaxed)->doubleTo24 (src, count, dst); }
