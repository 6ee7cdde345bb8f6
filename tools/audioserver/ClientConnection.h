#pragma once

#include "CodecSettings.h"
#include "EchoPath.h"
#include "FaultSpec.h"
#include "FrameSocket.h"
#include "Outbox.h"
#include "OfflineResults.h"
#include "OfflineUploads.h"
#include "JsonLine.h"
#include "ClientAudioMsgs.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace audioserver
{
class Fixture;
class RackRegistry;
class RecordLog;
class ServerBehaviour;

/** One client of the stand-in server: a reader thread that parses each frame, records it and
    answers it (CONN_REQ, PING_REQ, SET_CODEC, AUDIO echo with its meters and queue reports,
    MODIFY_QUEUE_SIZE, CONFIGURE tracking), a status thread that sends STATUS_RSP periodically
    and on change, and an Outbox whose thread writes everything in order. Faults given at the
    start, by trigger or by the control channel, are carried out in line with the answers.
    Owned by the Server from accept until it has ended and been reaped; stop() joins the threads. */
class ClientConnection
{
public:
    ClientConnection (int clientNumber, int fd, ServerBehaviour& behaviour, const Fixture& fixture, RecordLog& record,
                      RackRegistry& racks);
    ~ClientConnection();

    // [network] accept thread
    void start();
    void stop();
    bool hasEnded() const { return ended.load(); }

    // [any]
    /** A fault without trigger is carried out at once; one with a trigger waits for it. */
    void addFault (const FaultSpec& fault);

    /** A STATUS_RSP now (once the session is granted). */
    void requestStatus();
    void setCredits (double credits);
    /** The server sets the rack itself: a CONFIGURE goes to the client and the rack follows it. */
    void setRackFromServer (const std::vector<std::pair<int, int>>& rows);
    void sendIndicator (int equipId, int index, double value, const std::string& display);
    /** One slot meter (AUDIO_LINK_IND), clip flags from the levels, outside the echo's own. */
    void sendSlotMeter (int slot, float left, float right);
    /** A QUEUE_SIZE with the underflow flag and the last known queue fills. */
    void reportUnderflow();

private:
    // [network] reader thread
    void readLoop();
    void handle (const std::string& payload);
    void handleConnReq (const ClientAudio::msg_conn_req& request, JsonLine& line);
    void handlePing (JsonLine& line);
    void handleSetCodec (const ClientAudio::msg_set_codec& codec, JsonLine& line);
    void handleAudio (const ClientAudio::msg_audio& audio, JsonLine& line);
    void handleConfigure (const ClientAudio::msg_configure& configure, JsonLine& line);
    void handleModifyQueue (const ClientAudio::msg_modify_queue_size& modify, JsonLine& line);
    void sendLateCodecAnswer (JsonLine& line);
    void runTriggeredFaults (int type);
    void applyRackToEcho (const std::vector<std::pair<int, int>>& rows);
    /** The units each output passes, in rack order, as the echo applies them. */
    std::vector<std::vector<UnitProcessing>> rackUnitsPerOutput() const;
    void startOfflineResult (const ClientAudio::msg_offline& offline, JsonLine& line);
    void queueMeters (JsonLine& line);
    void queueQueueReport (bool force);

    // [network] status thread
    void statusLoop();

    // [any]
    void send (const ClientAudio::msg_base& message, int delayMs = 0);
    void sendDescribed (const ClientAudio::msg_base& message, JsonLine details, bool recordIt = true);
    void sendOfflineResult (const ClientAudio::msg_base& message);
    void perform (FaultSpec::Kind kind);
    void recordEvent (const char* event, const std::string& detail);
    void sendStatus();
    void noteRack (const std::vector<std::pair<int, int>>& rows);

    const int number;
    ServerBehaviour& behaviour;
    const Fixture& fixture;
    RecordLog& record;
    RackRegistry& racks;
    FrameSocket socket;
    Outbox outbox;

    std::atomic<bool> stopping { false };
    std::atomic<bool> haltReading { false };
    std::atomic<bool> ended { false };
    std::atomic<bool> dropReported { false };
    std::atomic<bool> codecAnswerLate { false };   // audio-before-codec
    std::atomic<int64_t> floodUntilMs { 0 };       // flood: the echo goes out twice until then
    static constexpr int64_t floodMs = 3000;
    static int64_t nowMs()
    {
        return std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now().time_since_epoch()).count();
    }

    std::mutex faultLock;
    std::vector<FaultSpec> waitingFaults;

    // The session's state that the status thread and the control channel share; under stateLock.
    std::mutex stateLock;
    std::condition_variable statusWake;
    bool granted = false;
    bool statusWanted = false;
    bool statusStopping = false;
    std::set<int> rackIds;
    double credits = 0.0;
    std::chrono::steady_clock::time_point lastCharge = std::chrono::steady_clock::now(); // set again at the grant
    std::optional<std::vector<std::pair<int, int>>> pendingRack;   // set by the server, for the echo
    std::vector<double> lastQueueMs;
    const int64_t epochMs;

    // Reader thread only.
    struct Reply
    {
        ClientAudio::msg_base message;
        int delayMs;
        bool quiet = false;                  // not written to the record file (meters)
        std::optional<JsonLine> details;     // recorded with the out line
    };
    bool grantPending = false;
    std::vector<std::pair<int, int>> rackRows;
    std::optional<std::chrono::steady_clock::time_point> lastQueueReport; // none yet: the first goes at once
    std::vector<Reply> replies;
    std::map<int, int> receivedCounts;
    int numInputs = 2, numOutputs = 2;
    EchoPath echo;
    std::vector<EchoPath::Packet> echoed;
    // The echo held between AUDIO_RESET and AUDIO_START (--hold-until-start), or between
    // AUDIO_STOP and AUDIO_RESUME (--hold-while-stopped).
    bool holdingEcho = false;
    std::optional<Reply> lateCodecAnswer; // audio-before-codec: the answer waiting for AUDIO_START
    CodecSettings lastCodec;             // as the latest SET_CODEC asked
    std::vector<Reply> heldEcho;
    OfflineUploads offlineUploads;
    OfflineResults offlineResults;       // its thread sends processed results
    int offlineResultCount = 0;
    int offlineAudioCount = 0;
    int pingIndex = 0;
    uint64_t pingGeneration = 0;

    std::thread reader;
    std::thread statusThread;
};
} // namespace audioserver
