// Measures, best in a Release build:
//  1. The Session thread's part of receiving a result: Offline::receiveMsg per OFFLINE_AUDIO
//     message of one 540-sample frame, in a fast burst of stereo frames (decode, keep, write into
//     the 24-bit result file), next to bare libFLAC decoding plus a raw 24-bit write of the same
//     frames: p50, p99 and mean in microseconds, and the ratio of the means.
//  2. For stereo takes of 10 and 60 minutes at 48 kHz, captured through the engine as fast as its
//     capture thread takes them: the time of the waveform overview read back from the raw files
//     at CAPTURE_COMPLETE, then the time to receive the whole result, and the process's peak
//     resident memory after each take (the capture queues are fixed; nothing should grow with
//     the length).
//
//     OfflineResultBench                     (both; takes of 10 and 60 minutes)
//     OfflineResultBench --burst             (the first part only)
//     OfflineResultBench --minutes 1,5       (other take lengths)

#include "codec/Codec.h"
#include "offline/Offline.h"
#include "protocol/Messages.h"

#include <FLAC/stream_decoder.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;
constexpr double rate = 48000.0;
// Samples per channel in one OFFLINE_AUDIO packet; it sizes the noise to encode and is the step by
// which measureTake counts the result it has sent.
constexpr int frame = 540;

// Takes the vector by value because it sorts it, so the caller's times stay in message order. The
// index is p times the size, held to the last element: with 8800 times, 0.5 reads index 4400 and
// 1.0 reads 8799 instead of 8800. The vector must not be empty.
double percentile (std::vector<double> v, double p)
{
    std::sort (v.begin(), v.end());
    return v[(size_t) std::min<double> ((double) v.size() - 1, p * (double) v.size())];
}

double mean (const std::vector<double>& v)
{
    double sum = 0;
    for (double x : v)
        sum += x;
    return v.empty() ? 0.0 : sum / (double) v.size();
}

// VmHWM is the kernel's high-water mark of resident memory in kB. It never falls during the
// process, so a figure read after one take also covers whatever ran before it. Returns -1 if the
// line is not found.
long peakResidentKb()
{
    std::ifstream in ("/proc/self/status");
    for (std::string line; std::getline (in, line);)
        if (line.rfind ("VmHWM:", 0) == 0)
            return std::stol (line.substr (6));
    return -1;
}

/** `frames` packets of one 540-sample frame of noise per channel. */
std::vector<std::vector<std::string>> noisePackets (int channels, int frames, unsigned seed)
{
    // The generator is shared by the channels, so each gets different noise, while the fixed seed
    // gives the same samples on every run. Callers index the result as [channel][frame].
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-0.9f, 0.9f);
    std::vector<std::vector<std::string>> out ((size_t) channels);
    for (int c = 0; c < channels; ++c)
    {
        Codec codec (rate, FLAC, BIT_DEPTH_24, BIT_RATE_LOSSLESS);
        std::vector<float> samples ((size_t) frames * frame);
        for (auto& x : samples)
            x = dist (rng);
        CodecPackets packets;
        // Feeds the encoder in pieces of at most 65536 samples. For 4400 frames, 2376000 samples,
        // that is 36 full pieces and a last one of 16704.
        for (size_t at = 0; at < samples.size(); at += 65536)
            codec.Encode (samples.data() + at, (int) std::min<size_t> (65536, samples.size() - at), packets);
        // Makes the codec give up what it still holds; without it the last packets could be
        // missing and the callers' frame index would run past the end.
        codec.Flush (packets);
        for (const auto& p : packets)
            out[(size_t) c].emplace_back (p->data(), p->size());
    }
    return out;
}

std::shared_ptr<ClientAudio::msg_base> command (ClientAudio::msg_offline::offline_cmd_e cmd)
{
    auto m = std::make_shared<ClientAudio::msg_base>();
    m->set_msg_type (ClientAudio::msg_base::OFFLINE);
    m->mutable_offline()->set_cmd (cmd);
    return m;
}

/** libFLAC alone on one packet at a time, and the frames written out as raw 24-bit samples. */
struct BareDecoder
{
    // The decoder keeps this object's address as the callbacks' client pointer, so the object must
    // stay where it was built.
    BareDecoder()
    {
        decoder = FLAC__stream_decoder_new();
        FLAC__stream_decoder_set_md5_checking (decoder, false);
        FLAC__stream_decoder_init_stream (decoder, read, nullptr, nullptr, nullptr, nullptr, write, nullptr, error, this);
        // After initialisation libFLAC expects the stream's header first. The flush puts it in
        // search of a frame sync instead, so that packets holding bare frames can be decoded.
        FLAC__stream_decoder_flush (decoder);
    }
    ~BareDecoder()
    {
        FLAC__stream_decoder_finish (decoder);
        FLAC__stream_decoder_delete (decoder);
    }

    // Decodes one packet and returns the number of samples left in the samples array. The read and
    // write callbacks run inside the process call, so the packet is only borrowed until this
    // returns.
    int decode (const std::string& packet)
    {
        data = &packet;
        offset = 0;
        // Cleared first, so a packet that yields no frame returns 0 and not the previous frame's
        // length.
        count = 0;
        FLAC__stream_decoder_process_single (decoder);
        return count;
    }

    static FLAC__StreamDecoderReadStatus read (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* self)
    {
        auto& d = *static_cast<BareDecoder*> (self);
        // Hands over no more than is left of the packet: if 8192 bytes are asked for and 1500
        // remain, 1500 are given, and a further request gets none and the end-of-stream status.
        const auto n = std::min (*bytes, d.data->size() - d.offset);
        std::memcpy (buffer, d.data->data() + d.offset, n);
        d.offset += n;
        *bytes = n;
        return n > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }
    static FLAC__StreamDecoderWriteStatus write (const FLAC__StreamDecoder*, const FLAC__Frame* f, const FLAC__int32* const buffer[], void* self)
    {
        auto& d = *static_cast<BareDecoder*> (self);
        // Only the first channel is copied, as each packet carries one channel. The block size
        // must not exceed the 4096 entries of the samples array.
        std::memcpy (d.samples, buffer[0], f->header.blocksize * sizeof (FLAC__int32));
        d.count = (int) f->header.blocksize;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }
    // libFLAC refuses to initialise without an error callback, so an empty one is given.
    static void error (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

    FLAC__StreamDecoder* decoder = nullptr;
    const std::string* data = nullptr;
    size_t offset = 0;
    int count = 0;
    // Overwritten by the next decoded frame; the caller has to copy out what it wants to keep.
    FLAC__int32 samples[4096];
};

// Runs the same packets through the codec's decoder alone, through the engine, and through bare
// libFLAC with a raw write. Packets are made beforehand so that encoding stays out of the times.
// Messages alternate between the channels, so message i belongs to channel i % 2 and frame i / 2:
// message 5 is frame 2 of the second channel.
void measureBurst()
{
    constexpr int frames = 4400; // about 50 s of stereo
    const auto packets = noisePackets (2, frames, 3);
    std::vector<std::shared_ptr<ClientAudio::msg_base>> messages;
    for (int k = 0; k < frames; ++k)
        for (int c = 0; c < 2; ++c)
            messages.push_back (Messages::makeOfflineAudio (c, packets[(size_t) c][(size_t) k].data(), packets[(size_t) c][(size_t) k].size()));

    std::vector<double> engineUs, bareUs, codecUs;
    {
        // One codec per channel, kept for the whole run, so that each decoder sees only its own
        // channel's packets in order.
        Codec codecs[2] = { Codec (rate, FLAC, BIT_DEPTH_24, BIT_RATE_LOSSLESS), Codec (rate, FLAC, BIT_DEPTH_24, BIT_RATE_LOSSLESS) };
        std::vector<float> out;
        for (size_t i = 0; i < messages.size(); ++i)
        {
            const auto& packet = packets[i % 2][i / 2];
            out.clear();
            const auto t0 = Clock::now();
            codecs[i % 2].Decode (packet.data(), (int) packet.size(), out);
            codecUs.push_back (std::chrono::duration<double, std::micro> (Clock::now() - t0).count());
        }
    }
    for (int pass = 0; pass < 2; ++pass) // the first pass warms up: its times are not kept
    {
        engineUs.clear();
        Offline offline (nullptr);
        // No audio is captured in this part, so a small queue is enough.
        offline.setCaptureQueueCapacity (1 << 16);
        offline.reset (2, 2, rate);
        // Walks the engine to RECEIVING by events alone, without a take. The state is checked
        // next, because the times would mean nothing if the engine were not receiving.
        for (auto e : { Offline::CONNECT, Offline::LOAD_START, Offline::LOAD_STOP, Offline::CAPTURE_COMPLETE, Offline::START_PROCESSING })
            offline.processEvent (e);
        if (offline.getState() != Offline::RECEIVING)
        {
            std::printf ("the engine did not start receiving\n");
            return;
        }
        for (const auto& m : messages)
        {
            const auto t0 = Clock::now();
            offline.receiveMsg (m);
            engineUs.push_back (std::chrono::duration<double, std::micro> (Clock::now() - t0).count());
        }
        // Sent after the timed loop, so completing the result does not count towards the time per
        // message.
        offline.receiveMsg (command (ClientAudio::msg_offline::OFFLINE_PROCESS_DONE));
        if (offline.getState() != Offline::PROCESSED)
            std::printf ("the result did not complete\n");
    }
    {
        BareDecoder decoders[2];
        const auto path = juce::File::createTempFile ("raw24").getFullPathName();
        const int fd = ::open (path.toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<unsigned char> out (16384);
        size_t fill = 0;
        // Decoded samples of each channel that still wait for their partner in the other one.
        std::vector<FLAC__int32> pending[2];
        for (size_t i = 0; i < messages.size(); ++i)
        {
            const int c = (int) (i % 2);
            const auto t0 = Clock::now();
            const int n = decoders[c].decode (packets[(size_t) c][i / 2]);
            pending[c].insert (pending[c].end(), decoders[c].samples, decoders[c].samples + n);
            // Only samples present in both channels can be interleaved. A left frame arrives alone
            // and gives 0; the right frame after it gives 540, so 1080 samples are written then.
            // The writing cost thus falls on every second message, which is why the means are
            // compared and not the medians.
            const size_t both = std::min (pending[0].size(), pending[1].size());
            for (size_t s = 0; s < both; ++s)
                for (int ch = 0; ch < 2; ++ch)
                {
                    // The unsigned value is stored low byte first and its top byte dropped: -2
                    // becomes FE FF FF.
                    const auto v = (uint32_t) pending[ch][s];
                    out[fill++] = (unsigned char) v;
                    out[fill++] = (unsigned char) (v >> 8);
                    out[fill++] = (unsigned char) (v >> 16);
                    // Writes out when another sample would not fit. Samples take 3 bytes, so the
                    // 16384-byte buffer goes out at 16383 bytes, after 5461 samples. The call lies
                    // inside the timed part, as file writing belongs to the work compared.
                    if (fill + 3 > out.size())
                    {
                        if (::write (fd, out.data(), fill) < 0)
                            std::printf ("raw write failed\n");
                        fill = 0;
                    }
                }
            for (auto& p : pending)
                p.erase (p.begin(), p.begin() + (long) both);
            bareUs.push_back (std::chrono::duration<double, std::micro> (Clock::now() - t0).count());
        }
        ::close (fd);
        juce::File (path).deleteFile();
    }

    std::printf ("Receiving per OFFLINE_AUDIO message of one 540-sample frame, stereo, %zu messages in a burst (us)\n",
                 messages.size());
    std::printf ("%-34s %8s %8s %8s\n", "", "p50", "p99", "mean");
    std::printf ("%-34s %8.2f %8.2f %8.2f\n", "Offline::receiveMsg (Session thread)", percentile (engineUs, 0.5),
                 percentile (engineUs, 0.99), mean (engineUs));
    std::printf ("%-34s %8.2f %8.2f %8.2f\n", "bare libFLAC + raw 24-bit write", percentile (bareUs, 0.5), percentile (bareUs, 0.99),
                 mean (bareUs));
    // These times come from a separate run over the same packets, not from inside the engine.
    std::printf ("%-34s %8.2f %8.2f %8.2f\n", "of which the codec's decoder alone", percentile (codecUs, 0.5),
                 percentile (codecUs, 0.99), mean (codecUs));
    std::printf ("ratio of the means: %.2fx (at most 1.5x wanted)\n\n", mean (engineUs) / mean (bareUs));
}

// Takes one stereo recording through the engine from arming to the finished result, timing
// capture, overview and receipt separately. The steps must keep this order, as each depends on the
// state the one before it leaves.
void measureTake (int minutes)
{
    const auto total = (uint64_t) (minutes * 60 * (int) rate);
    Offline offline (nullptr);
    offline.reset (2, 2, rate);
    // The display size is set before the overview is built; the bounds of the resulting path are
    // printed at the end.
    offline.displayWidth = 517;
    offline.displayHeight = 60;
    offline.processEvent (Offline::CONNECT);
    offline.processEvent (Offline::ARM);
    offline.beginCapture();
    offline.captureStarted();

    constexpr int block = 4096;
    std::vector<float> left (block), right (block);
    std::mt19937 rng (5);
    std::uniform_real_distribution<float> dist (-0.9f, 0.9f);
    // One block of noise is pushed again and again, so the memory used here does not grow with the
    // take.
    for (int i = 0; i < block; ++i)
    {
        left[(size_t) i] = dist (rng);
        right[(size_t) i] = dist (rng);
    }
    const float* channels[] = { left.data(), right.data() };
    // Both channels are given the same number of samples per call, and the first one's queue is
    // used to pace the pushing.
    const auto chan = offline.getCaptureChannel (0);
    const auto captureStart = Clock::now();
    for (uint64_t pushed = 0; pushed < total;)
    {
        // The last block may be shorter: ten minutes are 28800000 samples, which is 7031 full
        // blocks and one of 1024.
        const int n = (int) std::min<uint64_t> (block, total - pushed);
        // Waits for room before pushing, so the take runs as fast as the queue is drained instead
        // of overfilling it.
        while (chan->queue.write_available() < (size_t) n)
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        offline.capture (channels, 2, 0, n);
        pushed += (uint64_t) n;
    }
    offline.endCapture();
    offline.processEvent (Offline::PLAYBACK_STOP);
    // The worker must have finished before the overview is asked for, since that is read back from
    // the raw files. The wait is part of the capture time.
    while (offline.isWorkerRunning())
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    const double captureS = std::chrono::duration<double> (Clock::now() - captureStart).count();

    const auto t0 = Clock::now();
    offline.receiveMsg (command (ClientAudio::msg_offline::OFFLINE_CAPTURE_DONE)); // builds the overview
    const double overviewS = std::chrono::duration<double> (Clock::now() - t0).count();
    juce::Rectangle<float> bounds;
    {
        // The path is shared under this lock; only its bounds are copied out, so it is held
        // briefly.
        const juce::ScopedLock sl (offline.pathLock);
        bounds = offline.waveformPath.getBounds();
    }

    offline.processEvent (Offline::START_PROCESSING);
    // A hundred frames per channel are encoded before the clock starts and then sent in rotation,
    // which keeps the packets' memory the same for any take length.
    const auto packets = noisePackets (2, 100, 8);
    const auto receiveStart = Clock::now();
    // Counts samples per channel in whole frames, so the result can be slightly longer than the
    // take: ten minutes need 53334 frames, 360 samples more than were captured.
    for (uint64_t sent = 0; sent < total; sent += (uint64_t) frame)
    {
        const auto k = (size_t) ((sent / (uint64_t) frame) % 100);
        for (int c = 0; c < 2; ++c)
            offline.receiveMsg (Messages::makeOfflineAudio (c, packets[(size_t) c][k].data(), packets[(size_t) c][k].size()));
    }
    offline.receiveMsg (command (ClientAudio::msg_offline::OFFLINE_PROCESS_DONE));
    const double receiveS = std::chrono::duration<double> (Clock::now() - receiveStart).count();

    std::printf ("%3d min: capture %6.1f s | overview from the raw files %7.3f s (path %.0f x %.0f) | result received in %6.1f s, %s | peak RSS %ld MB\n",
                 minutes, captureS, overviewS, bounds.getWidth(), bounds.getHeight(), receiveS,
                 offline.getState() == Offline::PROCESSED ? "PROCESSED" : "NOT PROCESSED", peakResidentKb() / 1024);
}
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::Logger::setCurrentLogger (nullptr);
    struct Quiet : juce::Logger
    {
        void logMessage (const juce::String&) override {}
    } quiet;
    // The logger is a local object, so it has to be unset again before main returns.
    juce::Logger::setCurrentLogger (&quiet);

    bool burstOnly = false;
    std::vector<int> minutes { 10, 60 };
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg == "--burst")
            burstOnly = true;
        else if (arg == "--minutes" && i + 1 < argc)
        {
            // The given list replaces the default lengths: "1,5" gives takes of one and five
            // minutes.
            minutes.clear();
            for (const auto& part : juce::StringArray::fromTokens (argv[++i], ",", ""))
                minutes.push_back (part.getIntValue());
        }
    }

    measureBurst();
    if (! burstOnly)
    {
        std::printf ("Stereo takes at 48 kHz (the capture queues hold %zu MB when armed and grow with the take, "
                     "%zu MB at most)\n",
                     2 * (CaptureQueue::defaultAhead + 1) * CaptureQueue::defaultChunk * sizeof (float) / (1024 * 1024),
                     2 * OfflineChanOut::queueCapacity * sizeof (float) / (1024 * 1024));
        // Peak memory only rises, so takes should go from short to long: an equal figure after the
        // longer one then shows that its length cost no more memory.
        for (int m : minutes)
            measureTake (m);
    }
    juce::Logger::setCurrentLogger (nullptr);
    return 0;
}
