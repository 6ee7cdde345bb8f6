#pragma once

/** Converters between floating-point samples (nominal range -1 to 1) and 16- or 24-bit integer
    samples held one per 32-bit little-endian word, sign-extended to the full word: the layout of
    the signed 32-bit sample arrays that libFLAC takes and gives.

    Writing rounds halves away from zero, clips at the format's limits and writes 0 for a value that
    is not a number. Reading looks only at the low 16 or 24 bits of each word.

    Loops over the caller's buffers: no allocation. A count of 0 does nothing. Each loop is also
    built for wider vector instructions, chosen once for the machine when the library loads; every
    kind gives the same bits. Free functions, no ownership. [any] */

// [any]
void Int16SignExt32ToFloat (const unsigned char* src, int count, float* dst);
void Int16SignExt32ToDouble (const unsigned char* src, int count, double* dst);
void Int24SignExt32ToFloat (const unsigned char* src, int count, float* dst);
void Int24SignExt32ToDouble (const unsigned char* src, int count, double* dst);

void FloatToInt16SignExt32 (const float* src, int count, unsigned char* dst);
void DoubleToInt16SignExt32 (const double* src, int count, unsigned char* dst);
void FloatToInt24SignExt32 (const float* src, int count, unsigned char* dst);
void DoubleToInt24SignExt32 (const double* src, int count, unsigned char* dst);

/** The widest vector instructions the converters run on: the 512-bit ones only on AMD processors,
    which run them at their full clock (a processor may lower its clock for a while after them). */
enum class SampleKernels
{
    plain,
    avx2,
    avx512,
};

/** The widest kind this machine has and runs well. */
SampleKernels machineSampleKernels() noexcept;

/** [tests] Runs at most `widest` from now on (never wider than machineSampleKernels()), so that
    every kind the machine has can be checked against the plain loops. */
void limitSampleKernels (SampleKernels widest) noexcept;
