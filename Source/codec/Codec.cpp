/*
 * Builds the matching encoder and decoder for one codec kind. The constructor keeps the settings
 * and calls two factories, each of which switches on the kind and passes on just what its coder
 * takes: FLAC gets no bit rate, and the Opus decoder gets the sample rate alone.
 */
#include "codec/Codec.h"

#include "codec/CodecTexts.h"
#include "codec/FlacDecoder.h"
#include "codec/FlacEncoder.h"
#include "codec/OpusDec.h"
#include "codec/OpusEnc.h"

#include <stdexcept>

Codec::Codec (double sampleRate, CodecType type, CodecBitDepth depth, CodecBitRate rate)
    : codecType (type),
      bitDepth (depth),
      bitRate (rate),
      encoder (makeEncoder (sampleRate, type, depth, rate)),
      decoder (makeDecoder (sampleRate, type, depth, rate))
{
}

std::shared_ptr<BaseEncoder> Codec::makeEncoder (double sampleRate, CodecType type, CodecBitDepth depth,
                                                 CodecBitRate rate)
{
    switch (type)
    {
        case OPUS: return std::make_shared<OpusEnc> (sampleRate, depth, rate);
        case FLAC: return std::make_shared<FlacEncoder> (sampleRate, depth);
    }
    // Reached when `type` holds a number outside the enum, say 2 cast from a message. The encoder
    // is made first, so this throw comes before the decoder factory runs.
    throw std::runtime_error (CodecTexts::unknownCodec);
}

std::shared_ptr<BaseDecoder> Codec::makeDecoder (double sampleRate, CodecType type, CodecBitDepth depth,
                                                 CodecBitRate)
{
    switch (type)
    {
        case OPUS: return std::make_shared<OpusDec> (sampleRate);
        case FLAC: return std::make_shared<FlacDecoder> (depth);
    }
    throw std::runtime_error (CodecTexts::unknownCodec);
}
