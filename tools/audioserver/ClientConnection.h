#pragma once

#include "CodecSettings.h"
#include "EchoPath.h"
#include "FaultSpec.h"
#include "FrameSocket.h"
#include "Outbox.h"
#include "ClientAudioMsgs.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace audioserver
{
class Fixture;
class JsonLine;
class RecordLog;
class ServerBehaviour;

/** One client of the stand-in server: a reader thread that parses each frame, records it and
    answers it (CONN_REQ, PING_REQ, SET_CODEC, AUDIO echo), and an Outbox whose thread writes the
    answers in order. Faults given at the start, by trigger or by the control channel, are carried
    out in line with the answers.
    Owned by the Server from accept until it has ended and been reaped; stop() joins both threads. */
class ClientConnection
{
public:
    ClientConnection (int clientNumber, int fd, ServerBehaviour& behaviour, const Fixture& fixture, RecordLog& record);
    ~ClientConnection();

    // [network] accept thread
    void start();
    void stop();
    bool hasEnded() const { return ended.load(); }

    // [any]
    /** A fault without trigger is carried out at once; one with a trigger waits for it. */
    void addFault (const FaultSpec& fault);

private:
    // [network] reader thread
    void readLoop();
    void handle (const std::string& payload);
    void handleConnReq (const ClientAudio::msg_conn_req& request, JsonLine& line);
    void handlePing (JsonLine& line);
    void handleSetCodec (const ClientAudio::msg_set_codec& codec, JsonLine& line);
    void handleAudio (const ClientAudio::msg_audio& audio, JsonLine& line);
    void handleConfigure (const ClientAudio::msg_configure& configure, JsonLine& line);
    void runTriggeredFaults (int type);

    // [any]
    void send (const ClientAudio::msg_base& message, int delayMs = 0);
    void perform (FaultSpec::Kind kind);
    void recordEvent (const char* event, const std::string& detail);

    const int number;
    ServerBehaviour& behaviour;
    const Fixture& fixture;
    RecordLog& record;
    FrameSocket socket;
    Outbox outbox;

    std::atomic<bool> stopping { false };
    std::atomic<bool> haltReading { false };
    std::atomic<bool> ended { false };
    std::atomic<bool> dropReported { false };

    std::mutex faultLock;
    std::vector<FaultSpec> waitingFaults;

    // Reader thread only.
    struct Reply
    {
        ClientAudio::msg_base message;
        int delayMs;
    };
    std::vector<Reply> replies;
    std::map<int, int> receivedCounts;
    int numInputs = 2, numOutputs = 2;
    EchoPath echo;
    std::vector<EchoPath::Packet> echoed;
    int pingIndex = 0;
    uint64_t pingGeneration = 0;

    std::thread reader;
};
} // namespace audioserver
