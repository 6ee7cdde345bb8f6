/*
 * Decodes one packet per call by lending it to libFLAC, which pulls its input and pushes its
 * output through callbacks. Decode() takes the lock and calls decodePacket(), which leaves the
 * packet in members for readCallback() to serve. writeCallback() puts the samples in sampleBuffer
 * and their number in decodedCount, while errorCallback() records a fault. The callbacks run
 * inside the libFLAC call on the caller's thread, so the one lock covers the state they share.
 * Decode() then converts the integer words to the caller's sample type.
 */
#include "codec/FlacDecoder.h"

#include "codec/CodecTexts.h"
#include "codec/SampleConverters.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

FlacDecoder::FlacDecoder (CodecBitDepth depth) : bitDepth (depth), sampleBuffer (new FLAC__int32[maxSamples])
{
    decoder = FLAC__stream_decoder_new();
    if (decoder == nullptr)
        throw std::runtime_error (CodecTexts::flacDecoderCannotBeCreated);

    if (bitDepth == BIT_DEPTH_24)
    {
        floatConverter = Int24SignExt32ToFloat;
        doubleConverter = Int24SignExt32ToDouble;
    }
    else if (bitDepth == BIT_DEPTH_16)
    {
        floatConverter = Int16SignExt32ToFloat;
        doubleConverter = Int16SignExt32ToDouble;
    }
    else
    {
        // The destructor does not run when a constructor throws, so each failure after the handle
        // is made has to delete it here.
        FLAC__stream_decoder_delete (decoder);
        throw std::runtime_error (CodecTexts::flacDecoderInvalidBitDepth);
    }

    // Bare frames bring no STREAMINFO block, so there is no MD5 sum to compare with. These
    // settings come before initStream() because libFLAC refuses them on an initialised decoder.
    FLAC__stream_decoder_set_md5_checking (decoder, false);
    FLAC__stream_decoder_set_metadata_ignore_all (decoder);
    if (! initStream())
    {
        FLAC__stream_decoder_delete (decoder);
        throw std::runtime_error (CodecTexts::flacDecoderInitFailed);
    }
    usable = true;
}

FlacDecoder::~FlacDecoder()
{
    const std::lock_guard<std::mutex> guard (lock);
    FLAC__stream_decoder_finish (decoder);
    FLAC__stream_decoder_delete (decoder);
}

// Used for the first start and for a restart after finish. The null callbacks are the seek, tell,
// length, end-of-file and metadata ones, which libFLAC lets a stream that is only read forwards
// leave out.
bool FlacDecoder::initStream()
{
    if (FLAC__stream_decoder_init_stream (decoder, readCallback, nullptr, nullptr, nullptr, nullptr,
                                          writeCallback, nullptr, errorCallback, this)
        != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        return false;

    // Packets are bare frames: start by looking for a frame, not for the stream marker.
    return FLAC__stream_decoder_flush (decoder);
}

void FlacDecoder::Decode (const char* data, int length, std::vector<float>& out)
{
    const std::lock_guard<std::mutex> guard (lock);
    // `out` is touched only when there are samples, so an empty vector passed in stays empty after
    // a bad packet. It is sized before converting because the converter writes through a bare
    // pointer.
    if (const int count = decodePacket (data, length); count > 0)
    {
        out.resize (static_cast<size_t> (count));
        floatConverter (reinterpret_cast<const unsigned char*> (sampleBuffer.get()), count, out.data());
    }
}

void FlacDecoder::Decode (const char* data, int length, std::vector<double>& out)
{
    const std::lock_guard<std::mutex> guard (lock);
    if (const int count = decodePacket (data, length); count > 0)
    {
        out.resize (static_cast<size_t> (count));
        doubleConverter (reinterpret_cast<const unsigned char*> (sampleBuffer.get()), count, out.data());
    }
}

// The caller must hold the lock and convert sampleBuffer before letting go of it, since the next
// packet overwrites the same words.
int FlacDecoder::decodePacket (const char* data, int length)
{
    // writeCallback() sets this only when a usable frame arrives. Without the reset, a packet with
    // no frame would return the previous packet's count and replay its samples.
    decodedCount = 0;
    if (! usable)
        return 0;
    if (data == nullptr || length <= 0)
    {
        noteBadPacket (CodecTexts::emptyPacketReason);
        return 0;
    }

    packetData = data;
    packetLength = length;
    packetOffset = 0;
    // Must be cleared before decoding, or readCallback() would abort at once because of an earlier
    // packet's error.
    errorFlag = false;

    // The outcome is read from decodedCount and errorFlag, which the callbacks set during this
    // call.
    FLAC__stream_decoder_process_single (decoder);

    // The bytes belong to the caller and are lent for this call only, so no pointer to them is
    // kept.
    packetData = nullptr;
    packetLength = 0;

    // Leave nothing of this packet behind (unread bytes, an end-of-stream or aborted state), so
    // that the next packet starts clean; if flushing cannot do that, start the stream again.
    if (! FLAC__stream_decoder_flush (decoder))
    {
        FLAC__stream_decoder_finish (decoder);
        if (! initStream())
        {
            // Nothing sets this back to true, so later calls return 0 at the top and the restart
            // failure is logged once.
            usable = false;
            juce::Logger::writeToLog (CodecTexts::flacDecoderRestartFailedLog);
            return 0;
        }
    }

    // An error does not clear decodedCount: a packet that raised one but still delivered a frame
    // is logged, and its samples are returned. The comparison keeps a status above BAD_METADATA
    // from indexing libFLAC's string table.
    if (errorFlag)
        noteBadPacket (lastError <= FLAC__STREAM_DECODER_ERROR_STATUS_BAD_METADATA
                           ? FLAC__StreamDecoderErrorStatusString[lastError]
                           : CodecTexts::flacNoFrameReason);
    else if (decodedCount == 0)
        noteBadPacket (CodecTexts::flacNoFrameReason);
    else
        lastPacketBad = false;

    return decodedCount;
}

void FlacDecoder::noteBadPacket (const char* reason)
{
    if (! lastPacketBad)
        juce::Logger::writeToLog (juce::String (CodecTexts::flacBadPacketLog) + reason);
    lastPacketBad = true;
}

FLAC__StreamDecoderReadStatus FlacDecoder::readCallback (const FLAC__StreamDecoder*, FLAC__byte buffer[],
                                                         size_t* bytes, void* clientData)
{
    auto* self = static_cast<FlacDecoder*> (clientData);

    // After an error the rest of the packet is not worth searching.
    if (self->errorFlag)
    {
        *bytes = 0;
        return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
    }

    // `*bytes` comes in as the room in `buffer` and goes out as the number delivered. For a
    // 3000-byte packet and room for 2048, the first call gives 2048, the next 952, and a further
    // one finds 0 left and reports the end of the stream.
    const auto available = static_cast<size_t> (self->packetLength - self->packetOffset);
    if (self->packetData == nullptr || available == 0)
    {
        *bytes = 0;
        return FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }

    const auto n = std::min (*bytes, available);
    std::memcpy (buffer, self->packetData + self->packetOffset, n);
    self->packetOffset += static_cast<int> (n);
    *bytes = n;
    return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderWriteStatus FlacDecoder::writeCallback (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                           const FLAC__int32* const buffer[], void* clientData)
{
    auto* self = static_cast<FlacDecoder*> (clientData);
    const auto blockSize = frame->header.blocksize;
    // A frame that is skipped here leaves decodedCount at 0, so decodePacket() reports it as no
    // complete frame. The bound protects sampleBuffer, which holds maxSamples words.
    if (blockSize == 0 || blockSize >= static_cast<uint32_t> (maxSamples) || frame->header.channels == 0)
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;

    // Frames normally come at this decoder's depth. One at another depth is brought to it, so that
    // it plays at its own level instead of as the wrapped-around low bits of its samples.
    auto* dst = self->sampleBuffer.get();
    // Positive when the frame is deeper than this decoder. A 24-bit frame at a 16-bit decoder
    // gives 8, so 256000 becomes 1000; the reverse gives -8, and 1000 is multiplied by 256 to
    // 256000. Multiplying also suits negative samples, whose left shift is undefined before C++20.
    const int shift = static_cast<int> (frame->header.bits_per_sample) - self->bitDepth;
    if (shift == 0)
        std::memcpy (dst, buffer[0], blockSize * sizeof (FLAC__int32));
    else if (shift > 0)
        for (uint32_t i = 0; i < blockSize; ++i)
            dst[i] = buffer[0][i] >> shift;
    else
        for (uint32_t i = 0; i < blockSize; ++i)
            dst[i] = buffer[0][i] * (FLAC__int32 { 1 } << -shift);
    self->decodedCount = static_cast<int> (blockSize);
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

// Only takes note, as decodePacket() does the logging once libFLAC has returned. If several errors
// come in one packet, the last status is the one kept.
void FlacDecoder::errorCallback (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* clientData)
{
    auto* self = static_cast<FlacDecoder*> (clientData);
    self->errorFlag = true;
    self->lastError = status;
}
