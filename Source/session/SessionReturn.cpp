// The return side of the audio path: what the dispatcher hands over from the server (decoded
// audio, indicator values that travel with it) goes into the return channels.
#include "session/Session.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

std::vector<double> Session::getReturnFillMs() const
{
    const juce::ScopedLock sl (serverToClient.lock);
    std::vector<double> fills;
    fills.reserve (serverToClient.chans.size());
    for (const auto& chan : serverToClient.chans)
        fills.push_back (chan != nullptr ? chan->fillMs() : 0.0);
    return fills;
}

void Session::appendReturnAudio (int channel, const std::string& packet)
{
    // The input this channel answers.
    std::shared_ptr<ClientToServerChan> input;
    {
        const juce::ScopedLock sl (clientToServer.lock);
        const int ins = (int) clientToServer.chans.size();
        if (ins > 0 && channel >= 0)
            input = clientToServer.chans[(size_t) std::min (channel, ins - 1)];
    }
    // Read before the packet is judged: it only grows, so it never lets in more than the server
    // can have answered.
    const int64_t transmitted = input != nullptr ? input->transmittedCount() : 0;

    const juce::ScopedLock sl (serverToClient.lock);
    if (channel < 0 || channel >= (int) serverToClient.chans.size() || packet.empty())
        return;
    auto& chan = *serverToClient.chans[(size_t) channel];

    // During an episode (of the surplus watch, or of audio cut as it came) a packet that repeats the last one appended byte for byte (and was not
    // silence, which repeats in any stream) is a second copy: it goes before the decoder sees
    // it, so a decoder that keeps state between packets keeps it right, and the audio already
    // waiting plays in order. A level alone cannot tell the copy from the next packet of the
    // stream when the input left two packets at once; other surplus goes from the newest end
    // of the ring on the audio thread.
    const auto hash = std::hash<std::string> {} (packet);
    const bool repeat = ! chan.lastPacketSilent && hash == chan.lastPacketHash && packet.size() == chan.lastPacketSize;
    const auto now = (int64_t) juce::Time::getMillisecondCounter();
    if (repeat && (chan.inSurplusEpisode.load (std::memory_order_relaxed) || chan.arrivals.cutLately (transmitted)))
    {
        chan.droppedOnArrival.store (true, std::memory_order_relaxed);
        chan.arrivals.noteCopyDropped (transmitted);
        return;
    }

    std::vector<float> decoded;
    chan.codec->Decode (packet.data(), (int) packet.size(), decoded);
    if (decoded.empty())
        return;

    // Audio beyond what the input can have asked for is cut, and what came in lately is
    // silenced: the stray part may lie anywhere among it.
    bool cut = false;
    const auto answeredBefore = chan.arrivals.answeredCount();
    if (input != nullptr)
    {
        const int kept = chan.arrivals.admit ((int) decoded.size(), transmitted, now, returnDebtEpoch.load());
        cut = kept < (int) decoded.size();
        decoded.resize ((size_t) kept);
    }
    const auto silenceIfCut = [&chan, cut] {
        if (cut)
            chan.requestSilence (chan.pushedSince (chan.arrivals.windowStart (ReturnArrivalGate::silenceWindowMs)));
    };
    if (decoded.empty())
        return silenceIfCut();
    chan.noteArrival (answeredBefore, chan.incoming.pushedTotal());

    chan.lastPacketHash = hash;
    chan.lastPacketSize = packet.size();
    chan.lastPacketSilent = std::all_of (decoded.begin(), decoded.end(), [] (float x) { return x == 0.0f; });

    if (chan.clientRate == chan.transmitRate)
    {
        chan.appendAudio (decoded.data(), (int) decoded.size());
        return silenceIfCut();
    }
    if (chan.resampler.inpsize() <= 0)
        return silenceIfCut(); // a rate pair the resampler refused: nothing comes back on this channel

    const auto outCount = (unsigned) (std::ceil (chan.clientRate / chan.transmitRate * (double) decoded.size()) + 2.0);
    std::vector<float> converted (outCount);
    chan.resampler.inp_count = (unsigned) decoded.size();
    chan.resampler.inp_data = decoded.data();
    chan.resampler.out_count = outCount;
    chan.resampler.out_data = converted.data();
    chan.resampler.process();
    chan.appendAudio (converted.data(), (int) (outCount - chan.resampler.out_count));
    silenceIfCut();
}

void Session::appendReturnIndicator (int equipId, int indId, double value)
{
    const juce::ScopedLock sl (serverToClient.lock);
    serverToClient.appendIndicator (equipId, indId, value);
}

void Session::appendReturnSlotIndicator (int slot, float left, float right, bool clipLeft, bool clipRight)
{
    const juce::ScopedLock sl (serverToClient.lock);
    serverToClient.appendSlotIndicator (slot, left, right, clipLeft, clipRight);
}
