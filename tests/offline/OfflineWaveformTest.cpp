// The result channels and the waveform overview at their edges: points per sample count, what is
// written when, channels outside the result, the bands, the raw files read back in slices, and
// channels too short to draw.
#include <gtest/gtest.h>

#include "codec/Codec.h"
#include "helpers/LogCapture.h"
#include "helpers/RecordingSender.h"
#include "helpers/RiffWave.h"
#include "offline/Offline.h"
#include "offline/OfflineChanIn.h"
#include "offline/OfflineChanOut.h"
#include "offline/OfflineWaveform.h"
#include "offline/PrivateFolder.h"
#include "protocol/Messages.h"

#include <cstring>
#include <unistd.h>

using tessivar::test::LogCapture;
using tessivar::test::RecordingSender;
using tessivar::test::RiffWave;
using Msg = ClientAudio::msg_base;

namespace
{
template <typename Condition>
bool waitUntil (Condition condition, int timeoutMs = 5000)
{
    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > until)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    return true;
}

/** FLAC packets of the samples, as the server sends them (the short last frame included). */
std::vector<std::string> packetsOf (const std::vector<float>& samples)
{
    Codec codec (48000.0, FLAC, BIT_DEPTH_24, BIT_RATE_LOSSLESS);
    CodecPackets packets;
    codec.Encode (samples.data(), (int) samples.size(), packets);
    codec.Flush (packets);
    std::vector<std::string> out;
    for (const auto& p : packets)
        out.emplace_back (p->data(), p->size());
    return out;
}

std::shared_ptr<Msg> audioMsg (int channel, const std::string& packet)
{
    return Messages::makeOfflineAudio (channel, packet.data(), packet.size());
}

std::shared_ptr<Msg> commandMsg (ClientAudio::msg_offline::offline_cmd_e cmd)
{
    auto m = std::make_shared<Msg>();
    m->set_msg_type (Msg::OFFLINE);
    m->mutable_offline()->set_cmd (cmd);
    return m;
}

/** An engine with a recording Sender that has captured `samples` per channel (values from
    `value`) and holds them on the server: CAPTURED, or RECEIVING when `process` is set. */
struct Engine
{
    Engine (int channels, int samples, std::function<float (int, int)> value, bool process, int width = 517, int height = 60)
    {
        sender->start();
        offline.setSender (sender);
        offline.setCaptureQueueCapacity ((size_t) samples + 1024);
        offline.reset (channels, channels, 48000.0);
        offline.displayWidth = width;
        offline.displayHeight = height;
        offline.processEvent (Offline::CONNECT);
        offline.processEvent (Offline::ARM);
        offline.processEvent (Offline::PLAYBACK_START);
        std::vector<std::vector<float>> take ((size_t) channels, std::vector<float> ((size_t) samples));
        std::vector<const float*> pointers;
        for (int c = 0; c < channels; ++c)
        {
            for (int i = 0; i < samples; ++i)
                take[(size_t) c][(size_t) i] = value (c, i);
            pointers.push_back (take[(size_t) c].data());
        }
        offline.capture (pointers.data(), channels, 0, samples);
        offline.processEvent (Offline::PLAYBACK_STOP);
        EXPECT_TRUE (waitUntil ([&] { return ! offline.isWorkerRunning(); }));
        offline.receiveMsg (commandMsg (ClientAudio::msg_offline::OFFLINE_CAPTURE_DONE));
        if (process)
            offline.processEvent (Offline::START_PROCESSING);
    }

    ~Engine() { offline.setSender (nullptr); }

    juce::Rectangle<float> pathBounds()
    {
        const juce::ScopedLock sl (offline.pathLock);
        return offline.waveformPath.getBounds();
    }

    bool pathEmpty()
    {
        const juce::ScopedLock sl (offline.pathLock);
        return offline.waveformPath.isEmpty();
    }

    size_t pending (int channel) { return offline.getResultChannel (channel)->pending.size(); }

    LogCapture log;
    std::shared_ptr<RecordingSender> sender = std::make_shared<RecordingSender> (false);
    Offline offline { nullptr };
};

float square (int, int i) { return i % 2 == 0 ? 1.0f : -1.0f; }
} // namespace

// How many samples make one overview point, and how the points fold out of the decoded samples.
TEST (OfflineWaveformTest, PointsFoldFromTheDecodedSamples)
{
    EXPECT_EQ (OfflineChanIn::samplesPerPointFor (14400000, 517), 27852);
    EXPECT_EQ (OfflineChanIn::samplesPerPointFor (516, 517), 0) << "shorter than the overview";
    EXPECT_EQ (OfflineChanIn::samplesPerPointFor (14400000, 0), 0) << "no overview size";

    struct Case
    {
        int perPoint, samples;
        size_t points, left;
    };
    for (const auto& c : { Case { 928, 4096, 4, 384 }, Case { 0, 4096, 0, 0 }, Case { 1000, 1000, 0, 1000 } })
    {
        SCOPED_TRACE (std::to_string (c.perPoint) + " per point, " + std::to_string (c.samples));
        OfflineChanIn chan (48000.0, c.perPoint);
        std::vector<float> samples ((size_t) c.samples);
        for (int i = 0; i < c.samples; ++i)
            samples[(size_t) i] = (float) std::sin (i * 0.01) * (float) (i / 1000 + 1) * 0.1f;
        chan.addSamples (samples.data(), samples.size());
        ASSERT_EQ (chan.points.size(), c.points);
        EXPECT_EQ (chan.getDisplayFifoSize(), c.left);
        EXPECT_EQ (chan.pending.size(), (size_t) c.samples);
        EXPECT_EQ (chan.received.load(), (uint64_t) c.samples);
        for (size_t p = 0; p < chan.points.size(); ++p)
        {
            const auto first = samples.begin() + (long) (p * (size_t) c.perPoint);
            const auto [lo, hi] = std::minmax_element (first, first + c.perPoint);
            EXPECT_EQ (chan.points[p], std::make_pair (*lo, *hi)) << p;
        }
    }

    // Packets: decoded samples, an undecodable one stands in as one frame of silence, an empty
    // one adds nothing.
    OfflineChanIn chan (48000.0, 0);
    const auto packets = packetsOf (std::vector<float> (1080, 0.25f));
    ASSERT_EQ (packets.size(), 2u);
    EXPECT_EQ (chan.add (packets[0].data(), (int) packets[0].size()), OfflineChanIn::Added::decoded);
    std::string broken (packets[1].size(), '\x5a');
    EXPECT_EQ (chan.add (broken.data(), (int) broken.size()), OfflineChanIn::Added::silence);
    EXPECT_EQ (chan.add (nullptr, 0), OfflineChanIn::Added::empty);
    EXPECT_EQ (chan.add (packets[1].data(), (int) packets[1].size()), OfflineChanIn::Added::decoded);
    ASSERT_EQ (chan.pending.size(), 1620u);
    EXPECT_EQ (chan.pending[539], 0.25f);
    EXPECT_EQ (chan.pending[540], 0.0f);
    EXPECT_EQ (chan.pending[1079], 0.0f);
    EXPECT_EQ (chan.pending[1080], 0.25f) << "the decoder recovered";
    EXPECT_EQ (chan.stoodIn, 1u);
}

// Stereo writes only what both channels hold; mono writes at once; a channel outside the result
// changes nothing. The file then holds exactly the frames both channels had.
TEST (OfflineWaveformTest, OnlyWhatEveryChannelHoldsIsWritten)
{
    std::vector<float> a (4096), b (4096);
    for (int i = 0; i < 4096; ++i)
    {
        a[(size_t) i] = (float) ((i % 200) - 100) / 128.0f;
        b[(size_t) i] = (float) (100 - (i % 300)) / 256.0f;
    }
    const auto left = packetsOf (a), right = packetsOf (b);

    Engine stereo (2, 20000, square, true);
    ASSERT_EQ (stereo.offline.getState(), Offline::RECEIVING);
    for (const auto& p : left)
        stereo.offline.receiveMsg (audioMsg (0, p));
    EXPECT_EQ (stereo.pending (0), 4096u) << "nothing written while channel 1 holds nothing";
    for (int bad : { -1, 2 })
        stereo.offline.receiveMsg (audioMsg (bad, left[0]));
    EXPECT_EQ (stereo.offline.getResultChannel (0)->received.load(), 4096u);
    EXPECT_EQ (stereo.offline.getResultChannel (1)->received.load(), 0u);
    for (const auto& p : right)
        stereo.offline.receiveMsg (audioMsg (1, p));
    EXPECT_EQ (stereo.pending (0), 0u);
    EXPECT_EQ (stereo.pending (1), 0u);
    stereo.offline.receiveMsg (commandMsg (ClientAudio::msg_offline::OFFLINE_PROCESS_DONE));
    ASSERT_EQ (stereo.offline.getState(), Offline::PROCESSED);
    const auto wave = RiffWave::read (stereo.offline.getProcessedFile());
    ASSERT_EQ (wave.error, "");
    ASSERT_EQ (wave.frames, 4096u);
    for (int i = 0; i < 4096; ++i)
    {
        ASSERT_EQ (wave.samples[0][(size_t) i], (int32_t) std::lround (a[(size_t) i] * 8388608.0)) << i;
        ASSERT_EQ (wave.samples[1][(size_t) i], (int32_t) std::lround (b[(size_t) i] * 8388608.0)) << i;
    }

    Engine mono (1, 20000, square, true);
    for (const auto& p : left)
    {
        mono.offline.receiveMsg (audioMsg (0, p));
        EXPECT_EQ (mono.pending (0), 0u);
    }
    mono.offline.receiveMsg (audioMsg (1, left[0]));
    EXPECT_EQ (mono.offline.getResultChannel (0)->received.load(), 4096u);
}

// The bands: one channel fills the height around 30, two sit around 15 and 43.
TEST (OfflineWaveformTest, BandsAndStrokes)
{
    const auto one = OfflineWaveform::Bands::forChannels (1, 60);
    EXPECT_EQ (one.band, 60);
    EXPECT_EQ (one.half, 30);
    EXPECT_EQ (one.scale, 30.0f);
    EXPECT_EQ (one.centreOf (0), 30.0f);
    const auto two = OfflineWaveform::Bands::forChannels (2, 60);
    EXPECT_EQ (two.band, 30);
    EXPECT_EQ (two.scale, 15.0f);
    EXPECT_EQ (two.centreOf (0), 15.0f);
    EXPECT_EQ (two.centreOf (1), 43.0f);

    juce::Path path;
    OfflineWaveform::addChannel (path, { { -1.0f, 1.0f }, { -0.5f, 0.5f }, { 0.0f, 0.0f } }, 2, one.centreOf (0), one.scale);
    EXPECT_EQ (path.getBounds(), juce::Rectangle<float> (0.0f, 0.0f, 1.0f, 60.0f)) << "1.0 at y 0, -1.0 at y 60, x below the width";
    juce::Path none;
    OfflineWaveform::addChannel (none, {}, 517, 30.0f, 30.0f);
    EXPECT_TRUE (none.isEmpty());
}

// The raw file read back in slices of sent / points samples; the rest is not shown; a raw file
// shorter than what was sent gives fewer points, each a real one.
TEST (OfflineWaveformTest, TheUploadIsReadBackInSlices)
{
    PrivateFolder folder;
    ASSERT_TRUE (folder.create());
    const int total = 1000000;
    OfflineChanOut chan (48000.0, folder, 0, (size_t) total);
    std::vector<float> samples ((size_t) total);
    for (int i = 0; i < total; ++i)
        samples[(size_t) i] = i >= 999878 ? 1.0f : (float) (i % 1934) / 2000.0f - (float) (i / 1934) / 1000.0f;
    ASSERT_EQ (chan.queue.push (samples.data(), samples.size()), samples.size());
    CodecPackets packets;
    while (chan.retrieve (packets, OfflineChanOut::maxRetrieve))
        packets.clear();
    ASSERT_EQ (chan.sent.load(), (uint64_t) total);

    EXPECT_TRUE (chan.getMinMax (0).empty());
    EXPECT_TRUE (chan.getMinMax (total + 1).empty()) << "fewer samples than points";
    const auto points = chan.getMinMax (517); // stride 1934: the last 122 samples are not shown
    ASSERT_EQ (points.size(), 517u);
    for (size_t p = 0; p < points.size(); ++p)
    {
        const auto first = samples.begin() + (long) (p * 1934);
        const auto [lo, hi] = std::minmax_element (first, first + 1934);
        ASSERT_EQ (points[p], std::make_pair (*lo, *hi)) << p;
    }

    ASSERT_EQ (::truncate (chan.getRawFile().getFullPathName().toRawUTF8(), (off_t) (100 * 1934 + 5) * 4), 0);
    const auto fewer = chan.getMinMax (517);
    ASSERT_EQ (fewer.size(), 100u);
    EXPECT_EQ (fewer.back(), points[99]);
}

// The raw file holds every sample in order whatever the retrieves' sizes: some fill its buffer
// part-way, some go to the file straight past it, whole or with a rest left buffered.
TEST (OfflineWaveformTest, TheRawFileKeepsEverySampleInOrder)
{
    PrivateFolder folder;
    ASSERT_TRUE (folder.create());
    const std::vector<int> sizes { 3, 16384, 4096, 4096, 5000, 16384, 1, 12000, 4095 };
    std::vector<float> samples;
    for (int n : sizes)
        for (int i = 0; i < n; ++i)
            samples.push_back ((float) samples.size() / 100000.0f - 0.5f);
    OfflineChanOut chan (48000.0, folder, 0, samples.size());
    ASSERT_EQ (chan.queue.push (samples.data(), samples.size()), samples.size());
    CodecPackets packets;
    for (int n : sizes)
        ASSERT_TRUE (chan.retrieve (packets, n));
    chan.flush (packets);

    juce::MemoryBlock raw;
    ASSERT_TRUE (chan.getRawFile().loadFileAsData (raw));
    ASSERT_EQ (raw.getSize(), samples.size() * sizeof (float));
    EXPECT_EQ (std::memcmp (raw.getData(), samples.data(), raw.getSize()), 0);
}

// The overview of the upload at CAPTURE_COMPLETE and of the result at PROCESS_COMPLETE: two
// channels in two bands; a take shorter than the overview not drawn; a result channel with two
// points skipped and the next drawn in the first band.
TEST (OfflineWaveformTest, TheOverviewShowsUploadAndResult)
{
    Engine captured (2, 20000, [] (int c, int i) { return (i % 2 == 0 ? 1.0f : -1.0f) * (c == 0 ? 1.0f : 0.5f); }, false);
    ASSERT_EQ (captured.offline.getState(), Offline::CAPTURED);
    EXPECT_EQ (captured.pathBounds(), juce::Rectangle<float> (0.0f, 0.0f, 516.0f, 50.5f)) << "0 to 30, then 43 -+ 7.5";

    Engine shortTake (1, 516, square, false);
    EXPECT_TRUE (shortTake.pathEmpty());
    Engine noSize (1, 20000, square, false, 0, 0);
    EXPECT_TRUE (noSize.pathEmpty());

    // 517 x 100 samples uploaded: 100 per point. Channel 0 gets two points' worth, channel 1 many.
    Engine processed (2, 51700, square, true);
    ASSERT_EQ (processed.offline.getState(), Offline::RECEIVING);
    std::vector<float> few (250, 0.1f), many (5000);
    for (size_t i = 0; i < many.size(); ++i)
        many[i] = i % 2 == 0 ? 0.5f : -0.5f;
    for (const auto& p : packetsOf (few))
        processed.offline.receiveMsg (audioMsg (0, p));
    for (const auto& p : packetsOf (many))
        processed.offline.receiveMsg (audioMsg (1, p));
    EXPECT_EQ (processed.offline.getResultChannel (0)->points.size(), 2u);
    EXPECT_EQ (processed.offline.getResultChannel (1)->points.size(), 49u);
    processed.offline.receiveMsg (commandMsg (ClientAudio::msg_offline::OFFLINE_PROCESS_DONE));
    ASSERT_EQ (processed.offline.getState(), Offline::PROCESSED);
    EXPECT_EQ (processed.pathBounds(), juce::Rectangle<float> (0.0f, 7.5f, 48.0f, 15.0f)) << "channel 1 in the first band, 15 -+ 7.5";
}
