/*
 * Cuts a stream of samples of arbitrary length into fixed frames and encodes each into its own
 * packet. The float overload queues its input behind the samples left from the previous call, then
 * encodes every complete frame. The double overload narrows its input piece by piece and passes
 * each piece to the float one, so both share one queue and one encoder state.
 */
#include "codec/OpusEnc.h"

#include "codec/CodecTexts.h"

#include <opus/opus.h>

#include <algorithm>
#include <stdexcept>
#include <string>

OpusEnc::OpusEnc (double sampleRate, CodecBitDepth depth, CodecBitRate rate)
    : bitDepth (depth), conversion (conversionSize), frame (maxBlockSize)
{
    int error = OPUS_OK;
    encoder = opus_encoder_create (static_cast<opus_int32> (sampleRate), 1, OPUS_APPLICATION_AUDIO, &error);
    if (encoder == nullptr || error != OPUS_OK)
    {
        if (encoder != nullptr)
            opus_encoder_destroy (encoder);
        throw std::runtime_error (std::string (CodecTexts::opusEncoderInitError) + opus_strerror (error));
    }

    opus_encoder_ctl (encoder, OPUS_SET_BITRATE (static_cast<opus_int32> (rate)));
    opus_encoder_ctl (encoder, OPUS_SET_COMPLEXITY (10));
    opus_encoder_ctl (encoder, OPUS_SET_SIGNAL (OPUS_SIGNAL_MUSIC));
}

OpusEnc::~OpusEnc()
{
    opus_encoder_destroy (encoder);
}

void OpusEnc::Encode (const float* samples, int count, CodecPackets& packets)
{
    if (samples == nullptr || count <= 0)
        return;

    pendingSamples.insert (pendingSamples.end(), samples, samples + count);

    // With 500 samples pending and 1000 added, one frame of 960 is encoded and 540 stay queued.
    const auto frames = pendingSamples.size() / static_cast<size_t> (frameSize);
    for (size_t f = 0; f < frames; ++f)
    {
        const auto frameEnd = pendingSamples.begin() + frameSize;
        std::copy (pendingSamples.begin(), frameEnd, frame.begin());
        // The frame leaves the queue before it is encoded, so if encoding throws, its samples are
        // not retried; packets already added stay in the list.
        pendingSamples.erase (pendingSamples.begin(), frameEnd);

        auto packet = std::make_shared<std::vector<char>> (maxPacketBytes);
        const auto bytes = opus_encode_float (encoder, frame.data(), frameSize,
                                              reinterpret_cast<unsigned char*> (packet->data()),
                                              maxPacketBytes);
        if (bytes < 0)
            throw std::runtime_error (std::string (CodecTexts::opusEncodeError) + opus_strerror (bytes));

        // The buffer was made at the largest size allowed; its length must become the byte count
        // libopus returned, or the packet would carry trailing zeros.
        packet->resize (static_cast<size_t> (bytes));
        packets.push_back (std::move (packet));
    }
}

void OpusEnc::Encode (const double* samples, int count, CodecPackets& packets)
{
    if (samples == nullptr)
        return;

    // In pieces of the conversion buffer, so that no count can overrun it.
    for (int done = 0; done < count;)
    {
        // A count of 20000 goes through as 8192, 8192 and 3616.
        const int n = std::min (count - done, conversionSize);
        for (int i = 0; i < n; ++i)
            conversion[static_cast<size_t> (i)] = static_cast<float> (samples[done + i]);
        Encode (conversion.data(), n, packets);
        done += n;
    }
}
