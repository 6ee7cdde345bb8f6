#pragma once

#include "FlacPacketDecoder.h"
#include "JsonLine.h"
#include "ClientAudioMsgs.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace audioserver
{
/** Writes a plain 24-bit PCM WAV file (samples rounded half away from zero and clipped);
    channels shorter than the longest are padded with silence. False when it cannot be written. */
bool writeWav24 (const std::string& path, int rate, const std::vector<std::vector<float>>& channels);

/** The upload half of offline processing for one client. Command 1 starts an upload (fresh FLAC
    packet decoders, the rate from its field 2, as many channels as the highest channel seen + 1);
    OFFLINE_AUDIO that arrives ahead of its 1 (the 1 is queued, the audio written at once) is kept
    for it, while the tail of an upload abandoned by command 0 is dropped until that upload's 2.
    Command 2 ends the upload: it is written as a 24-bit WAV file into the folder given (if any)
    and answered with command 3 after the set delay, or never. Every command is recorded with the
    time since the connection began and the frames decoded per channel.
    Owned by its ClientConnection; used by its reader thread only. */
class OfflineUploads
{
public:
    OfflineUploads (int clientNumber, std::string wavFolder);

    // [network] reader thread
    /** Records the command; returns true when a command 3 is to answer it. */
    bool command (const ClientAudio::msg_offline& offline, int64_t msSinceStart, JsonLine& line);
    void audio (const ClientAudio::msg_offline_audio& audio, JsonLine& line);

    /** The last finished upload, kept for processing until a 0 or a new 1: its samples per
        channel and its rate; false when none is held. */
    bool getHeld (std::vector<std::vector<float>>& samples, int& rate) const;

private:
    struct Upload
    {
        int number = 0;
        int rate = 0;                 // 0 until its command 1
        std::vector<std::unique_ptr<FlacPacketDecoder>> decoders;
        std::vector<std::vector<float>> samples;
    };

    Upload& begin();
    void finish (Upload& upload, JsonLine& line);
    static std::vector<int> frames (const Upload& upload);

    const int client;
    const std::string folder;
    int uploads = 0;
    std::optional<Upload> current;
    std::optional<Upload> held;   // finished, kept for processing
    bool dropTail = false;        // after a 0 that abandoned an upload, until its 2 or the next 1
};
} // namespace audioserver
