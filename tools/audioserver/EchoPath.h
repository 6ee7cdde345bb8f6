#pragma once

#include "CodecSettings.h"
#include "PacketDecoder.h"
#include "PacketEncoder.h"
#include "UnitProcessing.h"

#include <array>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace audioserver
{
/** One connection's audio: a decoder per client input channel and an encoder per client output
    channel, made anew by every SET_CODEC. Each decoded input feeds the outputs that take it
    (output o takes input min(o, inputs - 1), so a mono input feeds both outputs), passes through
    that output's rack stages (units, applied when processing is on, metered always), and waits in
    the output's queue until the queue holds more than its target; the excess is encoded back as
    packets on that output. The target starts at the base queue and follows the client's queue
    changes: a positive change puts that much silence at the head of the queue (the returned
    stream gets it next) and raises the target by as much, a negative one drops that much audio
    from the head (or from the next audio, when the queue is shorter) and lowers the target.
    Carried out at once instead, the queue keeps its target: added time is put behind what was
    received and what that pushes over the target goes back straight away, and taken time is
    dropped from the audio that arrives next.
    Owned by its ClientConnection; used on its reader thread only. */
class EchoPath
{
public:
    struct Packet
    {
        int channel;
        std::string data;
    };

    /** One unit in one rack slot, as one output channel passes it. */
    struct Stage
    {
        int slot = 0;
        int equipId = 0;
        UnitProcessing processing;
    };

    /** Peak levels (linear) gathered since the last takeMeters(). */
    struct Meters
    {
        int samples = 0;                                 // samples of the last output metered
        std::map<int, std::array<float, 2>> slotPeaks;   // slot -> left, right after the slot
        std::map<int, std::array<float, 2>> unitPeaks;   // equip id -> in, out
    };

    // [network] reader thread
    /** Throws std::runtime_error when the codec cannot be built; the path is then unconfigured. */
    void configure (const CodecSettings& settings, int numInputs, int numOutputs, double baseQueueMs = 0.0);
    bool isConfigured() const { return ! decoders.empty(); }
    double getSampleRate() const { return sampleRate; }

    /** The rack stages per output channel, in slot order (empty: untouched). */
    void setProcessing (std::vector<std::vector<Stage>> perOutput);

    /** Decodes one packet of an input channel and appends the echo's packets. Returns the number
        of samples decoded: 0 when the packet did not decode or the channel is not known.
        The units' processing is applied only when applyUnits is set. */
    int process (int inputChannel, const std::string& packet, bool applyUnits, std::vector<Packet>& out);

    /** Changes the queue of every output that input channel `inputChannel` feeds by deltaMs,
        counted as trunc(deltaMs x rate / 1000) samples, in the queue or (`atOnce`) on the
        stream; what goes back at once is appended to `out`. Returns that count (positive:
        silence inserted, negative: audio dropped), or nothing for an unknown channel, a path
        without codec or a value that is not finite. */
    std::optional<long> modifyQueue (int inputChannel, double deltaMs, bool atOnce, std::vector<Packet>& out);

    /** Each output's queue in milliseconds. */
    std::vector<double> getQueueMs() const;

    Meters takeMeters();
    int getMeteredSamples() const { return meters.samples; }

private:
    struct OutputQueue
    {
        std::deque<float> samples;
        long target = 0;
        long pendingDrop = 0;
    };

    /** Encodes and sends what output `o`'s queue holds above its target. */
    void releaseAboveTarget (int o, std::vector<Packet>& out);

    std::vector<std::unique_ptr<PacketDecoder>> decoders;
    std::vector<std::unique_ptr<PacketEncoder>> encoders;
    std::vector<OutputQueue> queues;
    std::vector<std::vector<Stage>> stages;
    Meters meters;
    double sampleRate = 48000.0;
    std::vector<float> decoded, work, leaving;
    std::vector<std::string> encoded;
};
} // namespace audioserver
