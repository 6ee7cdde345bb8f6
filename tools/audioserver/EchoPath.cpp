/*
 * Turns packets from a client's input channels into the packets echoed to it. process() decodes
 * into a scratch buffer, runs a copy through each fed output's stages and appends it to that
 * output's queue, and releaseAboveTarget() encodes the excess, oldest samples first. modifyQueue()
 * changes the same queues between packets. Until configure() has succeeded, process() returns 0
 * and modifyQueue() returns nothing.
 */
#include "EchoPath.h"

#include <algorithm>
#include <cmath>

namespace audioserver
{
namespace
{
// A queue change larger than this is taken as this: the stand-in never holds more.
constexpr double maxQueueSeconds = 10.0;

float peakOf (const std::vector<float>& s)
{
    float peak = 0.0f;
    // A NaN sample compares false and leaves the running peak as it was.
    for (float x : s)
        peak = std::max (peak, std::fabs (x));
    return peak;
}
} // namespace

void EchoPath::configure (const CodecSettings& settings, int numInputs, int numOutputs, double baseQueueMs)
{
    // Emptied before the new codecs are built, so a throw from create() leaves isConfigured()
    // false. The stages are not touched and carry over to the new codec.
    decoders.clear();
    encoders.clear();
    queues.clear();
    meters = {};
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
    sampleRate = settings.sampleRate > 0.0 && std::isfinite (settings.sampleRate) ? settings.sampleRate : 48000.0;
    queues.resize ((size_t) numOutputs);
    // Each queue starts filled with silence up to its target: 100 ms at 48 kHz is 4800 samples,
    // and a first packet of 960 then releases 960 samples of that silence.
    const auto base = (long) std::clamp (std::trunc (baseQueueMs * sampleRate / 1000.0), 0.0, maxQueueSeconds * sampleRate);
    for (auto& q : queues)
    {
        q.samples.assign ((size_t) base, 0.0f);
        q.target = base;
    }
}

void EchoPath::setProcessing (std::vector<std::vector<Stage>> perOutput)
{
    stages = std::move (perOutput);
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
        // With one input, min (o, 0) is 0 for each output; with three inputs and two outputs,
        // input 2 feeds nothing, yet its decoded samples are still returned as the count.
        if (std::min (o, lastInput) != inputChannel)
            continue;

        work = decoded;
        const size_t side = o == 0 ? 0 : 1;
        if (o < (int) stages.size())
            for (const auto& stage : stages[(size_t) o])
            {
                auto& unitPeak = meters.unitPeaks[stage.equipId];
                unitPeak[0] = std::max (unitPeak[0], peakOf (work));
                if (applyUnits)
                    stage.processing.apply (work.data(), (int) work.size());
                const float after = peakOf (work);
                unitPeak[1] = std::max (unitPeak[1], after);
                auto& slotPeak = meters.slotPeaks[stage.slot];
                slotPeak[side] = std::max (slotPeak[side], after);
            }
        // Counted on the last output, so that a batch of meters covers every side.
        if (o == (int) encoders.size() - 1)
            meters.samples += (int) work.size();

        auto& q = queues[(size_t) o];
        // A drop still owed comes off the new audio before it is queued: with 1440 owed and
        // packets of 960, the first vanishes whole and the second loses 480.
        const auto dropped = (long) std::min ((size_t) q.pendingDrop, work.size());
        q.pendingDrop -= dropped;
        q.samples.insert (q.samples.end(), work.begin() + dropped, work.end());
        releaseAboveTarget (o, out);
    }
    return (int) decoded.size();
}

void EchoPath::releaseAboveTarget (int o, std::vector<Packet>& out)
{
    auto& q = queues[(size_t) o];
    if ((long) q.samples.size() <= q.target)
        return;

    const auto leave = q.samples.size() - (size_t) q.target;
    leaving.assign (q.samples.begin(), q.samples.begin() + (long) leave);
    q.samples.erase (q.samples.begin(), q.samples.begin() + (long) leave);

    encoded.clear();
    encoders[(size_t) o]->encode (leaving.data(), (int) leaving.size(), encoded);
    for (auto& p : encoded)
        out.push_back ({ o, std::move (p) });
}

std::optional<long> EchoPath::modifyQueue (int inputChannel, double deltaMs, bool atOnce, std::vector<Packet>& out)
{
    if (inputChannel < 0 || inputChannel >= (int) decoders.size() || ! std::isfinite (deltaMs))
        return std::nullopt;

    const double limit = maxQueueSeconds * sampleRate;
    // Truncation makes a change of less than one sample count 0: -0.01 ms at 48 kHz is -0.48 and
    // alters nothing.
    const auto count = (long) std::clamp (std::trunc (deltaMs * sampleRate / 1000.0), -limit, limit);
    const int lastInput = (int) decoders.size() - 1;
    for (int o = 0; o < (int) queues.size(); ++o)
    {
        if (std::min (o, lastInput) != inputChannel)
            continue;
        auto& q = queues[(size_t) o];
        if (atOnce)
        {
            if (count > 0)
            {
                q.samples.insert (q.samples.end(), (size_t) count, 0.0f);
                releaseAboveTarget (o, out);
            }
            else if (count < 0)
            {
                q.pendingDrop = std::min ((long) limit, q.pendingDrop - count);
            }
        }
        else if (count > 0)
        {
            q.samples.insert (q.samples.begin(), (size_t) count, 0.0f);
            q.target = std::min ((long) limit, q.target + count);
        }
        else if (count < 0)
        {
            const long drop = -count;
            // With 300 samples queued and 480 to drop, 300 go now, 180 are owed by the next audio,
            // and the target falls by 480 but not below 0.
            const auto now = (long) std::min ((size_t) drop, q.samples.size());
            q.samples.erase (q.samples.begin(), q.samples.begin() + now);
            q.pendingDrop = std::min ((long) limit, q.pendingDrop + drop - now);
            q.target = std::max (0L, q.target - drop);
        }
    }
    return count;
}

std::vector<double> EchoPath::getQueueMs() const
{
    std::vector<double> ms;
    for (const auto& q : queues)
        ms.push_back ((double) q.samples.size() * 1000.0 / sampleRate);
    return ms;
}

EchoPath::Meters EchoPath::takeMeters()
{
    Meters taken = std::move (meters);
    // A moved-from map has unspecified content and the sample count is merely copied, so both need
    // this reset.
    meters = {};
    return taken;
}
} // namespace audioserver
