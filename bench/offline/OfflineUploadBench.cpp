// Measures, best in a Release build, a wave file's upload to the stand-in audio server on
// loopback: a stereo 48 kHz 24-bit file of the given length (ten minutes unless told) goes
// through Offline::loadAudio; the upload thread's CPU time (and, for scale, the whole process's
// while it runs) beside bare libFLAC encoding of the same samples at the same settings
// (mono 24-bit streams, verified, compression 5, 540-sample frames, fed in the same blocks), once
// back to back and once with the upload's pause after every block (the pause lets the encoders'
// memory go cold, which costs the upload too), and the wall time beside the floor that the pauses
// set.
//
//     OfflineUploadBench                 (ten minutes)
//     OfflineUploadBench --minutes 2

#include "codec/SampleConverters.h"
#include "offline/Offline.h"
#include "protocol/Sender.h"
#include "protocol/ServerConnection.h"

#include <FLAC/stream_encoder.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <random>
#include <set>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

double processCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return (double) usage.ru_utime.tv_sec + (double) usage.ru_stime.tv_sec
           + 1.0e-6 * (double) (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
}

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
}

/** The threads of this process, by id. */
std::set<int> threadIds()
{
    std::set<int> ids;
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc/self/task"), false, "*",
                                                            juce::File::findDirectories))
        ids.insert (entry.getFile().getFileName().getIntValue());
    return ids;
}

/** A thread's time on a processor so far in seconds (the kernel's scheduler count, in
    nanoseconds), or a negative number once the thread has gone. */
double threadRunSeconds (int tid)
{
    std::FILE* f = std::fopen (("/proc/self/task/" + std::to_string (tid) + "/schedstat").c_str(), "r");
    if (f == nullptr)
        return -1.0;
    unsigned long long ns = 0;
    const bool read = std::fscanf (f, "%llu", &ns) == 1;
    std::fclose (f);
    return read ? 1.0e-9 * (double) ns : -1.0;
}

/** A connection to the stand-in whose callbacks do nothing. */
class QuietConnection : public ServerConnection
{
public:
    ~QuietConnection() override { disconnect(); }
    void connectionMade() override {}
    void connectionLost() override {}
    void messageReceived (const juce::MemoryBlock&) override {}
};

struct QuietLogger : juce::Logger
{
    void logMessage (const juce::String&) override {}
};

/** A stereo 24-bit file of band-limited noise with a slow sine on top (FLAC finds something to
    predict, as in music); also returns its samples as the encoder's 24-bit words. */
bool writeFile (const juce::File& file, int64_t frames, std::vector<std::vector<int32_t>>& words)
{
    std::unique_ptr<juce::OutputStream> stream = std::make_unique<juce::FileOutputStream> (file);
    std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (stream.get(), 48000.0, 2, 24, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    words.assign (2, std::vector<int32_t> ((size_t) frames));
    std::mt19937 rng (5);
    std::normal_distribution<float> noise (0.0f, 0.05f);
    constexpr int chunk = 65536;
    juce::AudioBuffer<float> buffer (2, chunk);
    float smooth[2] = { 0.0f, 0.0f };
    for (int64_t at = 0; at < frames; at += chunk)
    {
        const int n = (int) std::min<int64_t> (chunk, frames - at);
        for (int c = 0; c < 2; ++c)
        {
            auto* d = buffer.getWritePointer (c);
            for (int i = 0; i < n; ++i)
            {
                smooth[c] = 0.9f * smooth[c] + 0.1f * noise (rng);
                d[i] = smooth[c] + 0.5f * std::sin ((float) (at + i) * (0.01f + 0.003f * (float) c));
            }
            FloatToInt24SignExt32 (d, n, reinterpret_cast<unsigned char*> (words[(size_t) c].data() + at));
        }
        if (! writer->writeFromAudioSampleBuffer (buffer, 0, n))
            return false;
    }
    return true;
}

FLAC__StreamEncoderWriteStatus countBytes (const FLAC__StreamEncoder*, const FLAC__byte[], size_t bytes, uint32_t,
                                           uint32_t, void* data)
{
    *static_cast<size_t*> (data) += bytes;
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

/** CPU seconds of encoding the words with libFLAC alone, one mono stream per channel, in the
    upload's blocks, channel after channel within a block, with a pause of `pauseMs` after every
    block (0: none). A pause lets the encoders' memory go cold in the processor's caches, as the
    upload's own pauses do. */
double bareFlacSeconds (const std::vector<std::vector<int32_t>>& words, size_t& bytes, int pauseMs)
{
    std::vector<FLAC__StreamEncoder*> encoders;
    for (size_t c = 0; c < words.size(); ++c)
    {
        auto* e = FLAC__stream_encoder_new();
        FLAC__stream_encoder_set_verify (e, true);
        FLAC__stream_encoder_set_compression_level (e, 5);
        FLAC__stream_encoder_set_channels (e, 1);
        FLAC__stream_encoder_set_bits_per_sample (e, 24);
        FLAC__stream_encoder_set_sample_rate (e, 48000);
        FLAC__stream_encoder_set_blocksize (e, 540);
        FLAC__stream_encoder_init_stream (e, countBytes, nullptr, nullptr, nullptr, &bytes);
        encoders.push_back (e);
    }
    const double start = threadCpuSeconds();
    const auto frames = words[0].size();
    for (size_t at = 0; at < frames; at += (size_t) Offline::uploadBlockSamples)
    {
        const auto n = (uint32_t) std::min<size_t> ((size_t) Offline::uploadBlockSamples, frames - at);
        for (size_t c = 0; c < words.size(); ++c)
        {
            const FLAC__int32* channel[] = { words[c].data() + at };
            FLAC__stream_encoder_process (encoders[c], channel, n);
        }
        if (pauseMs > 0)
            std::this_thread::sleep_for (std::chrono::milliseconds (pauseMs));
    }
    for (auto* e : encoders)
        FLAC__stream_encoder_finish (e);
    const double seconds = threadCpuSeconds() - start;
    for (auto* e : encoders)
        FLAC__stream_encoder_delete (e);
    return seconds;
}

/** The stand-in audio server on 127.0.0.1 with its control channel on a pipe that stays open
    (its end is the server's end). */
struct StandIn
{
    StandIn()
    {
        const std::string path = std::string (TESSIVAR_BINARY_DIR) + "/tools/audioserver/tessivar-audioserver";
        int in[2], out[2];
        if (::pipe (in) != 0 || ::pipe (out) != 0)
            return;
        pid = ::fork();
        if (pid == 0)
        {
            ::dup2 (in[0], 0);
            ::dup2 (out[1], 1);
            ::close (in[1]);
            ::close (out[0]);
            ::execl (path.c_str(), path.c_str(), "--port", "0", (char*) nullptr);
            ::_exit (127);
        }
        ::close (in[0]);
        ::close (out[1]);
        control = in[1];
        fromServer = out[0];
        std::string said;
        char c;
        while (said.find ('\n') == std::string::npos && ::read (fromServer, &c, 1) == 1)
            said += c;
        const std::string prefix = "listening on 127.0.0.1:";
        if (const auto at = said.find (prefix); at != std::string::npos)
            port = std::atoi (said.c_str() + at + prefix.size());
    }

    ~StandIn()
    {
        if (control >= 0)
            ::close (control);
        if (fromServer >= 0)
            ::close (fromServer);
        if (pid > 0)
        {
            ::kill (pid, SIGTERM);
            ::waitpid (pid, nullptr, 0);
        }
    }

    pid_t pid = -1;
    int control = -1, fromServer = -1, port = 0;
};
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI juce; // the engine's broadcasts need a message manager
    QuietLogger quiet;
    juce::Logger::setCurrentLogger (&quiet);
    double minutes = 10.0;
    for (int i = 1; i < argc; ++i)
        if (std::string (argv[i]) == "--minutes" && i + 1 < argc)
            minutes = std::atof (argv[++i]);

    const auto scratch = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tessivar-upload-bench");
    scratch.deleteRecursively();
    scratch.createDirectory();
    setenv ("TMPDIR", scratch.getFullPathName().toRawUTF8(), 1);

    const auto frames = (int64_t) (minutes * 60.0 * 48000.0);
    const auto file = scratch.getChildFile ("take.wav");
    std::vector<std::vector<int32_t>> words;
    std::printf ("writing a %.1f-minute stereo 48 kHz 24-bit file...\n", minutes);
    if (! writeFile (file, frames, words))
    {
        std::printf ("the file could not be written\n");
        return 1;
    }

    size_t bytesBefore = 0;
    const double bareBefore = bareFlacSeconds (words, bytesBefore, 0);

    StandIn server;
    QuietConnection connection;
    if (server.port == 0 || ! connection.connectToSocket ("127.0.0.1", server.port, 3000))
    {
        std::printf ("the stand-in audio server did not start\n");
        return 1;
    }
    auto sender = std::make_shared<Sender> (&connection, connection.makeShutdownHandle(), Sender::defaultWatchdogMs,
                                            connection.getGeneration());
    sender->start();

    double uploadCpu = 0.0, processCpu = 0.0, wall = 0.0;
    uint64_t sent = 0;
    {
        Offline offline (nullptr);
        offline.setSender (sender);
        offline.reset (2, 2, 48000.0);
        offline.processEvent (Offline::CONNECT);
        const auto before = threadIds();
        const double cpuBefore = processCpuSeconds(), mainBefore = threadCpuSeconds();
        const auto start = Clock::now();
        if (! offline.loadAudio (file))
        {
            std::printf ("the file was refused\n");
            return 1;
        }
        // The upload thread is the thread the load starts; its time is read until it ends (a
        // last poll's worth of it is missed).
        std::map<int, double> started;
        while (offline.isWorkerRunning())
        {
            for (int tid : threadIds())
                if (before.count (tid) == 0)
                    if (const double t = threadRunSeconds (tid); t >= 0.0)
                        started[tid] = t;
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
        wall = std::chrono::duration<double> (Clock::now() - start).count();
        // The process's CPU time but this thread's own (it only waits and polls).
        processCpu = processCpuSeconds() - cpuBefore - (threadCpuSeconds() - mainBefore);
        for (const auto& [tid, seconds] : started)
            uploadCpu += seconds;
        if (const auto chan = offline.getCaptureChannel (0))
            sent = chan->sent.load();
        offline.setSender (nullptr);
    }

    // Measured before and after the upload's place in time, and the smaller taken: a loaded
    // machine slows either side by turns.
    size_t bytes = 0;
    const double bare = std::min (bareBefore, bareFlacSeconds (words, bytes, 0));
    size_t pausedBytes = 0;
    const double barePaused = bareFlacSeconds (words, pausedBytes, Offline::uploadPauseMs);
    const double blocks = std::ceil ((double) frames / Offline::uploadBlockSamples);
    const double floorSeconds = blocks * Offline::uploadPauseMs / 1000.0;

    std::printf ("\nupload of %lld frames per channel (%llu sent on channel 0), %.0f blocks\n", (long long) frames,
                 (unsigned long long) sent, blocks);
    std::printf ("%-42s %10.2f s\n", "upload thread CPU", uploadCpu);
    std::printf ("%-42s %10.2f s   (the sender's and the reader's threads too)\n",
                 "process CPU while uploading, less main's", processCpu);
    std::printf ("%-42s %10.2f s   (%.1f MB of frames)\n", "bare libFLAC, same samples and settings", bare, (double) bytes / 1.0e6);
    std::printf ("%-42s %10.2f x   (bound 1.3)\n", "ratio", uploadCpu / bare);
    std::printf ("%-42s %10.2f s   (%d ms after each block, as the upload)\n", "bare libFLAC with the upload's pauses",
                 barePaused, Offline::uploadPauseMs);
    std::printf ("%-42s %10.2f x\n", "ratio to that", uploadCpu / barePaused);
    std::printf ("%-42s %10.2f s\n", "upload wall time", wall);
    std::printf ("%-42s %10.2f s   (%d ms after each of %.0f blocks)\n", "floor set by the pauses", floorSeconds,
                 Offline::uploadPauseMs, blocks);
    std::printf ("%-42s %10.0f samples/s per channel (bound %.0f)\n", "throughput", (double) frames / wall,
                 Offline::uploadBlockSamples * 1000.0 / Offline::uploadPauseMs);

    sender.reset();
    connection.disconnect();
    scratch.deleteRecursively();
    juce::Logger::setCurrentLogger (nullptr);
    return 0;
}
