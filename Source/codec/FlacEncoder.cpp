/*
 * Converts samples to integers of the chosen depth and has libFLAC compress them into packets.
 * Both Encode() overloads go through encode(), which fills sampleBuffer and points outputPackets
 * at the caller's list just while libFLAC runs. In that time writeCallback() appends each finished
 * frame to the list. Samples short of a frame stay inside libFLAC until a later Encode() or a
 * Flush(), which ends the stream and sets up a new one.
 */
#include "codec/FlacEncoder.h"

#include "codec/CodecTexts.h"
#include "codec/SampleConverters.h"

#include <stdexcept>

static_assert (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
               "the sample converters write the little-endian layout of libFLAC's 32-bit words");

FlacEncoder::FlacEncoder (double rate, CodecBitDepth depth)
    : bitDepth (depth), sampleRate (static_cast<uint32_t> (rate)), sampleBuffer (new FLAC__int32[maxSamples])
{
    // libFLAC takes an array of channel pointers. The single entry can be set once because
    // sampleBuffer is never reallocated.
    channels[0] = sampleBuffer.get();

    if (bitDepth == BIT_DEPTH_24)
    {
        floatConverter = FloatToInt24SignExt32;
        doubleConverter = DoubleToInt24SignExt32;
    }
    else if (bitDepth == BIT_DEPTH_16)
    {
        floatConverter = FloatToInt16SignExt32;
        doubleConverter = DoubleToInt16SignExt32;
    }
    else
    {
        // Thrown before the libFLAC handle exists, so there is nothing to delete by hand.
        throw std::runtime_error (CodecTexts::flacEncoderInvalidBitDepth);
    }

    encoder = FLAC__stream_encoder_new();
    if (encoder == nullptr)
        throw std::runtime_error (CodecTexts::flacEncoderCannotBeCreated);

    // From here on a failure must release the handle itself: a throwing constructor runs no destructor.
    try
    {
        initialise();
    }
    catch (...)
    {
        FLAC__stream_encoder_delete (encoder);
        throw;
    }
}

void FlacEncoder::initialise()
{
    const unsigned blockSize = bitDepth == BIT_DEPTH_24 ? blockSize24 : blockSize16;
    // With verify on, libFLAC decodes its own output and fails the process call on a mismatch. In
    // the lines below `&& ok` stands after the call, so every setter runs and one earlier failure
    // is still remembered. All of them must precede the init call, after which libFLAC refuses
    // changes.
    bool ok = FLAC__stream_encoder_set_verify (encoder, true);
    ok = FLAC__stream_encoder_set_compression_level (encoder, 5) && ok;
    ok = FLAC__stream_encoder_set_channels (encoder, 1) && ok;
    ok = FLAC__stream_encoder_set_bits_per_sample (encoder, static_cast<uint32_t> (bitDepth)) && ok;
    ok = FLAC__stream_encoder_set_sample_rate (encoder, sampleRate) && ok;
    ok = FLAC__stream_encoder_set_blocksize (encoder, blockSize) && ok;
    if (! ok)
        throw std::runtime_error (CodecTexts::flacEncoderSetFailed);

    if (FLAC__stream_encoder_init_stream (encoder, writeCallback, nullptr, nullptr, nullptr, this)
        != FLAC__STREAM_ENCODER_INIT_STATUS_OK)
        throw std::runtime_error (CodecTexts::flacEncoderInitFailed);
    initialised = true;
}

void FlacEncoder::Flush (CodecPackets& packets)
{
    const std::lock_guard<std::mutex> guard (lock);
    if (! initialised)
        throw std::runtime_error (CodecTexts::flacEncoderInitFailed);
    // Finishing pushes the waiting samples out through writeCallback(), so the list has to be in
    // place first. With nothing waiting, no packet is added.
    outputPackets = &packets;
    FLAC__stream_encoder_finish (encoder); // its verdict covers the verification of the whole stream
    outputPackets = nullptr;
    // Cleared before the restart so that, if initialise() throws, the destructor does not finish
    // the stream a second time and a later Flush() throws instead of using it.
    initialised = false;
    // Finishing puts libFLAC's settings back to their defaults, so the full setup is needed, not
    // just a new init call.
    initialise();
}

FlacEncoder::~FlacEncoder()
{
    const std::lock_guard<std::mutex> guard (lock);
    outputPackets = nullptr; // the last partial frame that finishing produces is dropped
    if (initialised)
        FLAC__stream_encoder_finish (encoder);
    FLAC__stream_encoder_delete (encoder);
}

void FlacEncoder::Encode (const float* samples, int count, CodecPackets& packets)
{
    encode (samples, count, packets, floatConverter);
}

void FlacEncoder::Encode (const double* samples, int count, CodecPackets& packets)
{
    encode (samples, count, packets, doubleConverter);
}

template <typename Sample, typename Converter>
void FlacEncoder::encode (const Sample* samples, int count, CodecPackets& packets, const Converter& convert)
{
    // sampleBuffer has room for maxSamples words, so a larger count is refused before anything is
    // converted.
    if (count > maxSamples)
        throw std::runtime_error (CodecTexts::flacEncoderTooManySamples);
    if (samples == nullptr || count <= 0)
        return;

    // Guards sampleBuffer and outputPackets together, from the conversion until libFLAC has taken
    // the samples.
    const std::lock_guard<std::mutex> guard (lock);
    convert (samples, count, reinterpret_cast<unsigned char*> (sampleBuffer.get()));
    outputPackets = &packets;
    const bool ok = FLAC__stream_encoder_process (encoder, channels, static_cast<uint32_t> (count));
    outputPackets = nullptr;
    // Packets finished earlier in this same call may already be in the caller's list when this
    // throws.
    if (! ok)
        throw std::runtime_error (CodecTexts::flacEncoderProcessFailed);
}

FLAC__StreamEncoderWriteStatus FlacEncoder::writeCallback (const FLAC__StreamEncoder*, const FLAC__byte buffer[],
                                                           size_t bytes, uint32_t samples, uint32_t, void* clientData)
{
    auto* self = static_cast<FlacEncoder*> (clientData);

    // The stream marker and the metadata carry no samples and are never sent.
    if (samples == 0 || self->outputPackets == nullptr)
        return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;

    try
    {
        const auto* first = reinterpret_cast<const char*> (buffer);
        // The bytes are copied because libFLAC's buffer is only lent for the length of the
        // callback.
        self->outputPackets->push_back (std::make_shared<std::vector<char>> (first, first + bytes));
    }
    catch (...) // nothing may unwind through libFLAC
    {
        // Makes the running process call fail, so running out of memory here reaches the caller of
        // Encode() as flacEncoderProcessFailed.
        return FLAC__STREAM_ENCODER_WRITE_STATUS_FATAL_ERROR;
    }
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}
