/*
 * Picks the concrete decoder or encoder for the codec type in the settings, keeping the FLAC and
 * Opus classes out of the two interface headers. A type that is neither ends in an exception, so
 * callers never receive a null pointer.
 */
#include "FlacPacketDecoder.h"
#include "FlacPacketEncoder.h"
#include "OpusPacketDecoder.h"
#include "OpusPacketEncoder.h"

#include <stdexcept>

namespace audioserver
{
std::unique_ptr<PacketDecoder> PacketDecoder::create (const CodecSettings& s)
{
    if (s.codecType == CodecSettings::flac)
        return std::make_unique<FlacPacketDecoder>();
    if (s.codecType == CodecSettings::opus)
        return std::make_unique<OpusPacketDecoder> ((int) s.sampleRate);
    throw std::runtime_error ("unknown codec type " + std::to_string (s.codecType));
}

std::unique_ptr<PacketEncoder> PacketEncoder::create (const CodecSettings& s)
{
    // Bit depth matters only to FLAC and bit rate only to Opus, so each branch passes on just its
    // own.
    if (s.codecType == CodecSettings::flac)
        return std::make_unique<FlacPacketEncoder> (s.bitDepth, (int) s.sampleRate);
    if (s.codecType == CodecSettings::opus)
        return std::make_unique<OpusPacketEncoder> ((int) s.sampleRate, s.bitRate);
    throw std::runtime_error ("unknown codec type " + std::to_string (s.codecType));
}
} // namespace audioserver
