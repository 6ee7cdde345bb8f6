#pragma once

#include "codec/BaseDecoder.h"
#include "codec/Codec.h"

#include <FLAC/stream_decoder.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

/** Mono FLAC decoder for bare frames (no stream header): each Decode call takes one packet holding
    one frame and gives its channel 0. Every packet is decoded on its own: libFLAC reads only that
    packet's bytes, and the decoder is flushed after it, so whatever a bad packet did, the next good
    one decodes. A packet that gives no samples is dropped and the first of a run of them is logged.
    Locks itself, so it may be used from different threads one call at a time. Owned by its Codec. */
class FlacDecoder : public BaseDecoder
{
public:
    // [any]
    /** Throws "FLAC decoder cannot be created", "FLAC decoder invalid bit depth" or "FLAC decoder
        init failed". */
    explicit FlacDecoder (CodecBitDepth depth);
    ~FlacDecoder() override;

    // [any]
    void Decode (const char* data, int length, std::vector<float>& out) override;
    void Decode (const char* data, int length, std::vector<double>& out) override;

    static constexpr int maxSamples = 288000;

private:
    /** Runs libFLAC over the current packet; returns the number of samples in sampleBuffer. */
    int decodePacket (const char* data, int length);
    bool initStream();
    void noteBadPacket (const char* reason);

    static FLAC__StreamDecoderReadStatus readCallback (const FLAC__StreamDecoder*, FLAC__byte buffer[],
                                                       size_t* bytes, void* clientData);
    static FLAC__StreamDecoderWriteStatus writeCallback (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                         const FLAC__int32* const buffer[], void* clientData);
    static void errorCallback (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status,
                               void* clientData);

    FLAC__StreamDecoder* decoder = nullptr;
    int bitDepth;
    std::unique_ptr<FLAC__int32[]> sampleBuffer; // maxSamples words, left uninitialised: only what a call uses is touched
    int decodedCount = 0;
    std::mutex lock;
    const char* packetData = nullptr;
    int packetLength = 0;
    int packetOffset = 0;
    bool errorFlag = false;
    FLAC__StreamDecoderErrorStatus lastError = FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC;
    bool lastPacketBad = false;
    bool usable = false; // false once the decoder could not be restarted
    std::function<void (const unsigned char*, int, float*)> floatConverter;
    std::function<void (const unsigned char*, int, double*)> doubleConverter;
};
