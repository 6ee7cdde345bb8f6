// The Session's handling of the audio server's messages: the reader thread's ping timing and
// the message handler on the thread "Session".
#include "session/Session.h"

#include "session/Chain.h"
#include "session/Equip.h"
#include "log/LogText.h"
#include "params/StateKeys.h"
#include "session/Ping.h"
#include "protocol/Sender.h"
#include "session/SessionTexts.h"

#include <google/protobuf/stubs/logging.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace
{
constexpr double textIndicatorMarker = 1.99;

float finiteOrZero (float v) noexcept { return std::isfinite (v) ? v : 0.0f; }

void logProtobufMessage (google::protobuf::LogLevel, const char*, int, const std::string& message)
{
    // The parser's complaints (invalid UTF-8 in a string field, say) come from server input.
    juce::Logger::writeToLog (" protobuf: " + LogText::escape (LogText::fromUntrustedUTF8 (message)));
}
} // namespace

void Session::routeProtobufLog()
{
    // The library's handler is process-wide and is set once, before any parse can log.
    static std::once_flag once;
    std::call_once (once, [] { google::protobuf::SetLogHandler (&logProtobufMessage); });
}

//==============================================================================
// [network] reader thread

void Session::timePingReply()
{
    // A counted reference: the Session thread may drop or replace the record meanwhile.
    auto current = std::atomic_load (&ping);
    if (current == nullptr)
        return;

    float averageMs = 0.0f;
    if (! current->timeReply (averageMs))
        return;

    log ("ping, avg rsp time: " + juce::String ((double) averageMs));

    const float half = averageMs * 0.5f;
    if (std::abs (half - (float) connDelayMs.load()) > 50.0f)
        post ([this] { reset (true); });

    connDelayMs = (int) half;
    log ("connDelayMs: " + juce::String (connDelayMs.load()));

    post ([this] {
        userSettings.setSetting ("connDelayMs", connDelayMs.load());
        userSettings.saveFile();
    });
}

//==============================================================================
// [Session]

void Session::sendTimerPing()
{
    // Every 10 s while granted; the replies after the first burst are only counted. Between a
    // socket's end and the loss handler the record is still there: no ping then.
    if (! isConnected())
        return;
    if (auto current = std::atomic_load (&ping))
        current->sendPingReq();
}

void Session::handleMessage (Messages::MsgPtr message)
{
    using M = ClientAudio::msg_base;
    const int type = (int) message->msg_type();

    switch (type)
    {
        case M::STATUS_RSP:
        case M::INDICATOR:
        case M::AUDIO:
        case M::QUEUE_SIZE:
        case M::AUDIO_LINK_IND:
        case M::OFFLINE_AUDIO:
            break;
        default:
            log ("received msg: " + juce::String (Messages::msgTypeName (type)));
            break;
    }

    // A payload member other than the type's own reads as the payload's default instance: the
    // protobuf accessors give exactly that.
    switch (type)
    {
        case M::CONN_RSP:       handleConnRsp (message->conn_rsp()); break;
        case M::STATUS_RSP:     handleStatusRsp (message->status_rsp()); break;
        case M::CONFIGURE:      handleConfigure (message->configure()); break;
        case M::SET_CODEC:      handleSetCodec (message->set_codec()); break;
        case M::INDICATOR:      handleIndicator (message->indicator()); break;
        case M::AUDIO:          handleAudio (message->audio()); break;
        case M::QUEUE_SIZE:     handleQueueSize (message->queue_size()); break;
        case M::ERROR_MESSAGE:  break;
        case M::AUDIO_LINK_IND: handleAudioLinkInd (message->audio_link_ind()); break;
        case M::OFFLINE:
        case M::OFFLINE_AUDIO:  offline.receiveMsg (message); break;
        default:
            throw std::runtime_error ("unknown message id: " + std::to_string (type));
    }
}

void Session::handleConnRsp (const ClientAudio::msg_conn_rsp& rsp)
{
    log ("conn rsp, granted: " + juce::String (rsp.granted() ? 1 : 0) + ", num equip: " + juce::String (rsp.equip_size()));

    if (! rsp.granted())
    {
        if (rsp.info() == SessionText::invalidPluginVersion)
            sendActionMessage (SessionText::invalidPluginVersion);
        else if (rsp.info() == SessionText::invalidChannelCount)
            sendActionMessage (SessionText::invalidChannelCount);
        disconnect (Notify::yes);
        return;
    }

    connDelayMs = (int) userSettings.getSetting ("connDelayMs");

    // The record is in place before its first ping goes out, so that a quick reply, timed on
    // the reader thread, finds it.
    auto newPing = std::make_shared<Ping> (getSender());
    std::atomic_store (&ping, newPing);
    newPing->sendPingReq();

    {
        const juce::ScopedLock sl (mapsLock);
        for (const auto& info : rsp.equip())
            equipMap[info.equip_id()] = Equip::create (info);
        // One snapshot for all the chains of the reply: a copy of the map per chain grows
        // with units times chains, which a small reply can make enormous.
        const auto units = Chain::snapshot (equipMap);
        for (const auto& info : rsp.chains())
            chainMap[info.chain_id()] = Chain::create (info, units);
    }
    sendActionMessage (SessionText::serverEquipListUpdated);

    ++connectionCount;
    connectionState = connected;
    startTimer (streamTimer, 33);
    startTimer (pingTimer, 10000);
    resetIdleTimers();

    {
        const juce::ScopedLock sl (accountLock);
        serverName = LogText::fromUntrustedUTF8 (rsp.server_name());
    }
    sendConfig();

    std::this_thread::sleep_for (std::chrono::milliseconds (10));
    reset (false);

    {
        const juce::ScopedLock sl (accountLock);
        news = LogText::fromUntrustedUTF8 (rsp.news());
    }
    sendActionMessage (SessionText::serverConnected);
}

void Session::handleStatusRsp (const ClientAudio::msg_status_rsp& rsp)
{
    // Values that are not numbers would poison every display and sum that uses them.
    creditBalance = finiteOrZero (rsp.credits());
    creditCostPerHour = finiteOrZero (rsp.cost_per_hour());

    for (const auto& status : rsp.status())
    {
        std::shared_ptr<Equip> unit;
        {
            const juce::ScopedLock sl (mapsLock);
            if (auto it = equipMap.find (status.equip_id()); it != equipMap.end())
                unit = it->second;
        }
        if (unit != nullptr)
            unit->applyStatus (status);
    }
}

void Session::handleConfigure (const ClientAudio::msg_configure& cfg)
{
    log ("received config");

    if (treeState != nullptr)
    {
        const auto units = getEquipList();
        const juce::ScopedLock sl (rackLock);
        auto rack = treeState->state.getOrCreateChildWithName (StateKeys::rack, nullptr);
        for (int i = rack.getNumChildren(); --i >= 0;)
            rack.removeChild (i, nullptr);

        // The rack has nine positions; rows past them would each become a rack child (and a
        // part of the saved state) however many the server sends.
        const int numRows = std::min (cfg.rows_size(), maxRackPositions);
        if (cfg.rows_size() > numRows)
            log ("received config, rows beyond the rack dropped: " + juce::String (cfg.rows_size() - numRows));
        for (int i = 0; i < numRows; ++i)
        {
            const auto& row = cfg.rows (i);
            // A mono unit alone has the marker id on its right; it is a unit of its own, not
            // an unknown one, so its row stays.
            const bool rightKnown = row.right_id() == Messages::monoAloneId || units.count (row.right_id()) != 0;
            if (units.count (row.left_id()) == 0 || ! rightKnown)
                continue;
            juce::ValueTree pos ("pos" + juce::String (i));
            pos.setProperty (StateKeys::left, row.left_id(), nullptr);
            pos.setProperty (StateKeys::right, row.right_id(), nullptr);
            rack.appendChild (pos, nullptr);
        }
    }

    sendActionMessage (SessionText::receivedConfig);
}

void Session::handleSetCodec (const ClientAudio::msg_set_codec& codec)
{
    const juce::ScopedLock sl (decodeLock);
    log ("received set codec, type: " + juce::String (codec.codec_type()) + ", depth: " + juce::String (codec.bit_depth())
         + ", rate: " + juce::String (codec.bit_rate()));
    codecConfirmed = true;
}

void Session::handleIndicator (const ClientAudio::msg_indicator& ind)
{
    std::shared_ptr<Equip> unit;
    {
        const juce::ScopedLock sl (mapsLock);
        if (auto it = equipMap.find (ind.equip_id()); it != equipMap.end())
            unit = it->second;
    }
    if (unit == nullptr)
        return;

    if (ind.value() == textIndicatorMarker)
    {
        unit->setDisplayText (ind.ind_id(), LogText::fromUntrustedUTF8 (ind.display()));
        return;
    }

    // A value that is not a number is shown as 0 rather than handed to the meters.
    const double value = std::isfinite (ind.value()) ? ind.value() : 0.0;

    if (offline.getState() == Offline::RECEIVING || ! hostPlaying)
        unit->setIndicator (ind.ind_id(), value);
    else
        appendReturnIndicator (ind.equip_id(), ind.ind_id(), value);
}

void Session::handleAudio (const ClientAudio::msg_audio& audio)
{
    // Kept from WAIT on: the input goes to the server from then on, and a server that answers at
    // once has its answer queued behind the looped-back part of the rings. While the playout
    // prebuffers there is nothing the server could be answering.
    const juce::ScopedLock sl (decodeLock);
    if (playoutState == 0 || connectionState == notConnected || ! codecConfirmed || audio.data().empty())
        return;
    appendReturnAudio (audio.channel(), audio.data());
}

void Session::handleQueueSize (const ClientAudio::msg_queue_size& q)
{
    if (q.underflow())
        returnDebtEpoch.fetch_add (1);
    if (q.underflow() && ! isTimerRunning (resetSettleTimer) && offline.getState() != Offline::RECEIVING)
        sendActionMessage (SessionText::serverUnderflow);

    // Only a real number may reach the buffer display.
    if (q.fill_ms_size() > 0 && std::isfinite (q.fill_ms (0)))
        clientToServer.serverQueueMs = q.fill_ms (0);
}

void Session::handleAudioLinkInd (const ClientAudio::msg_audio_link_ind& ind)
{
    if (ind.slot() < 0 || ind.slot() > 9)
        return;
    appendReturnSlotIndicator (ind.slot(), finiteOrZero (ind.level_left()), finiteOrZero (ind.level_right()),
                               ind.clip_left(), ind.clip_right());
}
