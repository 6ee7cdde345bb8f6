#pragma once

/** Converters between floating-point samples (nominal range -1 to 1) and 16- or 24-bit integer
    samples held one per 32-bit little-endian word, sign-extended to the full word: the layout of
    the signed 32-bit sample arrays that libFLAC takes and gives.

    Writing rounds halves away from zero, clips at the format's limits and writes 0 for a value that
    is not a number. Reading looks only at the low 16 or 24 bits of each word.

    Plain loops over the caller's buffers: no allocation, no state. A count of 0 does nothing.
    Free functions, no ownership. [any] */

// [any]
void Int16SignExt32ToFloat (const unsigned char* src, int count, float* dst);
void Int16SignExt32ToDouble (const unsigned char* src, int count, double* dst);
void Int24SignExt32ToFloat (const unsigned char* src, int count, float* dst);
void Int24SignExt32ToDouble (const unsigned char* src, int count, double* dst);

void FloatToInt16SignExt32 (const float* src, int count, unsigned char* dst);
void DoubleToInt16SignExt32 (const double* src, int count, unsigned char* dst);
void FloatToInt24SignExt32 (const float* src, int count, unsigned char* dst);
void DoubleToInt24SignExt32 (const double* src, int count, unsigned char* dst);
