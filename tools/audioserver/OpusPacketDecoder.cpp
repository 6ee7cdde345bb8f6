#include "OpusPacketDecoder.h"

#include <stdexcept>

namespace audioserver
{
OpusPacketDecoder::OpusPacketDecoder (int sampleRate)
{
    int error = OPUS_OK;
    handle = opus_decoder_create (sampleRate, 1, &error);
    if (handle == nullptr || error != OPUS_OK)
        throw std::runtime_error (std::string ("OPUS decoder: ") + opus_strerror (error));
}

OpusPacketDecoder::~OpusPacketDecoder()
{
    opus_decoder_destroy (handle);
}

bool OpusPacketDecoder::decode (const std::string& packet, std::vector<float>& out)
{
    if (packet.empty())
        return false;
    const int n = opus_decode_float (handle, reinterpret_cast<const unsigned char*> (packet.data()),
                                     (opus_int32) packet.size(), frame.data(), (int) frame.size(), 0);
    if (n <= 0)
        return false;
    out.insert (out.end(), frame.begin(), frame.begin() + n);
    return true;
}
} // namespace audioserver
