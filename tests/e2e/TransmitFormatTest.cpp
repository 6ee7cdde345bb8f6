// Ten seconds of music through the stand-in audio server's echo at every transmit format, paced
// in real time as a host plays, against a server that answers at once and against one that holds
// its output until the playout starts: what comes back is the input delayed by exactly the
// latency the plug-in reports, and the playout never runs dry once the stream has settled. A
// triangle wave at the shortest, a middle and a long buffering delay shows that no sample is lost
// or repeated where the playout hands over from the looped-back input to the returned stream.
// Skipped in sanitizer builds: the real-time streams do not keep up there. The formats run in
// batches as wide as the machine allows; a stream that fails while the machine held back a
// thread it depends on (its host thread, the message thread, a Session's, the stand-in's) is
// played again, and says so.
#include <gtest/gtest.h>

#include "helpers/CodecSignals.h"
#include "helpers/HostAudioPriority.h"
#include "helpers/PacedAudioThread.h"
#include "helpers/ServerSession.h"
#include "helpers/StallWatch.h"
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
#include <random>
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
    explicit OwnUserRoot (const juce::String& name)
    {
        if (const char* current = std::getenv ("TESSIVAR_USER_ROOT"))
            previous = current;
        const auto own = juce::File (previous).getChildFile (name);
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
/** What one stream plays: the transmit format, the buffering delay and the kind of server. */
struct StreamCase
{
    int format;
    UserSettings::DelaySize delay;
    bool holdUntilStart; // the server keeps its output back until the client's playout starts

    /** A name for the stream's own settings folder. */
    juce::String folderName() const
    {
        return "format-" + juce::String (format) + "-delay-" + juce::String ((int) delay) + (holdUntilStart ? "-holding" : "-answering");
    }

    std::string describe() const
    {
        return "format " + std::to_string (format) + ", delay choice " + std::to_string ((int) delay)
               + (holdUntilStart ? ", holding server" : ", answering server");
    }
};

std::vector<std::string> serverArgsFor (const StreamCase& c)
{
    if (c.holdUntilStart)
        return { "--session", "--hold-until-start" };
    return { "--session" };
}

/** One Session at 48 kHz stereo streaming in one transmit format to its own stand-in server,
    which echoes without processing, at once or from the client's playout start on. The
    blocks run on a thread of their own, one every block's worth of time, as a host's audio
    thread calls them; the test's thread runs the message loop for all of them. Once played, the
    same thread finds the delay of what came back. The test's one log capture serves every
    Session. */
struct FormatStream
{
    explicit FormatStream (const StreamCase& c)
        : userRoot (c.folderName()), server (serverArgsFor (c)), session ((keepWebServiceLocal(), &processor), &processor.treeState),
          format (c.format), streamCase (c)
    {
        processor.attachState();
        session.addActionListener (&broadcasts);
        processor.setPlayHead (&head);
        session.userSettings.setSetting ("delaySize", -1);
        session.setDelay (c.delay);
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
        auto done = std::make_shared<std::atomic<bool>> (false);
        session.post ([done] { *done = true; });
        waitUntil ([&] { return done->load(); }, 30000);
    }

    void start (const std::vector<float>* in0, const std::vector<float>* in1)
    {
        inputs = { in0, in1 };
        audioThread = std::thread ([this] {
            HostAudioPriority priority;
            play();
            priority.restore();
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
    const StreamCase streamCase;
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
        // Past the first second and past the first half second of output: the returned stream,
        // whatever codec and rate carried it. The search reaches far enough to show a codec's
        // look-ahead left in the delay.
        const int latency = session.getSamplesToBuffer();
        const int from = std::max ((int) rate, latency + latency + (int) rate / 2);
        for (size_t ch = 0; ch < 2; ++ch)
            std::tie (lags[ch], similarities[ch])
                = bestLag (output.getReadPointer ((int) ch), *inputs[ch], total, latency, 400, from);
    }

    RollingHead head;
    std::thread audioThread;
};
} // namespace

namespace
{
/** Streams every case against its own stand-in, as many at once as the machine has room for,
    and judges what came back against `left` and `right`: delayed by the reported latency (to the
    sample where FLAC carries the host rate, within one sample elsewhere), the same signal, and
    no playout running dry. With `noJumps`, the output also never steps further from one sample
    to the next than the input does (plus `jumpAllowance` for a lossy codec): a sample lost or
    repeated at the hand-over from the looped-back input shows as a jump. A stream that fails
    while the machine stalled a thread it depends on is played again, up to three tries. */
void streamAndJudge (const std::vector<StreamCase>& cases, const std::vector<float>& left, const std::vector<float>& right,
                     bool noJumps)
{
    constexpr int total = FormatStream::total;
    LogCapture log; // outlives every Session

    // As many real-time streams at once as the machine has room for: each is a host audio
    // thread, a Session and a stand-in server of its own, and a machine busy with other work
    // (the measured slowness) has room for fewer.
    const int concurrent = std::clamp ((int) (usableCores() / (2.0 * machineSlowness())), 1, 11);
    // Judges one finished stream.
    const auto judge = [&] (FormatStream& stream) {
        auto* s = &stream;
        SCOPED_TRACE (s->streamCase.describe());
        double transmitRate = 0.0;
        CodecType type = FLAC;
        CodecBitDepth depth = BIT_DEPTH_24;
        CodecBitRate bitRate = BIT_RATE_LOSSLESS;
        UserSettings::getFormatFor (s->format, transmitRate, type, depth, bitRate);

        const int latency = s->session.getSamplesToBuffer();
        EXPECT_EQ (s->processor.getLatencySamples(), latency) << "the latency the host is told";
        EXPECT_EQ (s->broadcasts.count (SessionText::clientUnderflow), 0) << "the playout never ran dry";
        EXPECT_EQ (s->session.getConnectionState(), (int) Session::connected);
        std::printf ("%s: latency %d, measured %d and %d\n", s->streamCase.describe().c_str(), latency, s->lags[0],
                     s->lags[1]);

        for (size_t ch = 0; ch < 2; ++ch)
        {
            SCOPED_TRACE ("channel " + std::to_string (ch));
            const auto& input = *s->inputs[ch];
            const float* out = s->output.getReadPointer ((int) ch);
            const bool exact = type == FLAC && transmitRate == rate;
            if (exact)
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
            if (noJumps)
            {
                // From the first returned sample on, through the hand-over, to the end.
                float inputStep = 0.0f;
                for (size_t i = 1; i < input.size(); ++i)
                    inputStep = std::max (inputStep, std::abs (input[i] - input[i - 1]));
                // A lossy codec's error, largest in the first frames of a fresh stream, which
                // is where the hand-over lies; a loss there still shows in the delay.
                const float allowance = exact ? 2.0f / (float) (1 << ((int) depth - 1)) : 0.08f;
                float worst = 0.0f;
                int at = -1;
                for (int i = latency + 1; i < total; ++i)
                    if (const float step = std::abs (out[i] - out[i - 1]); step > worst)
                    {
                        worst = step;
                        at = i;
                    }
                EXPECT_LE (worst, inputStep + allowance) << "a jump at output sample " << at;
            }
            EXPECT_NEAR (s->lags[ch], latency, 1);
            EXPECT_GT (s->similarities[ch], 0.99) << "what came back is the input";
        }
    };

    // Runs the cases side by side and judges them; returns those that failed while the machine
    // stalled their host thread or any other (the message thread, a Session's, a stand-in's),
    // unless this is the last try.
    const auto runBatch = [&] (const std::vector<StreamCase>& batch, int attempt, int tries) {
        std::vector<StreamCase> stalled;
        std::vector<std::unique_ptr<FormatStream>> streams;
        for (const auto& c : batch)
            streams.push_back (std::make_unique<FormatStream> (c));
        // Each Session installs its own logger; the capture takes over once they all exist, as
        // ServerSession does for one.
        juce::Logger::setCurrentLogger (&log);
        for (auto& s : streams)
            if (! s->session.connectToSocket ("127.0.0.1", s->server.getPort(), 3000))
            {
                ADD_FAILURE() << s->streamCase.describe() << " did not connect";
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
        StallWatch watch; // the message thread, the Sessions' threads and the stand-ins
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

        watch.stop();

        for (auto& s : streams)
        {
            std::string stall;
            if (s->hostStalled())
                stall = "the machine held its host thread back " + std::to_string ((int) (1000.0 * s->longestGap)) + " ms";
            else if (watch.met())
                stall = watch.describe();
            const auto failures = holdFailures ([&] { judge (*s); });
            if (playAgainAfterStall (s->streamCase.describe(), failures, stall, attempt, tries))
                stalled.push_back (s->streamCase);
        }
        return stalled;
    };

    std::vector<StreamCase> pending = cases;
    constexpr int tries = 3;
    for (int attempt = 1; attempt <= tries && ! pending.empty(); ++attempt)
    {
        std::vector<StreamCase> again;
        for (size_t first = 0; first < pending.size(); first += (size_t) concurrent)
        {
            const std::vector<StreamCase> batch (pending.begin() + (std::ptrdiff_t) first,
                                                 pending.begin() + (std::ptrdiff_t) std::min (pending.size(), first + (size_t) concurrent));
            const auto stalled = runBatch (batch, attempt, tries);
            again.insert (again.end(), stalled.begin(), stalled.end());
        }
        pending = std::move (again);
    }
}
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

    // A generous buffer: many streams share the machine.
    std::vector<StreamCase> cases;
    for (const bool hold : { false, true })
        for (int format = UserSettings::flac24at44k; format <= UserSettings::opus128k; ++format)
            cases.push_back ({ format, UserSettings::delay600ms, hold });
    streamAndJudge (cases, left, right, false);
}

TEST (TransmitFormatTest, RampsComeBackWithoutAJumpAtEveryBufferingDelay)
{
#ifdef TESSIVAR_TEST_SANITIZED
    GTEST_SKIP() << "real-time margins do not hold in a sanitizer build";
#endif
    // Music on the left; on the right a ramp that moves by the same small step every sample,
    // turning at irregular places: no step anywhere larger than that, so that a sample lost or
    // played twice stands out, and no period, so that its cross-correlation has one peak. Its
    // turns come every 15 to 50 samples: a lone low tone would not do, since a lossy codec's
    // high-pass turns its phase and moves that peak by a few samples without delaying anything.
    constexpr int total = FormatStream::total;
    const auto left = makeMusicLikeSignal (total, rate, 3);
    std::vector<float> right ((size_t) total);
    {
        std::mt19937 rng (7);
        std::uniform_real_distribution<double> turns (-0.5, 0.5);
        constexpr double step = 0.02;
        double value = 0.0, target = 0.4;
        for (auto& v : right)
        {
            if (std::abs (target - value) < step)
                do
                    target = turns (rng);
                while (std::abs (target - value) < 0.3);
            value += target > value ? step : -step;
            v = (float) value;
        }
    }

    std::vector<StreamCase> cases;
    for (const auto delay : { UserSettings::delay150ms, UserSettings::delay600ms, UserSettings::delay1800ms })
        for (const int format : { (int) UserSettings::flac24at48k, (int) UserSettings::opus128k })
            for (const bool hold : { false, true })
                cases.push_back ({ format, delay, hold });
    streamAndJudge (cases, left, right, true);
}
