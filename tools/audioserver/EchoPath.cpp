#include "EchoPath.h"

#include <algorithm>

namespace audioserver
{
void EchoPath::configure (const CodecSettings& settings, int numInputs, int numOutputs)
{
    decoders.clear();
    encoders.clear();
    numInputs = std::clamp (numInputs, 1, 64);
    numOutputs = std::clamp (numOutputs, 1, 64);

    std::vector<std::unique_ptr<PacketDecoder>> newDecoders;
    std::vector<std::unique_ptr<PacketEncoder>> newEncoders;
    for (int i = 0; i < numInputs; ++i)
        newDecoders.push_back (PacketDecoder::create (settings));
    for (int o = 0; o < numOutputs; ++o)
        newEncoders.push_back (PacketEncoder::create (settings));

    decoders = std::move (newDecoders);
    encoders = std::move (newEncoders);
}

void EchoPath::setProcessing (std::vector<std::vector<UnitProcessing>> perOutput)
{
    processing = std::move (perOutput);
}

int EchoPath::process (int inputChannel, const std::string& packet, bool applyUnits, std::vector<Packet>& out)
{
    if (inputChannel < 0 || inputChannel >= (int) decoders.size())
        return 0;

    decoded.clear();
    if (! decoders[(size_t) inputChannel]->decode (packet, decoded) || decoded.empty())
        return 0;

    const int lastInput = (int) decoders.size() - 1;
    for (int o = 0; o < (int) encoders.size(); ++o)
    {
        if (std::min (o, lastInput) != inputChannel)
            continue;

        work = decoded;
        if (applyUnits && o < (int) processing.size())
            for (const auto& unit : processing[(size_t) o])
                unit.apply (work.data(), (int) work.size());

        encoded.clear();
        encoders[(size_t) o]->encode (work.data(), (int) work.size(), encoded);
        for (auto& p : encoded)
            out.push_back ({ o, std::move (p) });
    }
    return (int) decoded.size();
}
} // namespace audioserver
