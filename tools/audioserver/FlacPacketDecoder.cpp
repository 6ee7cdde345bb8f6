/*
 * Decodes one packet per call through libFLAC's callbacks. decode() stores pointers to the packet
 * and the output in the object and asks libFLAC for one frame; within that call libFLAC pulls
 * bytes through readCallback() and hands samples to writeCallback(). These fields describe a
 * single call, so calls on one object must not overlap.
 */
#include "FlacPacketDecoder.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace audioserver
{
FlacPacketDecoder::FlacPacketDecoder()
{
    handle = FLAC__stream_decoder_new();
    if (handle == nullptr)
        throw std::runtime_error ("FLAC decoder cannot be created");
    FLAC__stream_decoder_set_md5_checking (handle, false);
    FLAC__stream_decoder_set_metadata_ignore_all (handle);
    // The null callbacks are those for seeking, telling, length and end of file, which libFLAC
    // does not need for plain forward reading.
    if (FLAC__stream_decoder_init_stream (handle, readCallback, nullptr, nullptr, nullptr, nullptr, writeCallback,
                                          nullptr, errorCallback, this)
        != FLAC__STREAM_DECODER_INIT_STATUS_OK)
    {
        // A destructor does not run when its constructor throws, so the handle is released here.
        FLAC__stream_decoder_delete (handle);
        throw std::runtime_error ("FLAC decoder init failed");
    }
}

FlacPacketDecoder::~FlacPacketDecoder()
{
    FLAC__stream_decoder_finish (handle);
    FLAC__stream_decoder_delete (handle);
}

// Appends to `out` without clearing it. False means that no samples came or an error was reported.
bool FlacPacketDecoder::decode (const std::string& packet, std::vector<float>& out)
{
    current = &packet;
    position = 0;
    output = &out;
    decoded = 0;
    failed = false;

    // One packet is one frame; a second call would only ask for bytes the packet does not have.
    const bool ok = FLAC__stream_decoder_process_single (handle) != 0;

    const auto state = FLAC__stream_decoder_get_state (handle);
    if (! ok || failed || state == FLAC__STREAM_DECODER_ABORTED || state == FLAC__STREAM_DECODER_END_OF_STREAM)
        FLAC__stream_decoder_flush (handle);

    // Both point at the caller's objects, so they are not kept beyond the call.
    current = nullptr;
    output = nullptr;
    return decoded > 0 && ! failed;
}

FLAC__StreamDecoderReadStatus FlacPacketDecoder::readCallback (const FLAC__StreamDecoder*, FLAC__byte buffer[],
                                                               size_t* bytes, void* self)
{
    auto& d = *static_cast<FlacPacketDecoder*> (self);
    if (d.current == nullptr || d.position >= d.current->size() || d.failed)
    {
        // The packet is used up (or broken) before a whole frame arrived: give up on it.
        *bytes = 0;
        d.failed = true;
        return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
    }
    // libFLAC asks for as much as its buffer holds; asked for 8192 bytes with 300 left, this
    // copies 300.
    const size_t n = std::min (*bytes, d.current->size() - d.position);
    std::memcpy (buffer, d.current->data() + d.position, n);
    d.position += n;
    *bytes = n;
    return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;
}

FLAC__StreamDecoderWriteStatus FlacPacketDecoder::writeCallback (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                                 const FLAC__int32* const buffer[], void* self)
{
    auto& d = *static_cast<FlacPacketDecoder*> (self);
    const unsigned bits = frame->header.bits_per_sample;
    if (d.output == nullptr || bits < 4 || bits > 32)
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;

    // At 16 bits the scale is 1/32768, so -32768 becomes -1.0 and 16384 becomes 0.5. The shift is
    // unsigned because at 32 bits it reaches the top bit.
    const double scale = 1.0 / (double) (1u << (bits - 1));
    const unsigned n = frame->header.blocksize;
    // Only the first channel is taken.
    for (unsigned i = 0; i < n; ++i)
        d.output->push_back ((float) ((double) buffer[0][i] * scale));
    d.decoded += n;
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

void FlacPacketDecoder::errorCallback (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* self)
{
    // Makes decode() return false even if samples arrived, and the next readCallback() abort.
    static_cast<FlacPacketDecoder*> (self)->failed = true;
}
} // namespace audioserver
