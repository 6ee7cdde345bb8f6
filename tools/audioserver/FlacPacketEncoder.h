#pragma once

#include "PacketEncoder.h"

#include <FLAC/stream_encoder.h>

namespace audioserver
{
/** FLAC frames without a stream header: libFLAC's metadata writes are dropped and each frame it
    writes becomes one packet. Blocks of 860 samples at 16 bits, 540 at 24 and 32 bits. Float samples
    become integers by rounding half away from zero and clipping, so a sample that came from a
    decoded integer turns back into the same integer. Owned by its EchoPath. */
class FlacPacketEncoder : public PacketEncoder
{
public:
    /** A `blockSize` of 0 takes the client's own (860 or 540); any other (up to 65535) gives
        frames of that size, outside FLAC's streamable subset where it has to. */
    FlacPacketEncoder (int bitDepth, int sampleRate, int blockSize = 0);
    ~FlacPacketEncoder() override;

    // [network] reader thread
    void encode (const float* samples, int count, std::vector<std::string>& packets) override;

private:
    static FLAC__StreamEncoderWriteStatus writeCallback (const FLAC__StreamEncoder*, const FLAC__byte buffer[],
                                                         size_t bytes, uint32_t samples, uint32_t frame, void* self);

    FLAC__StreamEncoder* handle = nullptr;
    const int bitDepth;
    std::vector<FLAC__int32> ints;
    std::vector<std::string>* output = nullptr;
};
} // namespace audioserver
