/*
 * Converts float samples to integers and lets libFLAC cut them into frames. encode() fills `ints`,
 * points `output` at the caller's list and runs libFLAC, which calls writeCallback() within that
 * call for each finished frame. libFLAC holds samples back until it can complete a block, so one
 * call may add no packet or several.
 */
#include "FlacPacketEncoder.h"

#include <cmath>
#include <stdexcept>

namespace audioserver
{
FlacPacketEncoder::FlacPacketEncoder (int depth, int sampleRate, int blockSize) : bitDepth (depth)
{
    // All arguments are checked before the encoder exists, so these throws have nothing to
    // release.
    if (blockSize < 0 || blockSize > 65535)
        throw std::runtime_error ("FLAC encoder invalid block size " + std::to_string (blockSize));
    if (bitDepth != 16 && bitDepth != 24 && bitDepth != 32)
        throw std::runtime_error ("FLAC encoder invalid bit depth " + std::to_string (bitDepth));
    if (sampleRate <= 0 || sampleRate > 655350)
        throw std::runtime_error ("FLAC encoder invalid sample rate " + std::to_string (sampleRate));

    handle = FLAC__stream_encoder_new();
    if (handle == nullptr)
        throw std::runtime_error ("FLAC encoder cannot be created");

    bool ok = FLAC__stream_encoder_set_verify (handle, false);
    // The call stands before `&& ok` so that each setter runs even after an earlier one failed.
    // libFLAC accepts settings only before init.
    ok = FLAC__stream_encoder_set_compression_level (handle, 5) && ok;
    ok = FLAC__stream_encoder_set_channels (handle, 1) && ok;
    ok = FLAC__stream_encoder_set_bits_per_sample (handle, (uint32_t) bitDepth) && ok;
    ok = FLAC__stream_encoder_set_sample_rate (handle, (uint32_t) sampleRate) && ok;
    const auto size = blockSize > 0 ? (uint32_t) blockSize : (bitDepth == 16 ? 860u : 540u);
    // At rates up to 48 kHz libFLAC's init refuses blocks above 4608 samples while the subset is
    // on.
    ok = FLAC__stream_encoder_set_streamable_subset (handle, size <= 4608u) && ok;
    ok = FLAC__stream_encoder_set_blocksize (handle, size) && ok;
    if (! ok
        || FLAC__stream_encoder_init_stream (handle, writeCallback, nullptr, nullptr, nullptr, this)
               != FLAC__STREAM_ENCODER_INIT_STATUS_OK)
    {
        // The destructor will not run after this throw, so the handle is deleted here.
        FLAC__stream_encoder_delete (handle);
        throw std::runtime_error ("FLAC encoder init failed");
    }
}

FlacPacketEncoder::~FlacPacketEncoder()
{
    output = nullptr;   // the last partial frame written by finish() is dropped
    FLAC__stream_encoder_finish (handle);
    FLAC__stream_encoder_delete (handle);
}

void FlacPacketEncoder::encode (const float* samples, int count, std::vector<std::string>& packets)
{
    if (count <= 0)
        return;

    // At 16 bits the scale is 32768 and the top 32767: 0.5 becomes 16384, -1.0 becomes -32768, and
    // 1.0 is clipped to 32767.
    const double scale = std::ldexp (1.0, bitDepth - 1);
    const double top = scale - 1.0;
    ints.resize ((size_t) count);
    for (int i = 0; i < count; ++i)
    {
        const double v = (double) samples[i];
        // NaN becomes silence, as converting it to an integer is undefined.
        double x = std::isnan (v) ? 0.0 : v * scale;
        x = x < 0 ? std::trunc (x - 0.5) : std::trunc (x + 0.5);
        // Clipped while still a double, because an out-of-range cast is undefined too.
        ints[(size_t) i] = (FLAC__int32) std::max (-scale, std::min (top, x));
    }

    output = &packets;
    const FLAC__int32* channels[] = { ints.data() };
    const bool ok = FLAC__stream_encoder_process (handle, channels, (uint32_t) count);
    // Reset before the result is checked, so a throw leaves no pointer to the caller's list
    // behind.
    output = nullptr;
    if (! ok)
        throw std::runtime_error ("FLAC encoder process failed");
}

FLAC__StreamEncoderWriteStatus FlacPacketEncoder::writeCallback (const FLAC__StreamEncoder*, const FLAC__byte buffer[],
                                                                 size_t bytes, uint32_t samples, uint32_t, void* self)
{
    auto& e = *static_cast<FlacPacketEncoder*> (self);
    // libFLAC passes a count of 0 samples for metadata, which must not become a packet.
    if (samples > 0 && e.output != nullptr)
        e.output->emplace_back (reinterpret_cast<const char*> (buffer), bytes);
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}
} // namespace audioserver
