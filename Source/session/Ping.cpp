#include "session/Ping.h"

#include "protocol/Messages.h"
#include "protocol/Sender.h"

Ping::Ping (std::shared_ptr<Sender> s, Clock c) : sender (std::move (s)), clock (std::move (c))
{
    if (! clock)
        clock = [] { return juce::Time::getMillisecondCounter(); };
    // A reply that comes before the first ping is timed from the record's making.
    sentAtMs = clock();
    lastReplyMs = sentAtMs.load();
    roundTripsMs.reserve (burstLength);
}

void Ping::sendPingReq()
{
    // Timed before the write: a reply can be handled on the reader's thread before the write
    // returns here.
    sentAtMs = clock();
    if (sender != nullptr)
        sender->sendNow (Messages::makePingReq());
}

bool Ping::timeReply (float& averageMs)
{
    const int n = replyCount.fetch_add (1);
    if (n >= burstLength)
        return false;

    lastReplyMs = clock();
    roundTripsMs.push_back ((int) (uint32_t) (lastReplyMs - sentAtMs.load()));

    if (n + 1 < burstLength)
    {
        sendPingReq();
        return false;
    }

    float sum = 0.0f;
    for (const int ms : roundTripsMs)
        sum += (float) ms;
    averageMs = sum / (float) roundTripsMs.size();
    return true;
}
