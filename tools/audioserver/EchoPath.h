#pragma once

#include "CodecSettings.h"
#include "PacketDecoder.h"
#include "PacketEncoder.h"
#include "UnitProcessing.h"

#include <memory>
#include <string>
#include <vector>

namespace audioserver
{
/** One connection's audio: a decoder per client input channel and an encoder per client output
    channel, made anew by every SET_CODEC. Each decoded input feeds the outputs that take it
    (output o takes input min(o, inputs - 1), so a mono input feeds both outputs), passes through
    that output's units when processing is on, and is encoded back as packets on that output.
    Owned by its ClientConnection; used on its reader thread only. */
class EchoPath
{
public:
    struct Packet
    {
        int channel;
        std::string data;
    };

    // [network] reader thread
    /** Throws std::runtime_error when the codec cannot be built; the path is then unconfigured. */
    void configure (const CodecSettings& settings, int numInputs, int numOutputs);
    bool isConfigured() const { return ! decoders.empty(); }

    /** One chain of unit processing per output channel (empty: untouched). */
    void setProcessing (std::vector<std::vector<UnitProcessing>> perOutput);

    /** Decodes one packet of an input channel and appends the echo's packets. Returns the number
        of samples decoded: 0 when the packet did not decode or the channel is not known.
        The units' processing is applied only when applyUnits is set. */
    int process (int inputChannel, const std::string& packet, bool applyUnits, std::vector<Packet>& out);

private:
    std::vector<std::unique_ptr<PacketDecoder>> decoders;
    std::vector<std::unique_ptr<PacketEncoder>> encoders;
    std::vector<std::vector<UnitProcessing>> processing;
    std::vector<float> decoded, work;
    std::vector<std::string> encoded;
};
} // namespace audioserver
