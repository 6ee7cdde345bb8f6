#pragma once

#include "PacketDecoder.h"

#include <FLAC/stream_decoder.h>

namespace audioserver
{
/** FLAC frames without a stream header, one per packet. The depth comes from each frame's
    header. A broken packet aborts libFLAC's read; the decoder is then flushed so the next packet
    starts clean. Owned by its EchoPath. */
class FlacPacketDecoder : public PacketDecoder
{
public:
    FlacPacketDecoder();
    ~FlacPacketDecoder() override;

    // [network] reader thread
    bool decode (const std::string& packet, std::vector<float>& out) override;

private:
    static FLAC__StreamDecoderReadStatus readCallback (const FLAC__StreamDecoder*, FLAC__byte buffer[],
                                                       size_t* bytes, void* self);
    static FLAC__StreamDecoderWriteStatus writeCallback (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                         const FLAC__int32* const buffer[], void* self);
    static void errorCallback (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* self);

    FLAC__StreamDecoder* handle = nullptr;
    const std::string* current = nullptr;
    size_t position = 0;
    std::vector<float>* output = nullptr;
    size_t decoded = 0;
    bool failed = false;
};
} // namespace audioserver
