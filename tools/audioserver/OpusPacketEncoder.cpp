/*
 * Cuts a stream of samples into Opus packets of frameSize samples each. encode may be given any
 * count: what does not fill a frame waits in pending for the next call, and nothing here flushes
 * the rest at the end.
 */
#include "OpusPacketEncoder.h"

#include <stdexcept>

namespace audioserver
{
OpusPacketEncoder::OpusPacketEncoder (int sampleRate, int bitRate)
{
    int error = OPUS_OK;
    handle = opus_encoder_create (sampleRate, 1, OPUS_APPLICATION_AUDIO, &error);
    if (handle == nullptr || error != OPUS_OK)
        throw std::runtime_error (std::string ("OPUS encoder: ") + opus_strerror (error));
    opus_encoder_ctl (handle, OPUS_SET_BITRATE (bitRate > 0 ? bitRate : OPUS_AUTO));
    opus_encoder_ctl (handle, OPUS_SET_COMPLEXITY (10));
    opus_encoder_ctl (handle, OPUS_SET_SIGNAL (OPUS_SIGNAL_MUSIC));
}

OpusPacketEncoder::~OpusPacketEncoder()
{
    opus_encoder_destroy (handle);
}

void OpusPacketEncoder::encode (const float* samples, int count, std::vector<std::string>& packets)
{
    if (count > 0)
        pending.insert (pending.end(), samples, samples + count);

    size_t used = 0;
    // used moves through pending so that the erase happens once, after the loop. With a frameSize
    // of 480, say, 500 samples give one packet and leave 20.
    while (pending.size() - used >= (size_t) frameSize)
    {
        const int n = opus_encode_float (handle, pending.data() + used, frameSize, packet.data(),
                                         (opus_int32) packet.size());
        used += frameSize;
        if (n < 0)
        {
            // The failed frame is removed as well, so a later call goes on after it.
            pending.erase (pending.begin(), pending.begin() + (long) used);
            throw std::runtime_error (std::string ("OPUS encode: ") + opus_strerror (n));
        }
        packets.emplace_back (reinterpret_cast<const char*> (packet.data()), (size_t) n);
    }
    pending.erase (pending.begin(), pending.begin() + (long) used);
}
} // namespace audioserver
