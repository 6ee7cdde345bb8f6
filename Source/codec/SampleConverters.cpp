#include "codec/SampleConverters.h"

#include <cmath>
#include <cstdint>
#include <cstring>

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
} // namespace

void Int16SignExt32ToFloat (const unsigned char* src, int count, float* dst) { fromInt16 (src, count, dst); }
void Int16SignExt32ToDouble (const unsigned char* src, int count, double* dst) { fromInt16 (src, count, dst); }
void Int24SignExt32ToFloat (const unsigned char* src, int count, float* dst) { fromInt24 (src, count, dst); }
void Int24SignExt32ToDouble (const unsigned char* src, int count, double* dst) { fromInt24 (src, count, dst); }

void FloatToInt16SignExt32 (const float* src, int count, unsigned char* dst) { toInt16 (src, count, dst); }
void DoubleToInt16SignExt32 (const double* src, int count, unsigned char* dst) { toInt16 (src, count, dst); }
void FloatToInt24SignExt32 (const float* src, int count, unsigned char* dst) { toInt24 (src, count, dst); }
void DoubleToInt24SignExt32 (const double* src, int count, unsigned char* dst) { toInt24 (src, count, dst); }
