// Measures, in a Release build:
//  1. Session::processBlock in nanoseconds per sample next to a plain copy of the same buffers,
//     for stereo 48 kHz / 512 and 96 kHz / 64 blocks, looping back in PLAY, in PLAY with one
//     meter record per 960 samples arriving from the thread "Session", bypassed, and live with
//     the return rings dry (an underflow handed to the thread "Session" every block), and with the
//     offline engine armed while the host starts and stops every 20 blocks (each start begins a
//     take on the audio thread, each stop ends it; between a stop and the next start the bench
//     cancels and re-arms the engine, outside the measured blocks), and live with every block
//     coming back as returned audio appended by the thread "Session" (here between blocks); and the
//     heap allocations made on the audio thread during the measured blocks (counted by a
//     replaced operator new).
//  2. The streaming timer's work per 33 ms tick (take from the ring, convert, encode, make the
//     messages) for each transmit format, next to bare zita-resampler, libFLAC and libopus calls
//     doing the same.
//
//  3. A rack unit's 48 host parameters (MA_MAPA) automated every block, before the block, with
//     the control keeper listening, window closed and with the unit's panel open, next to the
//     same runs with a do-nothing listener in the keeper's place; the median block time and the
//     heap allocations on the audio thread.
//
//     AudioBench            (prints one table per part)
//     AudioBench --blocks   (the first part only)
//     AudioBench --controls (the third part only)
//
//     After the first part's table, one row of it again with the processor's caches cleared before
//     each block (and before each plain copy), as a host's audio thread finds them when other
//     threads ran since its last block.
//
//  For a profiler, two environment variables narrow the first part: PROFILE_ROW=n measures
//  only row n (0 to 5 in the order printed for 48k/512, 10 to 15 for 96k/64, 20 the cold row) and
//  PROFILE_SECONDS=s plays s seconds of audio per run instead of 200.

#include "helpers/ScriptedPlayHead.h"
#include "helpers/SessionTestAccess.h"
#include "helpers/TestProcessor.h"
#include "panels/ControlKeeper.h"
#include "panels/EquipComp.h"
#include "params/ParameterRegistry.h"
#include "processor/EquipmentParameters.h"
#include "session/Equip.h"
#include "audio/ClientToServerChan.h"
#include "protocol/Messages.h"
#include "settings/ServiceConfig.h"
#include "session/Session.h"

#include <FLAC/stream_encoder.h>
#include <opus/opus.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <vector>
#include "../common/AllocationCounter.h"
#include "../common/Median.h"

// Allocations are counted by the shared counter (only on a thread that switches it on).
using tessivar::bench::allocations;
using tessivar::bench::countAllocations;

namespace
{
using Clock = std::chrono::steady_clock;

double nsSince (Clock::time_point start)
{
    return (double) std::chrono::duration_cast<std::chrono::nanoseconds> (Clock::now() - start).count();
}

/** Points the settings, the log and the web service at a scratch folder on this machine. */
void useScratchFolders()
{
    const auto root = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tessivar-audio-bench");
    root.createDirectory();
    for (const char* name : { "HOME", "TESSIVAR_USER_ROOT", "TESSIVAR_MACHINE_ROOT" })
        setenv (name, root.getFullPathName().toRawUTF8(), 1);
    const auto config = ServiceConfig::getFile();
    config.getParentDirectory().createDirectory();
    config.replaceWithText ("<service host=\"127.0.0.1:1\"/>\n");
}

//==============================================================================
enum class Mode
{
    loopback,
    records,
    bypassed,
    underflowing,
    takes,
    returned
};

const char* modeName (Mode m)
{
    switch (m)
    {
        case Mode::loopback: return "loopback, PLAY";
        case Mode::records: return "PLAY + records";
        case Mode::bypassed: return "bypassed";
        case Mode::underflowing: return "live, dry";
        case Mode::takes: return "armed, takes";
        case Mode::returned: return "live, returned";
    }
    return "";
}

struct BlockFigures
{
    double sessionNs, copyNs;
    long allocations;
    double sessionMedianUs = 0.0, copyMedianUs = 0.0; // per block, measured with cold caches only
};

/** Writes over memory larger than the processor's caches, so that the next block finds none of
    its data or page translations cached: the state a host's audio thread wakes up in when other
    threads (the encoder, the window, other plug-ins) ran since its last block. */
struct CacheClearer
{
    std::vector<char> memory = std::vector<char> ((size_t) 64 << 20, 1);
    char round = 0;
    void clear() noexcept
    {
        ++round;
        for (size_t i = 0; i < memory.size(); i += 64)
            memory[i] = round;
    }
};

/** PROFILE_SECONDS, or 200: the seconds of audio a block run plays. */
double blockRunSeconds()
{
    const char* s = std::getenv ("PROFILE_SECONDS");
    return s != nullptr && std::atof (s) > 0.0 ? std::atof (s) : 200.0;
}

/** Whether PROFILE_ROW leaves this row in (all rows without it). */
bool blockRowChosen (int row)
{
    const char* s = std::getenv ("PROFILE_ROW");
    return s == nullptr || std::atoi (s) == row;
}

/** With `cold`, only a few thousand blocks are played, and the caches are cleared before each
    timed block and before each timed copy. */
BlockFigures measureBlocks (double rate, int block, Mode mode, CacheClearer* cold = nullptr)
{
    tessivar::test::TestProcessor processor;
    Session session (&processor, &processor.treeState);
    processor.treeState.state = juce::ValueTree ("Tessivar");
    session.userSettings.setSetting ("delaySize", 1);
    session.setDelay (UserSettings::delay150ms);
    session.setHostSettings (rate, block, 2, 2);
    session.reset (true);

    std::mt19937 rng (7);
    std::uniform_real_distribution<float> dist (-0.5f, 0.5f);
    juce::AudioBuffer<float> input (2, block), buffer (2, block), copy (2, block);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < block; ++i)
            input.setSample (ch, i, dist (rng));

    auto runBlock = [&] {
        for (int ch = 0; ch < 2; ++ch)
            std::memcpy (buffer.getWritePointer (ch), input.getReadPointer (ch), sizeof (float) * (size_t) block);
        session.processBlock (buffer, mode == Mode::bypassed);
    };

    // Live: connected, with the rings towards the server emptied between blocks, as the streaming
    // timer would. With nothing coming back ("live, dry") every block in PLAY runs dry and hands
    // an underflow to the thread "Session" (the audio thread's event path at its busiest); with
    // "live, returned" each block is answered as the dispatcher would answer it.
    const bool live = mode == Mode::underflowing || mode == Mode::returned;
    if (live)
        SessionTestAccess::setConnectionState (session, Session::connected);
    auto drainTowardsServer = [&] {
        if (! live)
            return;
        auto& out = SessionTestAccess::clientToServer (session);
        const juce::ScopedLock sl (out.lock);
        for (auto& chan : out.chans)
            chan->ring.skip (chan->ring.read_available());
    };

    // The server's answer to a block, as the dispatcher appends it on the thread "Session".
    auto returnBlock = [&] {
        if (mode != Mode::returned)
            return;
        auto& returning = SessionTestAccess::serverToClient (session);
        const juce::ScopedLock sl (returning.lock);
        for (int ch = 0; ch < (int) returning.chans.size(); ++ch)
            returning.chans[(size_t) ch]->appendAudio (input.getReadPointer (ch % 2), block);
    };

    // Past the prebuffer, into PLAY.
    const int warmBlocks = (int) (rate * 0.5 / block) + 10;
    for (int b = 0; b < warmBlocks; ++b)
    {
        runBlock();
        drainTowardsServer();
        returnBlock();
    }
    if (live)
        session.stopTimer (Session::resetSettleTimer); // no quiet second after the reset

    tessivar::test::ScriptedPlayHead playHead;
    int takesBegun = 0;
    if (mode == Mode::takes)
    {
        processor.setPlayHead (&playHead);
        // Queues of four seconds, not the full take's: each re-arm makes them anew.
        session.offline.setCaptureQueueCapacity ((size_t) (4.0 * rate));
        session.offline.processEvent (Offline::CONNECT);
        session.offline.processEvent (Offline::ARM);
    }
    // Before a measured block: the host's transport for it, and an armed engine at each start.
    auto followTakes = [&] (int b) {
        if (mode != Mode::takes)
            return;
        const bool starting = b % 40 == 0;
        if (starting && session.offline.getState() != Offline::ARMED)
        {
            session.offline.processEvent (Offline::CANCEL);
            session.offline.processEvent (Offline::ARM);
        }
        playHead.playing = b % 40 < 20;
        playHead.position += block;
    };

    const int blocks = cold != nullptr ? 3000 : (int) (rate * blockRunSeconds() / block);
    double sessionNs = 0.0, copyNs = 0.0;
    std::vector<double> sessionUs, copyUs;
    int sinceRecord = 0, slot = 0;
    allocations = 0;
    for (int b = 0; b < blocks; ++b)
    {
        if (mode == Mode::records)
        {
            // What the dispatcher does on the thread "Session" (here between blocks).
            sinceRecord += block;
            while (sinceRecord >= 960)
            {
                sinceRecord -= 960;
                auto& returning = SessionTestAccess::serverToClient (session);
                const juce::ScopedLock sl (returning.lock);
                returning.appendSlotIndicator (slot, 0.5f, 0.25f, false, true);
                slot = (slot + 1) % 9;
            }
        }

        drainTowardsServer();
        returnBlock();
        followTakes (b);
        for (int ch = 0; ch < 2; ++ch)
            std::memcpy (buffer.getWritePointer (ch), input.getReadPointer (ch), sizeof (float) * (size_t) block);
        if (cold != nullptr)
            cold->clear();
        countAllocations = true;
        auto start = Clock::now();
        session.processBlock (buffer, mode == Mode::bypassed);
        const auto ns = nsSince (start);
        sessionNs += ns;
        countAllocations = false;
        if (cold != nullptr)
        {
            sessionUs.push_back (ns / 1000.0);
            cold->clear();
        }
        if (mode == Mode::takes && b % 40 == 0 && session.offline.getState() == Offline::CAPTURING)
            ++takesBegun;

        start = Clock::now();
        for (int ch = 0; ch < 2; ++ch)
            std::memcpy (copy.getWritePointer (ch), buffer.getReadPointer (ch), sizeof (float) * (size_t) block);
        const auto copied = nsSince (start);
        copyNs += copied;
        if (cold != nullptr)
            copyUs.push_back (copied / 1000.0);
    }

    if (mode == Mode::returned && buffer.getMagnitude (0, block) == 0.0f)
        std::printf ("(the returned audio did not play: the figures below do not show its playout)\n");
    if (live)
        SessionTestAccess::setConnectionState (session, Session::notConnected);
    if (mode == Mode::takes)
    {
        session.offline.processEvent (Offline::CANCEL);
        processor.setPlayHead (nullptr);
        if (takesBegun == 0)
            std::printf ("(no take began: the figures below do not show a playback start)\n");
    }
    const double samples = (double) blocks * block;
    return { sessionNs / samples, copyNs / samples, allocations.load(), median (sessionUs), median (copyUs) };
}

//==============================================================================
// The streaming timer's work for one channel, ours and bare.

struct Format
{
    int number;
    double rate;
    CodecType type;
    CodecBitDepth depth;
    CodecBitRate bitRate;
};

const Format formats[] = {
    { 1, 44100.0, FLAC, BIT_DEPTH_24, BIT_RATE_LOSSLESS }, { 2, 48000.0, FLAC, BIT_DEPTH_24, BIT_RATE_LOSSLESS },
    { 3, 88200.0, FLAC, BIT_DEPTH_24, BIT_RATE_LOSSLESS }, { 4, 96000.0, FLAC, BIT_DEPTH_24, BIT_RATE_LOSSLESS },
    { 5, 44100.0, FLAC, BIT_DEPTH_16, BIT_RATE_LOSSLESS }, { 6, 48000.0, FLAC, BIT_DEPTH_16, BIT_RATE_LOSSLESS },
    { 7, 88200.0, FLAC, BIT_DEPTH_16, BIT_RATE_LOSSLESS }, { 8, 96000.0, FLAC, BIT_DEPTH_16, BIT_RATE_LOSSLESS },
    { 9, 48000.0, OPUS, BIT_DEPTH_24, BIT_RATE_512K },     { 10, 48000.0, OPUS, BIT_DEPTH_24, BIT_RATE_256K },
    { 11, 48000.0, OPUS, BIT_DEPTH_24, BIT_RATE_128K },
};

constexpr double hostRate = 48000.0;
constexpr int perTick = 1584; // 33 ms at 48 kHz
constexpr int ticks = 303;    // ten seconds

std::vector<float> makeSignal (int count)
{
    std::vector<float> out ((size_t) count);
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> noise (-0.01f, 0.01f);
    for (int i = 0; i < count; ++i)
        out[(size_t) i] = 0.3f * (float) std::sin (2.0 * M_PI * 440.0 * i / hostRate)
                          + 0.2f * (float) std::sin (2.0 * M_PI * 1234.5 * i / hostRate) + noise (rng);
    return out;
}

double oursPerTick (const Format& f, const std::vector<float>& signal)
{
    ClientToServerChan chan (hostRate, f.rate, f.type, f.depth, f.bitRate);
    double total = 0.0;
    for (int t = 0; t < ticks; ++t)
    {
        chan.ring.push (signal.data() + (size_t) t * perTick, perTick); // the audio thread's part
        const auto start = Clock::now();
        CodecPackets packets;
        chan.takeAndEncode (ClientToServerChan::inputPlaces, packets);
        std::vector<Messages::MsgPtr> messages;
        for (const auto& p : packets)
            messages.push_back (Messages::makeAudio (0, p->data(), p->size()));
        total += nsSince (start);
    }
    return total / ticks;
}

struct BareFlac
{
    BareFlac (const Format& f)
    {
        encoder = FLAC__stream_encoder_new();
        FLAC__stream_encoder_set_verify (encoder, true);
        FLAC__stream_encoder_set_compression_level (encoder, 5);
        FLAC__stream_encoder_set_channels (encoder, 1);
        FLAC__stream_encoder_set_bits_per_sample (encoder, (unsigned) f.depth);
        FLAC__stream_encoder_set_sample_rate (encoder, (unsigned) f.rate);
        FLAC__stream_encoder_set_blocksize (encoder, f.depth == BIT_DEPTH_24 ? 540 : 860);
        FLAC__stream_encoder_init_stream (encoder, write, nullptr, nullptr, nullptr, this);
        scale = f.depth == BIT_DEPTH_24 ? 8388607.0f : 32767.0f;
    }
    ~BareFlac() { FLAC__stream_encoder_delete (encoder); }

    static FLAC__StreamEncoderWriteStatus write (const FLAC__StreamEncoder*, const FLAC__byte buffer[], size_t bytes,
                                                 uint32_t, uint32_t, void* data)
    {
        auto* self = static_cast<BareFlac*> (data);
        self->packets.push_back (std::make_shared<std::vector<char>> ((const char*) buffer, (const char*) buffer + bytes));
        return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
    }

    void encode (const float* samples, int count)
    {
        ints.resize ((size_t) count);
        for (int i = 0; i < count; ++i)
            ints[(size_t) i] = (FLAC__int32) std::lrint (std::clamp (samples[i], -1.0f, 1.0f) * scale);
        const FLAC__int32* channels[] = { ints.data() };
        FLAC__stream_encoder_process (encoder, channels, (unsigned) count);
    }

    FLAC__StreamEncoder* encoder;
    float scale;
    std::vector<FLAC__int32> ints;
    CodecPackets packets;
};

struct BareOpus
{
    BareOpus (const Format& f)
    {
        int error = 0;
        encoder = opus_encoder_create ((opus_int32) f.rate, 1, OPUS_APPLICATION_AUDIO, &error);
        opus_encoder_ctl (encoder, OPUS_SET_BITRATE ((opus_int32) f.bitRate));
        opus_encoder_ctl (encoder, OPUS_SET_COMPLEXITY (10));
        opus_encoder_ctl (encoder, OPUS_SET_SIGNAL (OPUS_SIGNAL_MUSIC));
    }
    ~BareOpus() { opus_encoder_destroy (encoder); }

    void encode (const float* samples, int count)
    {
        pending.insert (pending.end(), samples, samples + count);
        size_t at = 0;
        while (pending.size() - at >= 960)
        {
            unsigned char out[4000];
            const int bytes = opus_encode_float (encoder, pending.data() + at, 960, out, (opus_int32) sizeof (out));
            if (bytes > 0)
                packets.push_back (std::make_shared<std::vector<char>> ((const char*) out, (const char*) out + bytes));
            at += 960;
        }
        pending.erase (pending.begin(), pending.begin() + (long) at);
    }

    OpusEncoder* encoder;
    std::vector<float> pending;
    CodecPackets packets;
};

double barePerTick (const Format& f, const std::vector<float>& signal)
{
    Resampler resampler;
    resampler.setup ((unsigned) hostRate, (unsigned) f.rate, 1, 48);
    std::vector<float> in (16384), out (49152);
    BareFlac* flac = f.type == FLAC ? new BareFlac (f) : nullptr;
    BareOpus* opus = f.type == OPUS ? new BareOpus (f) : nullptr;

    double total = 0.0;
    for (int t = 0; t < ticks; ++t)
    {
        const auto start = Clock::now();
        std::memcpy (in.data(), signal.data() + (size_t) t * perTick, sizeof (float) * perTick);
        const float* data = in.data();
        int count = perTick;
        if (f.rate != hostRate)
        {
            const auto outCount = (unsigned) (std::ceil (f.rate / hostRate * perTick) + 2.0);
            resampler.inp_count = perTick;
            resampler.inp_data = in.data();
            resampler.out_count = outCount;
            resampler.out_data = out.data();
            resampler.process();
            data = out.data();
            count = (int) (outCount - resampler.out_count);
        }
        if (flac != nullptr)
        {
            flac->packets.clear();
            flac->encode (data, count);
        }
        else
        {
            opus->packets.clear();
            opus->encode (data, count);
        }
        total += nsSince (start);
    }
    delete flac;
    delete opus;
    return total / ticks;
}
//==============================================================================
// The control road on the audio thread: automation of one unit, heard by the keeper (or by a
// do-nothing listener in its place) and, with the window open, by the unit's panel.

/** What MainProcessor holds for the control road: the registry, the store, the Session, and
    either the control keeper or one do-nothing listener on every parameter the keeper hears. */
struct ControlRig : tessivar::test::StubProcessor
{
    struct Idle : juce::AudioProcessorValueTreeState::Listener
    {
        void parameterChanged (const juce::String&, float) override {}
    };

    explicit ControlRig (bool withKeeper)
        : StubProcessor (BusesProperties()
                             .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                             .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
        createEquipmentParameters (store, registry);
        store.state = juce::ValueTree ("Tessivar");
        if (withKeeper)
            keeper = std::make_unique<ControlKeeper> (session, store, registry);
        else
            forEachHeard ([this] (const juce::String& id) { store.addParameterListener (id, &idle); });
    }

    ~ControlRig() override
    {
        if (keeper == nullptr)
            forEachHeard ([this] (const juce::String& id) { store.removeParameterListener (id, &idle); });
        keeper.reset();
    }

    template <typename Fn>
    void forEachHeard (Fn&& fn)
    {
        for (const auto& [key, params] : registry.getAllEquipParams())
            if (! key.startsWith ("BRIC_M7"))
                for (auto* p : params)
                    fn (p->paramID);
    }

    const juce::String getName() const override { return "ControlRig"; }

    ParameterRegistry registry;
    juce::AudioProcessorValueTreeState store { *this, nullptr };
    Session session { this, &store };
    std::unique_ptr<ControlKeeper> keeper;
    Idle idle;
};

struct ControlFigures
{
    double blockUs;
    long allocations;
};

ControlFigures measureControls (bool withKeeper, bool panelOpen)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    ControlRig rig (withKeeper);
    auto& session = rig.session;
    session.userSettings.setSetting ("delaySize", 1);
    session.setDelay (UserSettings::delay150ms);
    session.setHostSettings (rate, block, 2, 2);
    session.reset (true);

    struct Plain : EquipComp
    {
        Plain (const PanelContext& c, std::shared_ptr<Equip> e) : EquipComp (c, std::move (e), "MA_MAPA/none.png") {}
    };
    std::shared_ptr<Plain> panel;
    if (panelOpen)
        panel = EquipComp::create<Plain> (PanelContext { &session, &rig.store, &rig.registry, rig.keeper.get() }, Equip::create (40, "MA_MAPA", "MA_MAPA_1", 0));

    const auto& params = rig.registry.getEquipParams ("MA_MAPA_1");
    juce::AudioBuffer<float> buffer (2, block);
    buffer.clear();
    auto runBlock = [&] (int b) {
        for (size_t i = 0; i < params.size(); ++i)
            params[i]->setValueNotifyingHost ((float) ((b * 7 + (int) i) % 101) / 100.0f);
        session.processBlock (buffer, false);
    };

    for (int b = 0; b < 200; ++b)
        runBlock (b);

    // The median block: a block that the machine's other work held back does not count.
    const int blocks = (int) (rate * 60.0 / block); // a minute of audio
    std::vector<double> times ((size_t) blocks);
    allocations = 0;
    for (int b = 0; b < blocks; ++b)
    {
        countAllocations = true;
        const auto start = Clock::now();
        runBlock (b);
        times[(size_t) b] = nsSince (start);
        countAllocations = false;
    }
    return { median (times) / 1000.0, allocations.load() };
}

void printControls()
{
    std::printf ("\nMA_MAPA_1, 48 parameters automated every block, 48 kHz / 512, us per median block (best of 5)\n");
    std::printf ("%-14s %12s %12s %8s %12s\n", "window", "keeper", "do-nothing", "ratio", "allocations");
    for (const bool panelOpen : { false, true })
    {
        ControlFigures keeper { 1e30, 0 }, idle { 1e30, 0 };
        for (int rep = 0; rep < 5; ++rep)
        {
            const auto k = measureControls (true, panelOpen);
            const auto i = measureControls (false, panelOpen);
            keeper.blockUs = std::min (keeper.blockUs, k.blockUs);
            keeper.allocations = std::max (keeper.allocations, k.allocations);
            idle.blockUs = std::min (idle.blockUs, i.blockUs);
            idle.allocations = std::max (idle.allocations, i.allocations);
        }
        std::printf ("%-14s %12.2f %12.2f %8.3f %6ld / %ld\n", panelOpen ? "panel open" : "closed", keeper.blockUs,
                     idle.blockUs, keeper.blockUs / idle.blockUs, keeper.allocations, idle.allocations);
    }
}
} // namespace

int main (int argc, char** argv)
{
    const bool blocksOnly = argc > 1 && std::strcmp (argv[1], "--blocks") == 0;
    const bool controlsOnly = argc > 1 && std::strcmp (argv[1], "--controls") == 0;
    useScratchFolders();
    juce::ScopedJuceInitialiser_GUI juce;

    if (controlsOnly)
    {
        struct QuietLogger : juce::Logger
        {
            void logMessage (const juce::String&) override {}
        } quiet;
        juce::Logger::setCurrentLogger (&quiet);
        printControls();
        juce::Logger::setCurrentLogger (nullptr);
        return 0;
    }

    std::printf ("processBlock, stereo, ns per sample (%g s of audio per run, best of 3 runs)\n", blockRunSeconds());
    std::printf ("%-12s %-16s %10s %10s %8s %12s\n", "block", "mode", "session", "copy", "ratio", "allocations");
    for (const auto& [rate, block] : { std::pair<double, int> { 48000.0, 512 }, { 96000.0, 64 } })
        for (const auto mode : { Mode::loopback, Mode::records, Mode::bypassed, Mode::underflowing, Mode::takes, Mode::returned })
        {
            if (! blockRowChosen ((int) mode + (block == 64 ? 10 : 0)))
                continue;
            BlockFigures best { 1e30, 1e30, 0 };
            for (int rep = 0; rep < 3; ++rep)
            {
                const auto f = measureBlocks (rate, block, mode);
                best.sessionNs = std::min (best.sessionNs, f.sessionNs);
                best.copyNs = std::min (best.copyNs, f.copyNs);
                best.allocations = std::max (best.allocations, f.allocations);
            }
            const auto label = juce::String ((int) (rate / 1000)) + "k/" + juce::String (block);
            std::printf ("%-12s %-16s %10.2f %10.2f %8.1f %12ld\n", label.toRawUTF8(), modeName (mode), best.sessionNs,
                         best.copyNs, best.sessionNs / best.copyNs, best.allocations);
        }

    // The same block as a host's audio thread often meets it: after other threads ran.
    if (blockRowChosen (20))
    {
        std::printf ("\nlive, returned, 48k/512, caches cleared before each block and each copy: us per block (median of 3000)\n");
        CacheClearer cold;
        const auto f = measureBlocks (48000.0, 512, Mode::returned, &cold);
        std::printf ("processBlock %.2f us, plain copy %.2f us, ratio %.1f\n", f.sessionMedianUs, f.copyMedianUs,
                     f.sessionMedianUs / f.copyMedianUs);
    }

    if (blocksOnly)
        return 0;

    struct QuietLogger : juce::Logger
    {
        void logMessage (const juce::String&) override {}
    } quiet;
    juce::Logger::setCurrentLogger (&quiet);

    std::printf ("\nstreaming timer, one channel, 48 kHz host, us per 33 ms tick (best of 5)\n");
    std::printf ("%-7s %10s %10s %9s\n", "format", "ours", "bare", "overhead");
    const auto signal = makeSignal (perTick * ticks);
    for (const auto& f : formats)
    {
        double ours = 1e30, bare = 1e30;
        for (int rep = 0; rep < 5; ++rep)
        {
            ours = std::min (ours, oursPerTick (f, signal));
            bare = std::min (bare, barePerTick (f, signal));
        }
        std::printf ("%-7d %10.1f %10.1f %8.1f%%\n", f.number, ours / 1000.0, bare / 1000.0, (ours / bare - 1.0) * 100.0);
    }
    printControls();
    juce::Logger::setCurrentLogger (nullptr);
    return 0;
}
