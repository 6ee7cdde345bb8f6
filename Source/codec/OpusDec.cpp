/*
 * Turns Opus packets into mono float or double samples. The float overload does the decoding: it
 * decodes into a fixed buffer, drops what remains of the initial skip and appends the rest. The
 * double overload runs the float one into a scratch vector and widens the result. Both advance the
 * same decoder state and skip count, so packets must arrive in stream order.
 */
#include "codec/OpusDec.h"

#include "codec/CodecTexts.h"

#include <juce_core/juce_core.h>
#include <opus/opus.h>

#include <stdexcept>
#include <string>

OpusDec::OpusDec (double sampleRate) : decodeBuffer (maxFrameSamples)
{
    int error = OPUS_OK;
    decoder = opus_decoder_create (static_cast<opus_int32> (sampleRate), 1, &error);
    if (decoder == nullptr || error != OPUS_OK)
    {
        // The destructor does not run when a constructor throws, so a decoder is released here.
        if (decoder != nullptr)
            opus_decoder_destroy (decoder);
        throw std::runtime_error (std::string (CodecTexts::opusInitError) + opus_strerror (error));
    }
    scratch.reserve (maxFrameSamples);
}

OpusDec::~OpusDec()
{
    opus_decoder_destroy (decoder);
}

void OpusDec::Decode (const char* data, int length, std::vector<float>& out)
{
    // libopus takes a missing packet as a lost one and invents up to 120 ms of audio for it; an
    // empty packet from the network is dropped instead.
    if (data == nullptr || length <= 0)
    {
        noteBadPacket (CodecTexts::emptyPacketReason);
        return;
    }

    const int decoded = opus_decode_float (decoder, reinterpret_cast<const unsigned char*> (data), length,
                                           decodeBuffer.data(), maxFrameSamples, 0);
    if (decoded < 0)
    {
        noteBadPacket (opus_strerror (decoded));
        return;
    }
    lastPacketBad = false;

    int first = 0;
    // The skip may span packets: a first packet of 960 samples loses 312 and yields 648, while
    // packets of 120 lose 120, 120 and 72.
    if (skipSamples > 0)
    {
        first = juce::jmin (skipSamples, decoded);
        skipSamples -= first;
    }
    out.insert (out.end(), decodeBuffer.begin() + first, decodeBuffer.begin() + decoded);
}

void OpusDec::Decode (const char* data, int length, std::vector<double>& out)
{
    // The float overload appends, so samples left here would come out again.
    scratch.clear();
    Decode (data, length, scratch);
    out.assign (scratch.begin(), scratch.end());
    scratch.clear();
}

void OpusDec::noteBadPacket (const char* reason)
{
    if (! lastPacketBad)
        juce::Logger::writeToLog (juce::String (CodecTexts::opusBadPacketLog) + reason);
    lastPacketBad = true;
}
