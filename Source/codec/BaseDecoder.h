#pragma once

#include <vector>

/** A mono decoder: takes one packet per call and gives its samples. Decoding never throws: a
    packet that cannot be decoded gives no samples.
    Owned by its Codec through a std::shared_ptr. */
class BaseDecoder
{
public:
    BaseDecoder() = default;
    virtual ~BaseDecoder() = default;
    BaseDecoder (const BaseDecoder&) = delete; // owns library handles
    BaseDecoder& operator= (const BaseDecoder&) = delete;

    // [any] one caller at a time
    /** Decodes the packet of `length` bytes at `data`. Callers pass an empty `out`; on return it
        holds the packet's samples, or nothing. */
    virtual void Decode (const char* data, int length, std::vector<float>& out) = 0;
    virtual void Decode (const char* data, int length, std::vector<double>& out) = 0;
};
