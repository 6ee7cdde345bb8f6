/*
 * Builds the envelopes the client sends. Each builder starts from makeEnvelope(), directly or
 * through another builder, which sets the type and selects the matching sub_msg member, and then
 * fills that member; the ping request stops at makeBare(). The refill functions write the payload
 * of an envelope that already exists, so first build and reuse share one path. EnvelopePool
 * supplies such envelopes and tells by the reference count which are free: take one, refill it,
 * hand it on, and it becomes available again when the last outside pointer is dropped.
 */
#include "protocol/Messages.h"

#include <array>
#include <cmath>
#include <limits>

namespace Messages
{
namespace
{
using ClientAudio::msg_base;

// The position in the table is the type's value, so the order must follow the enum: entry 0 is
// CONN_REQ, entry 22 MIDI_CMD. Too many entries fail to compile, but too few compile and leave
// null pointers at the end.
constexpr std::array<const char*, numMsgTypes> msgTypeNames {
    "CONN_REQ",       "CONN_RSP",    "STATUS_REQ",     "STATUS_RSP",        "CONFIGURE",
    "SET_CODEC",      "AUDIO_CMD",   "SET_CONTROL",    "INDICATOR",         "AUDIO",
    "QUEUE_SIZE",     "MODIFY_QUEUE_SIZE", "ERROR_MESSAGE", "CAPTURE_CMD",  "PING_REQ",
    "PING_RSP",       "CLIENT_INFO", "SET_AUDIO_LINK", "AUDIO_LINK_IND",    "OFFLINE",
    "OFFLINE_AUDIO",  "CRASH_INFO",  "MIDI_CMD",
};

/** Selects the member of sub_msg that belongs to the envelope's type, allocating it empty. */
void selectMember (msg_base& msg, MsgType type)
{
    // The mutable_ call itself does the selecting: it sets the oneof case even when no field is
    // filled afterwards, so an empty member is still serialised and the receiver can see which one
    // it is.
    switch (type)
    {
        case msg_base::CONN_REQ:          msg.mutable_conn_req(); break;
        case msg_base::CONN_RSP:          msg.mutable_conn_rsp(); break;
        case msg_base::STATUS_REQ:        msg.mutable_status_req(); break;
        case msg_base::STATUS_RSP:        msg.mutable_status_rsp(); break;
        case msg_base::CONFIGURE:         msg.mutable_configure(); break;
        case msg_base::SET_CODEC:         msg.mutable_set_codec(); break;
        case msg_base::AUDIO_CMD:         msg.mutable_audio_cmd(); break;
        case msg_base::SET_CONTROL:       msg.mutable_set_control(); break;
        case msg_base::INDICATOR:         msg.mutable_indicator(); break;
        case msg_base::AUDIO:             msg.mutable_audio(); break;
        case msg_base::QUEUE_SIZE:        msg.mutable_queue_size(); break;
        case msg_base::MODIFY_QUEUE_SIZE: msg.mutable_modify_queue_size(); break;
        case msg_base::ERROR_MESSAGE:     msg.mutable_error_msg(); break;
        case msg_base::CAPTURE_CMD:       msg.mutable_capture_cmd(); break;
        case msg_base::PING_REQ:          msg.mutable_ping_req(); break;
        case msg_base::PING_RSP:          msg.mutable_ping_rsp(); break;
        case msg_base::CLIENT_INFO:       msg.mutable_client_info(); break;
        case msg_base::SET_AUDIO_LINK:    msg.mutable_set_audio_link(); break;
        case msg_base::AUDIO_LINK_IND:    msg.mutable_audio_link_ind(); break;
        case msg_base::OFFLINE:           msg.mutable_offline(); break;
        case msg_base::OFFLINE_AUDIO:     msg.mutable_offline_audio(); break;
        case msg_base::CRASH_INFO:        msg.mutable_crash_info(); break;
        case msg_base::MIDI_CMD:          msg.mutable_midi_cmd(); break;
        default:                          break; // an unknown type has no member
    }
}

/** A new envelope with only its type set. */
MsgPtr makeBare (MsgType type)
{
    auto msg = std::make_shared<msg_base>();
    msg->set_msg_type (type);
    msg->clear_sub_msg();
    return msg;
}
} // namespace

const char* msgTypeName (int type) noexcept
{
    // The check must precede the cast: -1 as size_t would index far beyond the table. The first
    // value refused at the upper end is 23.
    if (type < 0 || type >= numMsgTypes)
        return "UNKNOWN_MSG";
    return msgTypeNames[static_cast<size_t> (type)];
}

MsgPtr makeEnvelope (MsgType type)
{
    auto msg = makeBare (type);
    selectMember (*msg, type);
    return msg;
}

// The negated comparison catches NaN as well as negative rates; rate < 0.0 would let NaN through.
// The upper limit is 2147483648, so 2147483647.5 still passes and truncates to int's maximum,
// while 44100.9 gives 44100.
int rateToWire (double rate) noexcept
{
    // Converting NaN or a value beyond int's range is undefined; such rates travel as 0.
    if (! (rate >= 0.0) || rate >= static_cast<double> (std::numeric_limits<int>::max()) + 1.0)
        return 0;
    return static_cast<int> (rate);
}

MsgPtr makeConnReq (const std::string& email, int numInputs, int numOutputs, const std::string& api,
                    const std::string& host, int version, const std::string& pluginName)
{
    auto msg = makeEnvelope (msg_base::CONN_REQ);
    auto* req = msg->mutable_conn_req();
    req->set_email (email);
    req->set_num_inputs (numInputs);
    req->set_num_outputs (numOutputs);
    req->set_api (api);
    req->set_host (host);
    req->set_version (version);
    req->set_plugin_name (pluginName);
    return msg;
}

MsgPtr makeConfigure (const std::vector<RackRow>& rows)
{
    auto msg = makeEnvelope (msg_base::CONFIGURE);
    auto* cfg = msg->mutable_configure();
    cfg->mutable_rows()->Reserve (static_cast<int> (rows.size()));
    // Rows keep the vector's order, and ids are copied unchecked, so the caller must already have
    // put monoAloneId in rightId for a lone mono unit, as in { 7, 200 }. An empty vector still
    // gives a CONFIGURE message, with no rows.
    for (const auto& r : rows)
    {
        auto* row = cfg->add_rows();
        row->set_left_id (r.leftId);
        row->set_right_id (r.rightId);
    }
    return msg;
}

MsgPtr makeSetCodec (int codecType, int bitDepth, int bitRate, double sampleRate)
{
    auto msg = makeEnvelope (msg_base::SET_CODEC);
    auto* codec = msg->mutable_set_codec();
    codec->set_codec_type (codecType);
    codec->set_bit_depth (bitDepth);
    codec->set_bit_rate (bitRate);
    codec->set_sample_rate (sampleRate);
    return msg;
}

MsgPtr makeAudioCmd (ClientAudio::msg_audio_cmd::audio_cmd_e cmd, double delayMs)
{
    auto msg = makeEnvelope (msg_base::AUDIO_CMD);
    auto* audioCmd = msg->mutable_audio_cmd();
    audioCmd->set_cmd (cmd);
    audioCmd->set_delay_ms (delayMs);
    return msg;
}

MsgPtr makeSetControl (int equipId, int ctrlId, float value)
{
    auto msg = makeEnvelope (msg_base::SET_CONTROL);
    auto* ctrl = msg->mutable_set_control();
    ctrl->set_equip_id (equipId);
    ctrl->set_ctrl_id (ctrlId);
    ctrl->set_value (value);
    return msg;
}

MsgPtr makeAudio (int channel, const void* data, size_t numBytes)
{
    auto msg = makeEnvelope (msg_base::AUDIO);
    refillAudio (*msg, channel, data, numBytes);
    return msg;
}

// The envelope must already be of type AUDIO: mutable_audio() would switch another envelope's
// member but leave its msg_type as it was. No one else may hold it while it is rewritten.
void refillAudio (msg_base& envelope, int channel, const void* data, size_t numBytes)
{
    auto* audio = envelope.mutable_audio();
    audio->set_channel (channel);
    // assign() copies into the string already there and reuses its capacity. With no data the
    // field is cleared, or a reused envelope would send its previous packet again.
    if (data != nullptr && numBytes > 0)
        audio->mutable_data()->assign (static_cast<const char*> (data), numBytes);
    else
        audio->clear_data();
}

MsgPtr makeQueueSize (const std::vector<double>& fillMs)
{
    auto msg = makeEnvelope (msg_base::QUEUE_SIZE);
    refillQueueSize (*msg, fillMs);
    return msg;
}

// As with refillAudio(), the type is not set here, so the envelope must be a QUEUE_SIZE one. Old
// values have to go first: refilling a two-channel envelope without the Clear() would send four
// values.
void refillQueueSize (msg_base& envelope, const std::vector<double>& fillMs)
{
    auto* fill = envelope.mutable_queue_size()->mutable_fill_ms();
    fill->Clear(); // keeps its storage
    fill->Reserve (static_cast<int> (fillMs.size()));
    for (double v : fillMs)
        fill->Add (v);
}

EnvelopePool::EnvelopePool (MsgType t, size_t n) : type (t), capacity (n)
{
    // Reserving here means the push_back in take() does not reallocate the vector. With a capacity
    // of 0 nothing is kept and take() builds a new envelope on each call.
    kept.reserve (capacity);
}

MsgPtr EnvelopePool::take()
{
    for (const auto& m : kept)
    {
        // A count of 1 means only the pool holds the envelope. It cannot rise unnoticed after the
        // check, because a new copy could come only from the pool itself, which one thread uses.
        // Returning m raises the count to 2, so later calls pass over it until the caller and any
        // queue have let go.
        if (m.use_count() == 1)
        {
            // Pairs with the release of the last other holder's count, so that its reads of
            // the envelope are over before this thread writes it again.
            std::atomic_thread_fence (std::memory_order_acquire);
            return m;
        }
    }
    auto m = makeEnvelope (type);
    // With capacity 2 and both envelopes still in use, a third call returns one the pool does not
    // hold; it is freed with its last user instead of coming back.
    if (kept.size() < capacity)
        kept.push_back (m);
    return m;
}

MsgPtr makeModifyQueueSize (int channel, double deltaMs)
{
    auto msg = makeEnvelope (msg_base::MODIFY_QUEUE_SIZE);
    auto* modify = msg->mutable_modify_queue_size();
    modify->set_channel (channel);
    modify->set_delta_ms (deltaMs);
    return msg;
}

MsgPtr makePingReq()
{
    // makeEnvelope() would select ping_req here and add an empty member to the serialised bytes.
    return makeBare (msg_base::PING_REQ);
}

MsgPtr makeClientInfo (double sampleRate, int blockSize)
{
    auto msg = makeEnvelope (msg_base::CLIENT_INFO);
    auto* info = msg->mutable_client_info();
    info->set_sample_rate (sampleRate);
    info->set_block_size (blockSize);
    return msg;
}

MsgPtr makeSetAudioLink (int slot, float mix, float gainLeft, float gainRight, bool midSide)
{
    auto msg = makeEnvelope (msg_base::SET_AUDIO_LINK);
    auto* link = msg->mutable_set_audio_link();
    link->set_slot (slot);
    link->set_mix (mix);
    link->set_gain_left (gainLeft);
    link->set_gain_right (gainRight);
    link->set_mid_side (midSide);
    return msg;
}

MsgPtr makeOfflineCmd (ClientAudio::msg_offline::offline_cmd_e cmd)
{
    auto msg = makeEnvelope (msg_base::OFFLINE);
    msg->mutable_offline()->set_cmd (cmd);
    return msg;
}

MsgPtr makeOfflineUpload (double captureRate)
{
    auto msg = makeOfflineCmd (ClientAudio::msg_offline::OFFLINE_UPLOAD);
    // mutable_offline() returns the member makeOfflineCmd() has already selected, so the command
    // stays set. A rate of 48000.7 goes out as 48000, NaN as 0.
    msg->mutable_offline()->set_capture_rate (rateToWire (captureRate));
    return msg;
}

MsgPtr makeOfflineProcess (double outputRate)
{
    auto msg = makeOfflineCmd (ClientAudio::msg_offline::OFFLINE_PROCESS);
    // Only the output rate is filled; capture_rate keeps its default.
    msg->mutable_offline()->set_output_rate (rateToWire (outputRate));
    return msg;
}

MsgPtr makeOfflineAudio (int channel, const void* data, size_t numBytes)
{
    auto msg = makeEnvelope (msg_base::OFFLINE_AUDIO);
    auto* audio = msg->mutable_offline_audio();
    audio->set_channel (channel);
    // The envelope is new, so skipping the call leaves the data empty and no clearing is needed,
    // unlike in refillAudio(). The bytes are copied, so the caller may reuse its buffer on return.
    if (data != nullptr && numBytes > 0)
        audio->set_data (data, numBytes);
    return msg;
}

MsgPtr makeMidiCmd (int equipId, const void* data, size_t numBytes)
{
    auto msg = makeEnvelope (msg_base::MIDI_CMD);
    auto* midi = msg->mutable_midi_cmd();
    midi->set_equip_id (equipId);
    // The size is passed along with the pointer, so zero bytes inside the data, as in 90 3C 00, do
    // not cut it short.
    if (data != nullptr && numBytes > 0)
        midi->set_data (data, numBytes);
    return msg;
}
} // namespace Messages
