#pragma once

#include "codec/BaseEncoder.h"
#include "codec/Codec.h"

#include <FLAC/stream_encoder.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

/** Mono FLAC encoder that emits bare frames: no "fLaC" marker and no STREAMINFO, so each packet is
    exactly one frame of 540 samples (24 bit) or 860 samples (16 bit) that a decoder can take on its
    own. Compression level 5, every frame verified. libFLAC keeps samples that do not complete a
    frame until a later call. Locks itself, so it may be used from different threads one call at a
    time. Owned by its Codec. */
class FlacEncoder : public BaseEncoder
{
public:
    // [any]
    /** Throws "FLAC encoder cannot be created", "FLAC encoder invalid bit depth", "FLAC encoder set
        failed" or "FLAC encoder init failed". */
    FlacEncoder (double sampleRate, CodecBitDepth depth);
    ~FlacEncoder() override;

    // [any]
    /** Throws "FLAC encoder received too many samples" above GetMaxBlockSize() samples and "FLAC
        encoder process failed" when libFLAC refuses them. */
    void Encode (const float* samples, int count, CodecPackets& packets) override;
    void Encode (const double* samples, int count, CodecPackets& packets) override;
    int GetMaxBlockSize() override { return maxSamples; }
    int GetFrameSize() const override { return (int) (bitDepth == BIT_DEPTH_24 ? blockSize24 : blockSize16); }

    /** libFLAC's finish encodes the waiting samples as one shorter frame and ends the stream; the
        encoder is then set up again for the next samples. Throws "FLAC encoder init failed" when
        that fails. */
    void Flush (CodecPackets& packets) override;

    static constexpr int maxSamples = 288000;
    static constexpr unsigned blockSize24 = 540;
    static constexpr unsigned blockSize16 = 860;

private:
    /** Applies the settings and starts a stream (libFLAC forgets its settings at finish). */
    void initialise();

    template <typename Sample, typename Converter>
    void encode (const Sample* samples, int count, CodecPackets& packets, const Converter& convert);

    static FLAC__StreamEncoderWriteStatus writeCallback (const FLAC__StreamEncoder*, const FLAC__byte buffer[],
                                                         size_t bytes, uint32_t samples, uint32_t currentFrame,
                                                         void* clientData);

    int bitDepth;
    uint32_t sampleRate;
    FLAC__StreamEncoder* encoder = nullptr;
    std::unique_ptr<FLAC__int32[]> sampleBuffer; // maxSamples words, left uninitialised: only what a call uses is touched
    std::mutex lock;
    CodecPackets* outputPackets = nullptr; // the caller's list, only while Encode runs
    const FLAC__int32* channels[1];
    std::function<void (const float*, int, unsigned char*)> floatConverter;
    std::function<void (const double*, int, unsigned char*)> doubleConverter;
    bool initialised = false;
};
