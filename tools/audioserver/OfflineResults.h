#pragma once

#include "JsonLine.h"
#include "UnitProcessing.h"
#include "ClientAudioMsgs.h"

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace audioserver
{
/** The processing half of offline processing for one client. On command 4 the held upload runs
    through the transform the live echo applies (the same units in rack order, when processing is
    on); output channel o takes upload channel min(o, n - 1); the capture rate is converted to the
    asked output rate (zita-resampler). Each output channel is encoded as 24-bit mono FLAC frames
    (the short last frame included) and sent as OFFLINE_AUDIO, channels interleaved frame by frame,
    then command 5. What is sent is written as result-CLIENT-N.wav beside the uploads. Sending runs
    on a thread of its own, as fast as the client takes it or at real time, and stops on command 0,
    a new 4 or the connection's end. Faults on request bend the sending (see Fault).
    Owned by its ClientConnection; start() and stop() from its reader thread. */
class OfflineResults
{
public:
    enum class Fault
    {
        none,
        neverEnd,       // no 5 after the audio
        earlyEnd,       // 5 after half the frames; the rest never comes
        audioAfterEnd,  // ten more frames per channel after the 5
        badChannel,     // frames on channels -1 and n among the audio
        corruptFrame,   // one frame of channel 0, half-way, replaced by random bytes
        unequalLengths, // the last channel is a tenth shorter
        runaway,        // channel 0 goes on and on after the audio, without 5
        drop,           // the connection is closed half-way
        unknownCommand  // an OFFLINE with command 9 ahead of the audio
    };
    static Fault parseFault (const std::string& text); // throws std::invalid_argument
    static const char* nameOf (Fault fault);

    struct Job
    {
        int resultNumber = 0;
        std::vector<std::vector<float>> upload; // one vector per upload channel
        int captureRate = 48000;
        int outputRate = 48000;
        int numOutputs = 2;
        std::vector<std::vector<UnitProcessing>> units; // per output, in rack order
        bool processing = false;
        bool realTime = false;
        Fault fault = Fault::none;
    };

    /** How the sending reaches the client. */
    struct Link
    {
        std::function<void (const ClientAudio::msg_base&)> send; // queued in order
        std::function<size_t()> waiting;                         // what the outbox still holds
        std::function<void()> close;                             // drops the connection
        std::function<void (JsonLine&)> record;
    };

    OfflineResults (int clientNumber, std::string wavFolder, Link link);
    ~OfflineResults();

    /** Stops a running job and starts this one. */
    void start (Job job);
    /** Stops sending; returns once the thread has ended. */
    void stop();

    /** The output channels for a job, processed and converted (what is then encoded). */
    static std::vector<std::vector<float>> render (const Job& job);

private:
    void run (Job job);

    const int client;
    const std::string folder;
    Link link;
    std::atomic<bool> stopping { false };
    std::thread thread;
};
} // namespace audioserver
