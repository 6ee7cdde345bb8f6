// Ten seconds of music through the stand-in audio server's echo at every transmit format, paced
// in real time as a host plays: what comes back is the input delayed by exactly the latency the
// plug-in reports, and the playout never runs dry once the stream has settled.
// Skipped in sanitizer builds: the real-time streams do not keep up there. The formats run in
// batches as wide as the machine allows; a stream whose host thread the machine held back for
// longer than the pause detector allows is played again (the client rightly took it for a stop).
#include <gtest/gtest.h>

#include "helpers/CodecSignals.h"
#include "helpers/PacedAudioThread.h"
#include "helpers/ServerSession.h"
#include "session/SessionTexts.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

using namespace tessivar::test;

namespace
{
// Blocks of 1024: the Session takes a gap of three blocks for a stopped host, and eleven streams
// on a busy machine can miss a 32 ms deadline now and then; 64 ms is missed far less often.
constexpr int block = 1024;
constexpr double rate = 48000.0;
constexpr int seconds = 10;

/** The cores this process may use: those it may run on, and no more than a CPU quota of its
    control group allows. */
int usableCores()
{
    int cores = (int) std::thread::hardware_concurrency();
    cpu_set_t set;
    CPU_ZERO (&set);
    if (sched_getaffinity (0, sizeof set, &set) == 0)
        cores = CPU_COUNT (&set);
    std::ifstream max ("/sys/fs/cgroup/cpu.max"); // "max 100000", or "<quota> <period>"
    long long quota = 0, period = 0;
    if (max >> quota >> period && quota > 0 && period > 0)
        cores = std::min (cores, (int) std::max (1LL, quota / period));
    return std::max (cores, 1);
}

/** The plug-in instances of one process share the user's settings, the transmit format among
    them, as one user's instances in one host do. Each stream here stands for a host of its own,
    so its Session is made with a settings folder of its own; the process's folder comes back
    once the stream is set up (the settings file is named at construction). */
class OwnUserRoot
{
public:
    explicit OwnUserRoot (int format)
    {
        if (const char* current = std::getenv ("TESSIVAR_USER_ROOT"))
            previous = current;
        const auto own = juce::File (previous).getChildFile ("format-" + juce::String (format));
        own.createDirectory();
        setenv ("TESSIVAR_USER_ROOT", own.getFullPathName().toRawUTF8(), 1);
    }

    void restore() { setenv ("TESSIVAR_USER_ROOT", previous.c_str(), 1); }

private:
    std::string previous;
};

/** A play head that is always playing from where its stream has got to. */
struct RollingHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setTimeInSamples (position.load());
        return info;
    }

    std::atomic<int64_t> position { 0 };
};

/** The normalised correlation of `output` with `input` delayed by `lag`, over the output from
    `from` on, taking every `stride`-th sample. */
double similarityAt (const float* output, const std::vector<float>& input, int count, int lag, int from, int stride)
{
    double dot = 0.0, outEnergy = 0.0, inEnergy = 0.0;
    for (int i = from; i < count; i += stride)
    {
        const double o = output[i], x = input[(size_t) (i - lag)];
        dot += o * x;
        outEnergy += o * o;
        inEnergy += x * x;
    }
    return dot / std::sqrt (std::max (1e-12, outEnergy * inEnergy));
}

/** The lag (within `range` of `expected`) at which `output` best matches `input` over the output
    from `from` on, and the normalised correlation there: a coarse pass over every lag, then
    every sample around the best. */
std::pair<int, double> bestLag (const float* output, const std::vector<float>& input, int count, int expected,
                                int range, int from)
{
    auto search = [&] (int low, int high, int stride) {
        std::pair<int, double> best { expected, -2.0 };
        for (int d = low; d <= high; ++d)
            if (const double s = similarityAt (output, input, count, d, from, stride); s > best.second)
                best = { d, s };
        return best;
    };
    const int coarse = search (expected - range, expected + range, 8).first;
    return search (coarse - 2, coarse + 2, 1);
}
/** One Session at 48 kHz stereo streaming in one transmit format to its own stand-in server,
    which echoes without processing and starts its output when the client's playout does. The
    blocks run on a thread of their own, one every block's worth of time, as a host's audio
    thread calls them; the test's thread runs the message loop for all of them. Once played, the
    same thread finds the delay of what came back. The test's one log capture serves every
    Session. */
struct FormatStream
{
    explicit FormatStream (int format)
        : userRoot (format), server ({ "--session", "--hold-until-start" }), session ((keepWebServiceLocal(), &processor), &processor.treeState),
          format (format)
    {
        processor.attachState();
        session.addActionListener (&broadcasts);
        processor.setPlayHead (&head);
        // A generous buffer: eleven streams share the machine, and sanitizer builds are slow.
        session.userSettings.setSetting ("delaySize", -1);
        session.setDelay (UserSettings::delay600ms);
        session.userSettings.setSetting ("format", -1);
        session.setFormat ((UserSettings::Format) format);
        session.setHostSettings (rate, block, 2, 2);
        session.reset (true);
        userRoot.restore();
    }

    ~FormatStream()
    {
        if (audioThread.joinable())
            audioThread.join();
        // Once the Sender has written what it holds (see ServerSession::disconnect).
        if (auto sender = session.getSender())
            waitUntil ([&] { return sender->getQueueSize() == 0; }, 2000);
        session.disconnect();
        session.removeActionListener (&broadcasts);
        processor.setPlayHead (nullptr);
    }

    /** Waits until every handler posted so far has run on the Session thread. */
    void drain()
    {
        std::atomic<bool> done { false };
        session.post ([&] { done = true; });
        waitUntil ([&] { return done.load(); });
    }

    void start (const std::vector<float>* in0, const std::vector<float>* in1)
    {
        inputs = { in0, in1 };
        audioThread = std::thread ([this] {
            // As a host's audio thread: ahead of ordinary threads where the system allows it
            // (else at normal priority).
            sched_param param {};
            param.sched_priority = 10;
            pthread_setschedparam (pthread_self(), SCHED_FIFO, &param);
            play();
            param.sched_priority = 0;
            pthread_setschedparam (pthread_self(), SCHED_OTHER, &param);
            measure();
            finished = true;
        });
    }

    OwnUserRoot userRoot;
    BroadcastLog broadcasts;
    AudioServerProcess server;
    TestProcessor processor;
    Session session;
    const int format;
    std::atomic<bool> finished { false };
    juce::AudioBuffer<float> output { 2, total };
    std::array<const std::vector<float>*, 2> inputs {};
    // Per channel, once finished: the best lag past the first second and the similarity there.
    std::array<int, 2> lags {};
    std::array<double, 2> similarities {};
    // The longest time between two block calls, in seconds.
    double longestGap = 0.0;

    /** True when the machine held this stream's host thread back long enough for the pause
        detector (three blocks) to take it for a stopped host: the playout is then muted and
        rebuilt as at a stop, so the stream says nothing about the format. */
    bool hostStalled() const { return longestGap > 2.5 * block / rate; }

    static constexpr int total = (int) (seconds * rate) / block * block;

private:
    void play()
    {
        juce::AudioBuffer<float> buffer (2, block);
        const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration> (
            std::chrono::duration<double> (block / rate));
        auto due = std::chrono::steady_clock::now();
        auto lastCall = due;
        for (int start = 0; start < total; start += block)
        {
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, inputs[(size_t) ch]->data() + start, block);
            const auto now = std::chrono::steady_clock::now();
            longestGap = std::max (longestGap, std::chrono::duration<double> (now - lastCall).count());
            lastCall = now;
            session.processBlock (buffer, false);
            head.position += block;
            for (int ch = 0; ch < 2; ++ch)
                output.copyFrom (ch, start, buffer, ch, 0, block);
            due += period;
            std::this_thread::sleep_until (due);
        }
    }

    void measure()
    {
        // Past the first second: the returned stream, whatever codec and rate carried it. The
        // search reaches far enough to show a codec's look-ahead left in the delay.
        for (size_t ch = 0; ch < 2; ++ch)
            std::tie (lags[ch], similarities[ch])
                = bestLag (output.getReadPointer ((int) ch), *inputs[ch], total, session.getSamplesToBuffer(), 400, (int) rate);
    }

    RollingHead head;
    std::thread audioThread;
};
} // namespace

TEST (TransmitFormatTest, EveryTransmitFormatComesBackDelayedByTheReportedLatency)
{
#ifdef TESSIVAR_TEST_SANITIZED
    GTEST_SKIP() << "real-time margins do not hold in a sanitizer build: eleven paced streams run dry there";
#endif
    constexpr int total = FormatStream::total;
    const auto left = makeMusicLikeSignal (total, rate, 1);
    // The right channel is the same music a little later, so that a swapped channel shows.
    std::vector<float> right (left.size(), 0.0f);
    std::copy (left.begin(), left.end() - 3000, right.begin() + 3000);

    LogCapture log; // outlives every Session

    // As many real-time streams at once as the machine has room for: each is a host audio
    // thread, a Session and a stand-in server of its own.
    const int concurrent = std::clamp (usableCores() / 2, 1, 11);
    // Runs the formats side by side and judges them; returns those whose host thread the machine
    // stalled, unjudged, unless this is the last try.
    const auto runBatch = [&] (const std::vector<int>& formats, bool lastTry) {
        std::vector<int> stalled;
        std::vector<std::unique_ptr<FormatStream>> streams;
        for (int format : formats)
            streams.push_back (std::make_unique<FormatStream> (format));
        // Each Session installs its own logger; the capture takes over once they all exist, as
        // ServerSession does for one.
        juce::Logger::setCurrentLogger (&log);
        for (auto& s : streams)
            if (! s->session.connectToSocket ("127.0.0.1", s->server.getPort(), 3000))
            {
                ADD_FAILURE() << "format " << s->format << " did not connect";
                return stalled;
            }
        const auto allConnected = [&] {
            for (auto& s : streams)
                if (s->session.getConnectionState() != Session::connected)
                    return false;
            return true;
        };
        if (! pumpUntil (allConnected, 15000))
        {
            ADD_FAILURE() << "not every stream connected";
            return stalled;
        }
        for (auto& s : streams)
            s->drain(); // the handlers of the connection have run
        for (auto& s : streams)
            s->start (&left, &right);

        // The message loop delivers the broadcasts and runs the streaming timers of every Session.
        const auto allFinished = [&] {
            for (auto& s : streams)
                if (! s->finished)
                    return false;
            return true;
        };
        EXPECT_TRUE (pumpUntil (allFinished, (seconds + 30) * 1000));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

        for (auto& s : streams)
        {
            SCOPED_TRACE ("format " + std::to_string (s->format));
            if (s->hostStalled())
            {
                std::printf ("format %d: the host thread was held back %.0f ms by the machine%s\n", s->format,
                             1000.0 * s->longestGap, lastTry ? "" : "; played again");
                if (! lastTry)
                {
                    stalled.push_back (s->format);
                    continue;
                }
            }
            double transmitRate = 0.0;
            CodecType type = FLAC;
            CodecBitDepth depth = BIT_DEPTH_24;
            CodecBitRate bitRate = BIT_RATE_LOSSLESS;
            UserSettings::getFormatFor (s->format, transmitRate, type, depth, bitRate);

            const int latency = s->session.getSamplesToBuffer();
            EXPECT_EQ (s->processor.getLatencySamples(), latency) << "the latency the host is told";
            EXPECT_EQ (s->broadcasts.count (SessionText::clientUnderflow), 0) << "the playout never ran dry";
            EXPECT_EQ (s->session.getConnectionState(), (int) Session::connected);

            for (size_t ch = 0; ch < 2; ++ch)
            {
                SCOPED_TRACE ("channel " + std::to_string (ch));
                const auto& input = *s->inputs[ch];
                const float* out = s->output.getReadPointer ((int) ch);
                if (type == FLAC && transmitRate == rate)
                {
                    // Exact but for the rounding to the transmitted bit depth.
                    const float step = 1.0f / (float) (1 << ((int) depth - 1));
                    int mismatches = 0, first = -1;
                    for (int i = 0; i < total; ++i)
                    {
                        const float expected = i < latency ? 0.0f : input[(size_t) (i - latency)];
                        if (std::abs (out[i] - expected) > step && mismatches++ == 0)
                            first = i;
                    }
                    EXPECT_EQ (mismatches, 0) << "first at sample " << first;
                }
                EXPECT_NEAR (s->lags[ch], latency, 1);
                EXPECT_GT (s->similarities[ch], 0.99) << "what came back is the music";
            }
        }
        return stalled;
    };

    std::vector<int> pending;
    for (int format = UserSettings::flac24at44k; format <= UserSettings::opus128k; ++format)
        pending.push_back (format);
    constexpr int tries = 3;
    for (int attempt = 1; attempt <= tries && ! pending.empty(); ++attempt)
    {
        std::vector<int> again;
        for (size_t first = 0; first < pending.size(); first += (size_t) concurrent)
        {
            const std::vector<int> batch (pending.begin() + (std::ptrdiff_t) first,
                                          pending.begin() + (std::ptrdiff_t) std::min (pending.size(), first + (size_t) concurrent));
            const auto stalled = runBatch (batch, attempt == tries);
            again.insert (again.end(), stalled.begin(), stalled.end());
        }
        pending = std::move (again);
    }
}
