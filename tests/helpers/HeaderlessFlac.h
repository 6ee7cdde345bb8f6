#pragma once

// Mono FLAC frames without the stream header ("fLaC" and STREAMINFO), the way the client's
// lossless codec sends and expects them: each frame's header carries its own rate and depth.
// Written with libFLAC directly, apart from the client's and the stand-in server's coders.

#include <FLAC/stream_decoder.h>
#include <FLAC/stream_encoder.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tessivar::test
{
/** Encodes integer samples of the given depth into frames of 860 (16-bit) or 540 (24-bit)
    samples; the last frame may be shorter. */
inline std::vector<std::string> flacFrames (const std::vector<int32_t>& samples, int depth, int sampleRate)
{
    struct Sink
    {
        static FLAC__StreamEncoderWriteStatus write (const FLAC__StreamEncoder*, const FLAC__byte b[], size_t n,
                                                     uint32_t frameSamples, uint32_t, void* self)
        {
            if (frameSamples > 0)
                static_cast<std::vector<std::string>*> (self)->emplace_back (reinterpret_cast<const char*> (b), n);
            return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
        }
    };
    std::vector<std::string> frames;
    auto* enc = FLAC__stream_encoder_new();
    FLAC__stream_encoder_set_channels (enc, 1);
    FLAC__stream_encoder_set_bits_per_sample (enc, (uint32_t) depth);
    FLAC__stream_encoder_set_sample_rate (enc, (uint32_t) sampleRate);
    FLAC__stream_encoder_set_compression_level (enc, 5);
    FLAC__stream_encoder_set_blocksize (enc, depth == 16 ? 860 : 540);
    FLAC__stream_encoder_init_stream (enc, Sink::write, nullptr, nullptr, nullptr, &frames);
    const FLAC__int32* channels[] = { samples.data() };
    FLAC__stream_encoder_process (enc, channels, (uint32_t) samples.size());
    FLAC__stream_encoder_finish (enc);
    FLAC__stream_encoder_delete (enc);
    return frames;
}

/** Decodes header-less frames, one after the other, into integer samples. */
inline std::vector<int32_t> decodeFlacFrames (const std::vector<std::string>& frames)
{
    struct Source
    {
        std::string bytes;
        size_t at = 0;
        std::vector<int32_t> out;

        static FLAC__StreamDecoderReadStatus read (const FLAC__StreamDecoder*, FLAC__byte b[], size_t* n, void* self)
        {
            auto& s = *static_cast<Source*> (self);
            if (s.at >= s.bytes.size())
            {
                *n = 0;
                return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
            }
            *n = std::min (*n, s.bytes.size() - s.at);
            std::memcpy (b, s.bytes.data() + s.at, *n);
            s.at += *n;
            return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
        }
        static FLAC__StreamDecoderWriteStatus write (const FLAC__StreamDecoder*, const FLAC__Frame* f,
                                                     const FLAC__int32* const buf[], void* self)
        {
            auto& s = *static_cast<Source*> (self);
            s.out.insert (s.out.end(), buf[0], buf[0] + f->header.blocksize);
            return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
        }
        static void error (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}
    };
    Source source;
    for (const auto& f : frames)
        source.bytes += f;
    auto* dec = FLAC__stream_decoder_new();
    FLAC__stream_decoder_init_stream (dec, Source::read, nullptr, nullptr, nullptr, nullptr, Source::write, nullptr,
                                      Source::error, &source);
    FLAC__stream_decoder_process_until_end_of_stream (dec);
    FLAC__stream_decoder_finish (dec);
    FLAC__stream_decoder_delete (dec);
    return source.out;
}
} // namespace tessivar::test
