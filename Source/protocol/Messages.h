#pragma once

#include "ClientAudioMsgs.h"

#include <cstddef>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

/** The client's side of the wire messages: the names of the message types and small functions
    that build each message the client sends.

    Every builder allocates the envelope on the heap, sets its type, selects the member that
    belongs to the type (field number = type value + 2) and fills the payload. PING_REQ is the
    one exception: it is sent with no member set. The caller owns the returned message and must
    not change it once it has been handed to the sender.

    Ownership: stateless; the returned messages are shared by pointer between the sender queue,
    the Session thread and the offline engine. All functions are [any]-thread and allocate, so
    they are never called on the audio thread. */
namespace Messages
{
using MsgPtr = std::shared_ptr<ClientAudio::msg_base>;
using MsgType = ClientAudio::msg_base::msg_type_e;

/** The number of message types; values run from 0 to numMsgTypes - 1. */
constexpr int numMsgTypes = 23;

/** One rack position as the configuration message carries it. */
struct RackRow
{
    int leftId = 0;
    int rightId = 0; // == leftId for a stereo unit, monoAloneId for a mono unit alone
};

/** The right-hand id of a rack position that holds one mono unit. */
constexpr int monoAloneId = 200;

// [any]
/** The printable name of a message type ("MIDI_CMD" for 22), or "UNKNOWN_MSG" for any value
    outside 0 to 22. Used for log lines. */
const char* msgTypeName (int type) noexcept;

/** A new envelope of the given type with the member of that type selected and empty. */
MsgPtr makeEnvelope (MsgType type);

// Builders, one per message the client sends, in type order.
MsgPtr makeConnReq (const std::string& email, int numInputs, int numOutputs, const std::string& api,
                    const std::string& host, int version, const std::string& pluginName);
MsgPtr makeConfigure (const std::vector<RackRow>& rows);
MsgPtr makeSetCodec (int codecType, int bitDepth, int bitRate, double sampleRate);
MsgPtr makeAudioCmd (ClientAudio::msg_audio_cmd::audio_cmd_e cmd, double delayMs);
MsgPtr makeSetControl (int equipId, int ctrlId, float value);
MsgPtr makeAudio (int channel, const void* data, size_t numBytes);
MsgPtr makeQueueSize (const std::vector<double>& fillMs);
MsgPtr makeModifyQueueSize (int channel, double deltaMs);
MsgPtr makePingReq();
MsgPtr makeClientInfo (double sampleRate, int blockSize);
MsgPtr makeSetAudioLink (int slot, float mix, float gainLeft, float gainRight, bool midSide);

/** An OFFLINE message carrying only its command (OFFLINE_STOP, OFFLINE_UPLOAD_END). */
MsgPtr makeOfflineCmd (ClientAudio::msg_offline::offline_cmd_e cmd);
/** OFFLINE_UPLOAD with the capture rate truncated to whole hertz. */
MsgPtr makeOfflineUpload (double captureRate);
/** OFFLINE_PROCESS with the wanted output rate truncated to whole hertz. */
MsgPtr makeOfflineProcess (double outputRate);

MsgPtr makeOfflineAudio (int channel, const void* data, size_t numBytes);

/** Fill an AUDIO or QUEUE_SIZE envelope made before (by the builder above or by this) again,
    as the builder would have it; the payload's storage is reused where it is large enough. */
void refillAudio (ClientAudio::msg_base& envelope, int channel, const void* data, size_t numBytes);
void refillQueueSize (ClientAudio::msg_base& envelope, const std::vector<double>& fillMs);

/** Envelopes of one type that one thread builds again and again (the stream tick's), kept for
    reuse once every other holder, the Sender's queue above all, has let go of them: a warm
    tick then allocates no envelope. At most `capacity` are kept; past that, take() hands out
    new ones that are not kept. [one thread] */
class EnvelopePool
{
public:
    EnvelopePool (MsgType type, size_t capacity);

    /** An envelope of the pool's type that no one else holds, or a new one. Its payload is
        whatever it last carried: refill it before use. */
    MsgPtr take();

private:
    const MsgType type;
    std::vector<MsgPtr> kept;
    size_t capacity;
};
MsgPtr makeMidiCmd (int equipId, const void* data, size_t numBytes);

/** A sample rate in whole hertz as the offline commands carry it: truncated towards zero;
    NaN, negative and out-of-range rates give 0. */
int rateToWire (double rate) noexcept;
} // namespace Messages
