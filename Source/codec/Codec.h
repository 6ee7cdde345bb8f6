#pragma once

#include "codec/BaseDecoder.h"
#include "codec/BaseEncoder.h"

#include <memory>
#include <vector>

/** The codec kinds; the numbers travel in the codec settings message and in the user's format
    choice, so they never change. */
enum CodecType : int
{
    FLAC = 0, // lossless
    OPUS = 1
};

enum CodecBitDepth : int
{
    BIT_DEPTH_16 = 16,
    BIT_DEPTH_24 = 24
};

/** Opus bit rates in bits per second; BIT_RATE_LOSSLESS goes with FLAC, whose coders ignore it. */
enum CodecBitRate : int
{
    BIT_RATE_128K = 128000,
    BIT_RATE_256K = 256000,
    BIT_RATE_512K = 512000,
    BIT_RATE_LOSSLESS = 512001
};

/** One mono encoder and one mono decoder of one kind (FLAC or Opus) at one sample rate: one per
    audio channel and direction.

        auto codec = std::make_shared<Codec> (48000.0, FLAC, BIT_DEPTH_24, BIT_RATE_LOSSLESS);
        CodecPackets packets;
        codec->Encode (samples, count, packets);   // one packet per finished frame
        std::vector<float> out;
        codec->Decode (packet.data(), (int) packet.size(), out);

    Owned through a std::shared_ptr by the Session's channel objects (remade at every reset of the
    audio path) or by the offline engine. The FLAC coders lock themselves and may be used from
    different threads one call at a time; the Opus coders must be used from one thread at a time.
    Destroying a Codec releases the decoder, then the encoder. */
class Codec
{
public:
    // [any]
    /** Builds the encoder, then the decoder. Throws std::runtime_error "unknown codec" for a type
        that is neither FLAC nor OPUS, and the coders' own start-up texts (CodecTexts). */
    Codec (double sampleRate, CodecType type, CodecBitDepth depth, CodecBitRate rate);
    Codec (const Codec&) = delete;
    Codec& operator= (const Codec&) = delete;

    // [any] one caller at a time (see the class comment)
    void Encode (const float* samples, int count, CodecPackets& packets) { encoder->Encode (samples, count, packets); }
    void Encode (const double* samples, int count, CodecPackets& packets) { encoder->Encode (samples, count, packets); }
    int GetMaxBlockSize() { return encoder->GetMaxBlockSize(); }
    /** Hands out what waits in the encoder as a last packet and starts a new stream. */
    void Flush (CodecPackets& packets) { encoder->Flush (packets); }
    void Decode (const char* data, int length, std::vector<float>& out) { decoder->Decode (data, length, out); }
    void Decode (const char* data, int length, std::vector<double>& out) { decoder->Decode (data, length, out); }

    const CodecType codecType;
    const CodecBitDepth bitDepth;
    const CodecBitRate bitRate;
    // Declared encoder first so that the decoder is released first.
    const std::shared_ptr<BaseEncoder> encoder;
    const std::shared_ptr<BaseDecoder> decoder;

private:
    static std::shared_ptr<BaseEncoder> makeEncoder (double, CodecType, CodecBitDepth, CodecBitRate);
    static std::shared_ptr<BaseDecoder> makeDecoder (double, CodecType, CodecBitDepth, CodecBitRate);
};
