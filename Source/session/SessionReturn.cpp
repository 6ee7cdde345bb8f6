// The return side of the audio path: what the dispatcher hands over from the server (decoded
// audio, indicator values that travel with it) goes into the return channels.
#include "session/Session.h"

#include <algorithm>
#include <cmath>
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
    const juce::ScopedLock sl (serverToClient.lock);
    if (channel < 0 || channel >= (int) serverToClient.chans.size() || packet.empty())
        return;
    auto& chan = *serverToClient.chans[(size_t) channel];

    std::vector<float> decoded;
    chan.codec->Decode (packet.data(), (int) packet.size(), decoded);
    if (decoded.empty())
        return;

    // While the channel runs ahead of its input, a packet that would take it beyond the expected
    // stream is what came in beyond it (a flood's second copy, an oversized or corrupt packet):
    // it goes before it reaches the ring, so the audio already waiting plays in order.
    const auto ceiling = chan.arrivalCeiling.load (std::memory_order_relaxed);
    if (ceiling != std::numeric_limits<int64_t>::max())
    {
        int64_t unsent = 0;
        {
            const juce::ScopedLock input (clientToServer.lock);
            if (! clientToServer.chans.empty())
                unsent = clientToServer.chans[(size_t) std::min (channel, (int) clientToServer.chans.size() - 1)]->unsentCount();
        }
        const auto arriving = (int64_t) std::ceil ((double) decoded.size() * chan.clientRate / chan.transmitRate);
        if (chan.heldAudio() + arriving + unsent - samplesToBuffer.load() > ceiling)
        {
            chan.droppedOnArrival.store (true, std::memory_order_relaxed);
            return;
        }
    }

    if (chan.clientRate == chan.transmitRate)
    {
        chan.appendAudio (decoded.data(), (int) decoded.size());
        return;
    }
    if (chan.resampler.inpsize() <= 0)
        return; // a rate pair the resampler refused: nothing comes back on this channel

    const auto outCount = (unsigned) (std::ceil (chan.clientRate / chan.transmitRate * (double) decoded.size()) + 2.0);
    std::vector<float> converted (outCount);
    chan.resampler.inp_count = (unsigned) decoded.size();
    chan.resampler.inp_data = decoded.data();
    chan.resampler.out_count = outCount;
    chan.resampler.out_data = converted.data();
    chan.resampler.process();
    chan.appendAudio (converted.data(), (int) (outCount - chan.resampler.out_count));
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
