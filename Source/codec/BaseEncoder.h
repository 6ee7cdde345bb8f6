#pragma once

#include <memory>
#include <vector>

/** One encoded packet; each travels in one message. */
using CodecPacket = std::shared_ptr<std::vector<char>>;
using CodecPackets = std::vector<CodecPacket>;

/** A mono encoder: takes samples in runs of any length and hands back one packet per codec frame
    that a call completes; samples that do not complete a frame wait for the next call.
    Owned by its Codec through a std::shared_ptr. */
class BaseEncoder
{
public:
    BaseEncoder() = default;
    virtual ~BaseEncoder() = default;
    BaseEncoder (const BaseEncoder&) = delete; // owns library handles
    BaseEncoder& operator= (const BaseEncoder&) = delete;

    // [any] one caller at a time
    /** Appends to `packets` one new packet per frame completed by this call. Throws
        std::runtime_error with one of the texts of CodecTexts on failure. */
    virtual void Encode (const float* samples, int count, CodecPackets& packets) = 0;
    virtual void Encode (const double* samples, int count, CodecPackets& packets) = 0;

    /** The largest count one Encode call may be given. */
    virtual int GetMaxBlockSize() = 0;

    /** Ends the stream: the samples still waiting for a frame go out as one last, shorter packet,
        and the encoder starts a fresh stream for the next call. Coders whose frames carry no
        such tail leave this empty. */
    virtual void Flush (CodecPackets&) {}

    /** The samples that every whole packet it hands back carries. */
    virtual int GetFrameSize() const = 0;
};
