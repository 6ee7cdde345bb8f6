/*
 * Serves one client of a test audio server: it reads framed protobuf messages, answers as the
 * configured behaviour says, echoes audio and plays faults. The reader thread passes each frame to
 * handle(), which parses it, fills one record line, gathers answers in replies, sends them once
 * the line is written, and then runs the faults that are due. Outgoing frames go through the
 * outbox, which also takes their delays. The status thread gets the grant, credits and rack under
 * stateLock. start() opens the outbox before the threads, and stop() joins both threads before
 * closing it.
 */
#include "ClientConnection.h"

#include "FaultFrames.h"
#include "Fixture.h"
#include "JsonLine.h"
#include "MessageNames.h"
#include "RackRegistry.h"
#include "RecordLog.h"
#include "ReverbBlockCheck.h"
#include "ServerBehaviour.h"
#include "ServerMessages.h"

#include <chrono>

namespace audioserver
{
namespace
{
using Msg = ClientAudio::msg_base;

// Larger payloads are recorded without their hex dump, which takes two characters a byte: 4096
// bytes already make 8192 characters.
constexpr size_t maxHexBytes = 4096;

// Fixed at the first call, which the first connection makes in its constructor, so the times of
// all connections count from the same moment. Initialising a local static is thread-safe.
int64_t serverEpochMs()
{
    static const int64_t epoch = std::chrono::duration_cast<std::chrono::milliseconds> (
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count();
    return epoch;
}

// There is no default case, so a compiler can warn when a result is added without a name. The "?"
// covers a value outside the enum.
const char* readResultName (FrameSocket::ReadResult r)
{
    switch (r)
    {
        case FrameSocket::ReadResult::frame: return "frame";
        case FrameSocket::ReadResult::closed: return "closed";
        case FrameSocket::ReadResult::cutShort: return "cut-short";
        case FrameSocket::ReadResult::badHeader: return "bad-header";
        case FrameSocket::ReadResult::tooLong: return "too-long";
        case FrameSocket::ReadResult::stopped: return "stopped";
    }
    return "?";
}

// Builds an array of pairs: rows (3, 4) and (5, 6) give [[3,4],[5,6]], and no rows give []. The
// comma is written before every pair but the first.
std::string rowsJson (const google::protobuf::RepeatedPtrField<ClientAudio::row>& rows)
{
    std::string json = "[";
    for (int i = 0; i < rows.size(); ++i)
        json += (i ? ",[" : "[") + std::to_string (rows[i].left_id()) + "," + std::to_string (rows[i].right_id()) + "]";
    return json + "]";
}
} // namespace

// The result sender works through callbacks that capture this connection: one sends, one tells how
// much the outbox still holds, one closes and one records. It therefore has to be stopped before
// the connection's members go, which stop() does.
ClientConnection::ClientConnection (int clientNumber, int fd, ServerBehaviour& b, const Fixture& f, RecordLog& r,
                                    RackRegistry& rr)
    : number (clientNumber), behaviour (b), fixture (f), record (r), racks (rr), socket (fd), outbox (socket),
      epochMs (serverEpochMs()), offlineUploads (clientNumber, b.offlineDir),
      offlineResults (clientNumber, b.offlineDir,
                      { [this] (const Msg& m) { sendOfflineResult (m); }, [this] { return outbox.waiting(); },
                        [this] { perform (FaultSpec::Kind::close); },
                        [this] (JsonLine& l) { record.write (number, l); } })
{
}

// The threads use the members, and destroying a std::thread that is still joinable ends the
// process, so both are joined here at the latest.
ClientConnection::~ClientConnection()
{
    stop();
}

// The outbox comes first because a fault without a trigger is performed inside addFault() and may
// push a frame. The faults are in place before the reader starts, so that one waiting for the very
// first message cannot miss it.
void ClientConnection::start()
{
    recordEvent ("CONNECTED", {});
    outbox.start ([this] { recordEvent ("WRITE_FAILED", {}); });
    for (const auto& fault : behaviour.getConnectionFaults())
        addFault (fault);
    reader = std::thread ([this] { readLoop(); });
    statusThread = std::thread ([this] { statusLoop(); });
}

// Must not be called from the reader or the status thread, as it joins both.
void ClientConnection::stop()
{
    // Set before haltReading: a reader that came out of readFrame with stopping still false would
    // take this for the stopReading fault and record READING_STOPPED.
    stopping = true;
    haltReading = true;
    // Wakes a reader that is blocked on the socket; without it the join could wait for as long as
    // the client stays silent.
    socket.shutdown();
    if (reader.joinable())
        reader.join();
    {
        // Changing the flag under the lock keeps the status thread from missing the wake between
        // testing the flag and going to sleep.
        std::lock_guard<std::mutex> guard (stateLock);
        statusStopping = true;
    }
    statusWake.notify_all();
    if (statusThread.joinable())
        statusThread.join();
    // The result sender pushes into the outbox, so it ends before the outbox does.
    offlineResults.stop();
    racks.remove (number);
    outbox.stop();
}

// A negative trigger type means at once, on the caller's thread. Other faults wait for
// runTriggeredFaults(), which compares counts for equality: a fault for the third ping that is
// added after that ping has been counted does not fire.
void ClientConnection::addFault (const FaultSpec& fault)
{
    if (fault.triggerType < 0)
    {
        perform (fault.kind);
        return;
    }
    std::lock_guard<std::mutex> guard (faultLock);
    waitingFaults.push_back (fault);
}

void ClientConnection::recordEvent (const char* event, const std::string& detail)
{
    JsonLine line;
    line.add ("dir", "event").add ("type", event);
    if (! detail.empty())
        line.add ("detail", detail);
    record.write (number, line);
}

void ClientConnection::send (const Msg& message, int delayMs)
{
    std::string payload;
    message.SerializeToString (&payload);

    // Audio packets get no line of their own; the line of the incoming audio message gives the
    // number echoed.
    if (message.msg_type() != Msg::AUDIO)
    {
        JsonLine line;
        line.add ("dir", "out").add ("type", MessageNames::nameOf (message.msg_type())).add ("len", (int) payload.size());
        if (delayMs > 0)
            line.add ("delay_ms", delayMs);
        record.write (number, line);
    }
    // The flag is exchanged just when the outbox is full, thanks to the order of the two tests.
    // The first overflow sets it and later ones find it set, so a connection reports dropped
    // output once, whichever send method met it.
    if (outbox.push (FrameSocket::makeFrame (payload), delayMs) == Outbox::Pushed::full && ! dropReported.exchange (true))
        recordEvent ("OUTPUT_DROPPED", "the client is not taking what is sent");
}

void ClientConnection::sendOfflineResult (const Msg& message)
{
    // The audio of a result is not recorded message by message (OFFLINE_RESULT events sum it up).
    if (message.msg_type() != Msg::OFFLINE_AUDIO)
        return send (message);
    if (outbox.push (FrameSocket::makeFrame (message.SerializeAsString())) == Outbox::Pushed::full
        && ! dropReported.exchange (true))
        recordEvent ("OUTPUT_DROPPED", "the client is not taking what is sent");
}

// Sends without a delay and puts the details under "fields" of the recorded line. With recordIt
// false the frame goes out and no line is written, which handle() uses for quiet replies.
void ClientConnection::sendDescribed (const Msg& message, JsonLine details, bool recordIt)
{
    std::string payload;
    message.SerializeToString (&payload);
    if (recordIt)
    {
        JsonLine line;
        line.add ("dir", "out").add ("type", MessageNames::nameOf (message.msg_type())).add ("len", (int) payload.size());
        const auto extra = details.str();
        // An object without fields is the two characters {}, and is left out.
        if (extra.size() > 2)
            line.addRaw ("fields", extra);
        record.write (number, line);
    }
    if (outbox.push (FrameSocket::makeFrame (payload)) == Outbox::Pushed::full && ! dropReported.exchange (true))
        recordEvent ("OUTPUT_DROPPED", "the client is not taking what is sent");
}

// Runs on the reader thread for triggered faults and on the caller's thread for immediate ones.
// Most kinds push bytes into the outbox; others just set a flag that the reading side looks at
// later.
void ClientConnection::perform (FaultSpec::Kind kind)
{
    recordEvent ("FAULT", FaultSpec::nameOf (kind));

    // A frame whose payload is a real message, for the faults that cut or corrupt one.
    Msg error;
    error.set_msg_type (Msg::ERROR_MESSAGE);
    error.mutable_error_msg()->set_error_message ("stand-in fault: the rest of this frame never comes");
    const auto frame = FrameSocket::makeFrame (error.SerializeAsString());

    switch (kind)
    {
        case FaultSpec::Kind::silent:
            // An empty push carries no bytes, just the order for what the outbox does next. The
            // close fault below works the same way.
            outbox.push ({}, 0, Outbox::Then::hold);
            break;
        case FaultSpec::Kind::stopReading:
            haltReading = true;
            break;
        case FaultSpec::Kind::closeMidFrame:
            // The header is 8 bytes and announces the full length, but just half the payload
            // follows. With a payload of 60 bytes the client gets 8 + 30 = 38 of 68 bytes before
            // the close.
            outbox.push (frame.substr (0, 8 + (frame.size() - 8) / 2), 0, Outbox::Then::close);
            break;
        case FaultSpec::Kind::badMagic:
            // The length and the payload are right, so the first header field is the one thing the
            // client can object to.
            outbox.push (FrameSocket::makeHeader (0x2C9EB4F2u, (uint32_t) (frame.size() - 8)) + frame.substr (8));
            break;
        case FaultSpec::Kind::cutHeader:
            // Five of the eight header bytes, so the client cannot even learn the length.
            outbox.push (frame.substr (0, 5), 0, Outbox::Then::close);
            break;
        case FaultSpec::Kind::close:
            outbox.push ({}, 0, Outbox::Then::close);
            break;
        case FaultSpec::Kind::audioBeforeCodec:
            // Nothing is sent here: the next handleSetCodec() keeps its answer back, and
            // AUDIO_START releases it behind a tone.
            codecAnswerLate = true;
            break;
        case FaultSpec::Kind::flood:
            // Until this time handleAudio() returns each echoed packet twice.
            floodUntilMs = nowMs() + floodMs;
            break;
        case FaultSpec::Kind::oversizedFlac:
        case FaultSpec::Kind::corruptOpus:
        case FaultSpec::Kind::beyondStream:
            // Building the frames depends on the codec the client last asked for and can throw. On
            // the reader thread an exception that got out would end the whole process, so it is
            // recorded instead.
            try
            {
                for (auto& bytes : FaultFrames::badAudio (kind, lastCodec))
                    outbox.push (std::move (bytes));
            }
            catch (const std::exception& e)
            {
                recordEvent ("FAULT_FAILED", e.what());
            }
            break;
        default:
            for (auto& bytes : FaultFrames::build (kind, fixture))
                outbox.push (std::move (bytes));
            break;
    }
}

// Counts the message just handled, so a trigger count of 1 means the first of its type. Empty and
// unparsable payloads return from handle() earlier and are not counted.
void ClientConnection::runTriggeredFaults (int type)
{
    const int count = ++receivedCounts[type];
    // Due faults are taken out under the lock and performed after it is released, so that
    // addFault() on another thread does not wait for their sending and recording.
    std::vector<FaultSpec> due;
    {
        std::lock_guard<std::mutex> guard (faultLock);
        for (auto it = waitingFaults.begin(); it != waitingFaults.end();)
        {
            if (it->triggerType == type && it->triggerCount == count)
            {
                due.push_back (*it);
                it = waitingFaults.erase (it);
            }
            else
            {
                ++it;
            }
        }
    }
    for (const auto& fault : due)
        perform (fault.kind);
}

// Reads until the connection ends for whatever reason, then takes the client's rack out of the
// registry and shuts the socket down. The ended flag is set last, when both are done.
void ClientConnection::readLoop()
{
    std::string payload;
    for (;;)
    {
        const auto result = socket.readFrame (payload, haltReading);
        if (result == FrameSocket::ReadResult::frame)
        {
            handle (payload);
            continue;
        }

        if (result == FrameSocket::ReadResult::stopped && ! stopping.load())
        {
            // Asked to stop reading: the socket stays open and unread until the end.
            recordEvent ("READING_STOPPED", {});
            // Staying in this loop keeps the thread from reaching the shutdown below, which would
            // show the client a closed connection instead of a server that has stopped reading.
            while (! stopping.load())
                std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }

        // For these two results the payload holds what was read of the rejected frame, and it is
        // kept as hex for the record.
        if (result == FrameSocket::ReadResult::badHeader || result == FrameSocket::ReadResult::tooLong)
        {
            JsonLine line;
            line.add ("dir", "in").add ("type", "BAD_FRAME").add ("reason", readResultName (result)).addHex ("hex", payload);
            record.write (number, line);
        }
        recordEvent ("DISCONNECTED", readResultName (result));
        break;
    }
    racks.remove (number);
    socket.shutdown();
    ended = true;
}

void ClientConnection::handle (const std::string& payload)
{
    // A rack the server set from the control channel reaches the echo here, on this thread.
    std::optional<std::vector<std::pair<int, int>>> rackFromServer;
    {
        std::lock_guard<std::mutex> guard (stateLock);
        // The swap leaves the pending rack empty, so it is applied once, and the echo is changed
        // below without holding stateLock.
        rackFromServer.swap (pendingRack);
    }
    if (rackFromServer)
        applyRackToEcho (*rackFromServer);

    JsonLine line;
    line.add ("dir", "in");

    Msg msg;
    if (payload.empty())
    {
        // An envelope with nothing set serialises to nothing; it carries no message.
        line.add ("type", "EMPTY").add ("len", 0);
        record.write (number, line);
        return;
    }
    if (! msg.ParseFromString (payload))
    {
        line.add ("type", "UNPARSABLE").add ("len", (int) payload.size());
        record.write (number, line);
        return;
    }

    const int type = (int) msg.msg_type();
    const int member = (int) msg.sub_msg_case();
    line.add ("type", MessageNames::nameOf (type)).add ("len", (int) payload.size());
    // The number of the member set in the envelope is expected to be the type plus 2: type 3 goes
    // with member 5. Another member is noted in the line, while 0 means that none is set.
    if (member != 0 && member != type + 2)
        line.add ("member", member);

    // Each accessor gives the default instance when another member is set, as the client reads it.
    switch (type)
    {
        case Msg::CONN_REQ: handleConnReq (msg.conn_req(), line); break;
        case Msg::PING_REQ: handlePing (line); break;
        case Msg::SET_CODEC: handleSetCodec (msg.set_codec(), line); break;
        case Msg::AUDIO: handleAudio (msg.audio(), line); break;
        case Msg::CONFIGURE: handleConfigure (msg.configure(), line); break;
        case Msg::CLIENT_INFO:
            line.add ("sample_rate", msg.client_info().sample_rate()).add ("block_size", msg.client_info().block_size());
            break;
        case Msg::AUDIO_CMD:
            line.add ("cmd", (int) msg.audio_cmd().cmd()).add ("delay_ms", msg.audio_cmd().delay_ms());
            // From the reset on, echoed packets collect in heldEcho until AUDIO_START. Clearing it
            // drops what an earlier hold left behind.
            if (behaviour.holdUntilStart && msg.audio_cmd().cmd() == ClientAudio::msg_audio_cmd::AUDIO_RESET)
            {
                holdingEcho = true;
                heldEcho.clear();
            }
            else if (behaviour.holdWhileStopped && ! holdingEcho && msg.audio_cmd().cmd() == ClientAudio::msg_audio_cmd::AUDIO_STOP)
            {
                holdingEcho = true; // what is held goes back whole at the resume, nothing dropped
            }
            else if (holdingEcho
                     && (msg.audio_cmd().cmd() == ClientAudio::msg_audio_cmd::AUDIO_START
                         || (behaviour.holdWhileStopped && msg.audio_cmd().cmd() == ClientAudio::msg_audio_cmd::AUDIO_RESUME)))
            {
                // A start ends either kind of hold, a resume just the one begun by a stop. The
                // packets join replies in their old order and so go out after this line is
                // recorded.
                holdingEcho = false;
                line.add ("released", (int) heldEcho.size());
                for (auto& r : heldEcho)
                    replies.push_back (std::move (r));
                heldEcho.clear();
            }
            // Comes after the release above, so the held echo stands ahead of the codec answer in
            // replies.
            if (lateCodecAnswer && msg.audio_cmd().cmd() == ClientAudio::msg_audio_cmd::AUDIO_START)
                sendLateCodecAnswer (line);
            break;
        case Msg::SET_CONTROL:
        {
            const auto& c = msg.set_control();
            line.add ("equip_id", c.equip_id()).add ("ctrl_id", c.ctrl_id()).add ("value", (double) c.value());
            break;
        }
        case Msg::SET_AUDIO_LINK:
        {
            const auto& l = msg.set_audio_link();
            line.add ("slot", l.slot()).add ("mix", (double) l.mix()).add ("gain_left", (double) l.gain_left());
            line.add ("gain_right", (double) l.gain_right()).add ("mid_side", l.mid_side());
            break;
        }
        case Msg::MODIFY_QUEUE_SIZE: handleModifyQueue (msg.modify_queue_size(), line); break;
        case Msg::QUEUE_SIZE:
        {
            const auto& q = msg.queue_size();
            line.addDoubles ("fill_ms", std::vector<double> (q.fill_ms().begin(), q.fill_ms().end()));
            line.add ("underflow", q.underflow());
            break;
        }
        case Msg::MIDI_CMD:
            line.add ("equip_id", msg.midi_cmd().equip_id()).add ("data_len", (int) msg.midi_cmd().data().size());
            line.addHex ("data", msg.midi_cmd().data());
            line.add ("reverb_block", classifyReverbBlock (msg.midi_cmd().data()));
            break;
        case Msg::OFFLINE:
        {
            const auto& o = msg.offline();
            line.add ("cmd", (int) o.cmd()).add ("capture_rate", o.capture_rate()).add ("output_rate", o.output_rate());
            const auto sinceStart = std::chrono::duration_cast<std::chrono::milliseconds> (
                                        std::chrono::system_clock::now().time_since_epoch())
                                        .count()
                                    - epochMs;
            // Stop and process act on the result going back to the client; the upload side then
            // sees the command too and decides whether a capture-done answer is due.
            if (o.cmd() == ClientAudio::msg_offline::OFFLINE_STOP)
                offlineResults.stop();
            else if (o.cmd() == ClientAudio::msg_offline::OFFLINE_PROCESS)
                startOfflineResult (o, line);
            if (offlineUploads.command (o, sinceStart, line))
            {
                const int answerMs = behaviour.getOfflineAnswerMs();
                // Zero or more is the delay of the answer in milliseconds; a negative value leaves
                // the client without one.
                if (answerMs >= 0)
                {
                    Msg reply;
                    reply.set_msg_type (Msg::OFFLINE);
                    reply.mutable_offline()->set_cmd (ClientAudio::msg_offline::OFFLINE_CAPTURE_DONE);
                    replies.push_back ({ std::move (reply), answerMs, false, std::nullopt });
                }
                else
                {
                    line.add ("answer", "never");
                }
            }
            break;
        }
        case Msg::OFFLINE_AUDIO:
        {
            line.add ("channel", msg.offline_audio().channel()).add ("bytes", (int) msg.offline_audio().data().size());
            // Sleeps on the reader thread on purpose: nothing more is read from this client
            // meanwhile, so its upload backs up as it would with a slow server.
            if (const int delayMs = behaviour.getOfflineReadDelayMs(); delayMs > 0)
                std::this_thread::sleep_for (std::chrono::milliseconds (delayMs));
            offlineUploads.audio (msg.offline_audio(), line);
            const int dropAfter = behaviour.getOfflineDropAfter();
            // A negative limit turns this off, and messages are then not counted either. With a
            // limit of 3 the third message closes the connection; with 0 the first does, since 1
            // >= 0.
            if (dropAfter >= 0 && ++offlineAudioCount >= dropAfter)
            {
                line.add ("dropping", true);
                perform (FaultSpec::Kind::close);
            }
            break;
        }
        default: break;
    }

    if (type != Msg::AUDIO && type != Msg::OFFLINE_AUDIO && payload.size() <= maxHexBytes)
        line.addHex ("hex", payload);
    record.write (number, line);

    // Answers go out after the line that records what they answer.
    for (const auto& reply : replies)
    {
        if (reply.quiet)
            sendDescribed (reply.message, {}, false);
        else if (reply.details)
            sendDescribed (reply.message, *reply.details);
        else
            send (reply.message, reply.delayMs);
    }
    replies.clear();

    // The status thread starts only once the grant is on its way, so that nothing overtakes it.
    if (grantPending)
    {
        // Cleared here so that later messages do not reset the credits. The credits and the time
        // of the last charge are set together under the lock, so charging counts from the grant
        // and not from the connection.
        grantPending = false;
        {
            std::lock_guard<std::mutex> guard (stateLock);
            granted = true;
            statusWanted = true;
            credits = behaviour.getCredits();
            lastCharge = std::chrono::steady_clock::now();
        }
        statusWake.notify_all();
    }

    // Comes last, so that a fault tied to a message follows the answers to it into the outbox.
    runTriggeredFaults (type);
}

// The first reason found wins: a refusal set in the behaviour, then the version, then the channel
// counts. Both outcomes are answered, and a refused client is not disconnected here.
void ClientConnection::handleConnReq (const ClientAudio::msg_conn_req& request, JsonLine& line)
{
    line.add ("email", request.email()).add ("password", request.password());
    line.add ("num_inputs", request.num_inputs()).add ("num_outputs", request.num_outputs());
    line.add ("api", request.api()).add ("host", request.host()).add ("host_version", request.host_version());
    line.add ("version", request.version()).add ("plugin_name", request.plugin_name());

    Msg reply;
    reply.set_msg_type (Msg::CONN_RSP);
    auto& rsp = *reply.mutable_conn_rsp();

    auto refusal = behaviour.getRefusal();
    const int minVersion = behaviour.getMinVersion();
    // A minimum of 0 or less switches the check off. With a minimum of 5, version 4 is refused and
    // version 5 passes.
    if (! refusal && minVersion > 0 && request.version() < minVersion)
        refusal = "invalid plugin version";
    const bool channelsOk = request.num_inputs() >= 1 && request.num_inputs() <= 2 && request.num_outputs() >= 1
                            && request.num_outputs() <= 2;
    if (! refusal && ! channelsOk)
        refusal = "invalid channel count";

    if (refusal)
    {
        rsp.set_granted (false);
        rsp.set_info (*refusal);
        line.add ("answer", "refused: " + *refusal);
    }
    else
    {
        // Kept for handleSetCodec(), which sets up the echo with these channel counts. A refused
        // request leaves the former values alone.
        numInputs = request.num_inputs();
        numOutputs = request.num_outputs();
        rsp.set_granted (true);
        fixture.fill (rsp);
        rsp.set_server_name (behaviour.serverName);
        rsp.set_news (behaviour.news);
        line.add ("answer", "granted");
        grantPending = true;
    }
    replies.push_back ({ std::move (reply), 0, false, std::nullopt });
}

void ClientConnection::handlePing (JsonLine& line)
{
    uint64_t generation = 0;
    // This call is made for the generation alone, and its delay is ignored. When the generation
    // has changed, the index starts again: after three pings under the old delays, the next one
    // takes index 0 and is recorded as ping 1.
    behaviour.getPingDelay (0, generation);
    if (generation != pingGeneration)
    {
        pingGeneration = generation;
        pingIndex = 0;
    }
    const int index = pingIndex++;
    const int delayMs = behaviour.getPingDelay (index, generation);
    line.add ("ping", index + 1).add ("delay_ms", delayMs);

    Msg reply;
    reply.set_msg_type (Msg::PING_RSP);
    reply.mutable_ping_rsp();
    replies.push_back ({ std::move (reply), delayMs, false, std::nullopt });
}

// The settings are remembered before the echo tries them, so the faults that build audio use what
// the client asked for even if the echo rejects it.
void ClientConnection::handleSetCodec (const ClientAudio::msg_set_codec& codec, JsonLine& line)
{
    line.add ("codec_type", codec.codec_type()).add ("bit_depth", codec.bit_depth());
    line.add ("bit_rate", codec.bit_rate()).add ("sample_rate", codec.sample_rate());

    CodecSettings settings;
    settings.codecType = codec.codec_type();
    settings.bitDepth = codec.bit_depth();
    settings.bitRate = codec.bit_rate();
    settings.sampleRate = codec.sample_rate();
    lastCodec = settings;
    try
    {
        echo.configure (settings, numInputs, numOutputs, behaviour.queueMs);
        // The echo has just been set up anew, so the current rack is given to it again.
        applyRackToEcho (rackRows);
    }
    catch (const std::exception& e)
    {
        line.add ("error", e.what());
    }

    Msg reply;
    // The answer repeats the client's own settings, also when configuring failed; the failure
    // shows just in the recorded line.
    reply.set_msg_type (Msg::SET_CODEC);
    *reply.mutable_set_codec() = codec;
    if (codecAnswerLate)
    {
        line.add ("answer", "held until AUDIO_START");
        // There is room for one held answer: a second SET_CODEC before AUDIO_START replaces the
        // first.
        lateCodecAnswer = Reply { std::move (reply), 0, false, std::nullopt };
        return;
    }
    replies.push_back ({ std::move (reply), 0, false, std::nullopt });
}

// The caller must have checked that lateCodecAnswer holds a reply, because it is dereferenced here
// without a test.
void ClientConnection::sendLateCodecAnswer (JsonLine& line)
{
    // The tone goes out at once, ahead of the answers (the released echo among them).
    int frames = 0;
    try
    {
        for (auto& bytes : FaultFrames::loudTone (lastCodec, numOutputs, 200))
        {
            outbox.push (std::move (bytes));
            ++frames;
        }
    }
    catch (const std::exception& e)
    {
        line.add ("error", e.what());
    }
    line.add ("unconfirmed_audio", frames);
    replies.push_back (std::move (*lateCodecAnswer));
    // Moving the reply out leaves the optional engaged, so without the reset the next AUDIO_START
    // would send an emptied answer.
    lateCodecAnswer.reset();
}

// One message can yield several packets or none. If processing throws, decoded stays 0 and no
// meters follow, but packets already placed in echoed are still returned.
void ClientConnection::handleAudio (const ClientAudio::msg_audio& audio, JsonLine& line)
{
    line.add ("channel", audio.channel()).add ("bytes", (int) audio.data().size());
    if (! echo.isConfigured())
    {
        line.add ("decoded", 0).add ("dropped", "no codec");
        return;
    }

    echoed.clear();
    int decoded = 0;
    try
    {
        decoded = echo.process (audio.channel(), audio.data(), behaviour.isProcessing(), echoed);
    }
    catch (const std::exception& e)
    {
        line.add ("error", e.what());
    }
    line.add ("decoded", decoded).add ("echoed", (int) echoed.size());

    const bool flooding = nowMs() < floodUntilMs.load();
    for (auto& packet : echoed)
    {
        auto& destination = holdingEcho ? heldEcho : replies;
        // The extra packet is made first and from a copy, because the normal one below moves the
        // data out. Being quiet, it goes through sendDescribed() without a line.
        if (flooding)
            destination.push_back ({ ServerMessages::audio (packet.channel, packet.data), 0, true, std::nullopt });
        auto out = ServerMessages::audio (packet.channel, std::move (packet.data));
        // Held echo is bounded (about a minute of packets); a client that never starts loses the oldest.
        if (holdingEcho && heldEcho.size() >= 20000)
            heldEcho.erase (heldEcho.begin());
        (holdingEcho ? heldEcho : replies).push_back ({ std::move (out), 0, false, std::nullopt });
    }

    // Meters and queue fills follow the audio they describe.
    if (decoded > 0)
    {
        queueMeters (line);
        queueQueueReport (false);
    }
}

void ClientConnection::handleConfigure (const ClientAudio::msg_configure& configure, JsonLine& line)
{
    line.addRaw ("rows", rowsJson (configure.rows()));

    std::vector<std::pair<int, int>> rows;
    for (const auto& row : configure.rows())
        rows.emplace_back (row.left_id(), row.right_id());
    // The echo and the noted rack are both updated, so that what is heard and what the status
    // thread reports agree.
    applyRackToEcho (rows);
    noteRack (rows);

    std::vector<int> inRack;
    {
        // noteRack() has just run, so the ids include this change. They are copied out under the
        // lock because other threads use them, and recorded after it is released.
        std::lock_guard<std::mutex> guard (stateLock);
        inRack.assign (rackIds.begin(), rackIds.end());
    }
    line.addInts ("in_rack", inRack);
}

void ClientConnection::handleModifyQueue (const ClientAudio::msg_modify_queue_size& modify, JsonLine& line)
{
    line.add ("channel", modify.channel()).add ("delta_ms", modify.delta_ms());
    if (! echo.isConfigured())
    {
        line.add ("ignored", "no codec");
        return;
    }
    echoed.clear();
    // Stays empty both when the echo does not accept the channel or value and when it throws.
    // After an exception the line therefore carries "error" as well as "ignored", and no queue
    // report is sent.
    std::optional<long> applied;
    try
    {
        applied = echo.modifyQueue (modify.channel(), modify.delta_ms(), behaviour.queueChangesAtOnce, echoed);
    }
    catch (const std::exception& e)
    {
        line.add ("error", e.what());
    }
    if (! applied)
    {
        line.add ("ignored", "unknown channel or value");
        return;
    }
    line.add ("applied_samples", (int64_t) *applied);
    if (behaviour.queueChangesAtOnce)
        line.add ("sent_at_once", (int) echoed.size());
    // During a hold these packets line up behind the echo already held, so the audio keeps its
    // order when it is released.
    for (auto& packet : echoed)
        (holdingEcho ? heldEcho : replies).push_back ({ ServerMessages::audio (packet.channel, std::move (packet.data)), 0, false, std::nullopt });
    queueQueueReport (true);
}
} // namespace audioserver
