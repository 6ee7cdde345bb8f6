/*
 * Decodes mono Opus packets to float samples and trims the encoder's delay from the start of the
 * stream. The constructor asks a temporary encoder for its look-ahead, and decode uses up that
 * count over the first packets. One object therefore serves one stream, with packets given in
 * order.
 */
#include "OpusPacketDecoder.h"

#include <algorithm>
#include <stdexcept>

namespace audioserver
{
OpusPacketDecoder::OpusPacketDecoder (int sampleRate)
{
    int error = OPUS_OK;
    handle = opus_decoder_create (sampleRate, 1, &error);
    if (handle == nullptr || error != OPUS_OK)
        throw std::runtime_error (std::string ("OPUS decoder: ") + opus_strerror (error));
    skipSamples = encoderLookahead (sampleRate);
}

int OpusPacketDecoder::encoderLookahead (int sampleRate)
{
    int error = OPUS_OK;
    OpusEncoder* probe = opus_encoder_create (sampleRate, 1, OPUS_APPLICATION_AUDIO, &error);
    if (probe == nullptr || error != OPUS_OK)
        throw std::runtime_error (std::string ("OPUS encoder: ") + opus_strerror (error));
    opus_int32 lookahead = 0;
    error = opus_encoder_ctl (probe, OPUS_GET_LOOKAHEAD (&lookahead));
    // Destroyed before the error check, so the probe is freed on failure too.
    opus_encoder_destroy (probe);
    if (error != OPUS_OK)
        throw std::runtime_error (std::string ("OPUS look-ahead: ") + opus_strerror (error));
    return (int) lookahead;
}

OpusPacketDecoder::~OpusPacketDecoder()
{
    opus_decoder_destroy (handle);
}

bool OpusPacketDecoder::decode (const std::string& packet, std::vector<float>& out)
{
    // Opus takes an empty packet as a lost one and would make up audio for it.
    if (packet.empty())
        return false;
    const int n = opus_decode_float (handle, reinterpret_cast<const unsigned char*> (packet.data()),
                                     (opus_int32) packet.size(), frame.data(), (int) frame.size(), 0);
    if (n <= 0)
        return false;
    // The skip may span packets: with 312 to drop and packets of 240, the first adds nothing and
    // the second adds 168. Both return true.
    const int skipped = std::min (skipSamples, n);
    skipSamples -= skipped;
    out.insert (out.end(), frame.begin() + skipped, frame.begin() + n);
    return true;
}
} // namespace audioserver
