// What the offline engine makes of a server that sends its result wrong, and of a result file
// that cannot be written: a result is either complete and exact, or "offline error" and IDLE with
// nothing left behind; never PROCESSED with a broken file.
#include <gtest/gtest.h>

#include "codec/Codec.h"
#include "helpers/OfflineResultRoad.h"
#include "helpers/RecordingSender.h"
#include "helpers/RiffWave.h"
#include "offline/OfflineChanIn.h"
#include "offline/OfflineTexts.h"
#include "protocol/Messages.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace tessivar::test;

namespace
{
std::vector<char> bytesOf (const juce::File& f)
{
    juce::MemoryBlock block;
    f.loadFileAsData (block);
    return { (const char*) block.getData(), (const char*) block.getData() + block.getSize() };
}

/** Waits until the stand-in has told how its n-th result ended; returns that line. */
std::string resultEnd (ResultRoad& road, int n)
{
    const auto lines = road.s.server.waitForRecord ({ "\"type\":\"OFFLINE_RESULT_END\"", "\"result\":" + std::to_string (n) + "," },
                                                    1, std::chrono::seconds (10));
    return lines.empty() ? std::string() : lines.front();
}
} // namespace

// One two-second take processed again and again, each time with another fault of the server's;
// the runaway channel comes last, since it ends the result.
TEST (OfflineFaultTest, EveryServerFaultEndsInAnExactResultOrAnError)
{
    ResultRoad road;
    ASSERT_TRUE (road.capture (48000.0, 2.0, 9));
    constexpr size_t frames = 178, frameSize = OfflineChanIn::frameSamples; // 96000 samples in 540-sample frames

    struct Case
    {
        const char* fault;
        Offline::State end;
    };
    const Case cases[] = {
        { "audio-after-end", Offline::PROCESSED }, { "corrupt-frame", Offline::PROCESSED },
        { "early-end", Offline::PROCESSED },       { "bad-channel", Offline::PROCESSED },
        { "unknown-command", Offline::PROCESSED }, { "unequal-lengths", Offline::PROCESSED },
        { "runaway", Offline::IDLE },
    };
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fault);
        ASSERT_TRUE (road.s.server.control (std::string ("offline-result-fault ") + c.fault));
        road.s.log.clear();
        const int errorsBefore = road.texts.count (OfflineText::offlineError);
        const auto state = road.process (48000.0, c.end);
        ++n;
        ASSERT_EQ (state, c.end);
        const auto end = resultEnd (road, n);
        road.s.drain();

        auto sent = road.sent (n);
        ASSERT_EQ (sent.error, "");
        if (c.end == Offline::IDLE)
        {
            EXPECT_TRUE (pumpUntil ([&] { return road.texts.count (OfflineText::offlineError) == errorsBefore + 1; }));
            EXPECT_EQ (road.s.log.countStartingWith (juce::String (" ") + OfflineText::resultFailed), 1);
            EXPECT_EQ (road.s.session.offline.getProcessedFile(), juce::File());
            EXPECT_NE (end.find ("\"how\":\"stopped\""), std::string::npos) << "command 0 stopped the sending: " << end;
            EXPECT_TRUE (road.s.server.waitForRecord ({ "\"dir\":\"in\"", "\"type\":\"OFFLINE\"", "\"cmd\":0" }).size() == 1);
            continue;
        }

        const auto file = road.s.session.offline.getProcessedFile();
        const auto bytes = bytesOf (file);
        const auto wave = RiffWave::read (file);
        ASSERT_EQ (wave.error, "");
        pumpUntil ([] { return false; }, 20);
        EXPECT_EQ (road.texts.count (OfflineText::offlineError), errorsBefore);
        const std::string fault = c.fault;
        if (fault == "corrupt-frame")
        {
            // Silence stands in for the bad frame: the length holds and channel 1 stays in step.
            ASSERT_EQ (wave.frames, sent.frames);
            auto expected = sent.samples;
            std::fill_n (expected[0].begin() + (long) (frames / 2 * frameSize), frameSize, 0);
            expectSameSamples (wave, expected);
            EXPECT_EQ (road.s.log.countStartingWith (juce::String (" ") + OfflineText::resultStoodIn), 1);
        }
        else if (fault == "early-end")
        {
            EXPECT_EQ (wave.frames, frames / 2 * frameSize);
            EXPECT_EQ (road.s.log.countStartingWith (juce::String (" ") + OfflineText::resultShort), 2);
        }
        else if (fault == "unequal-lengths")
        {
            // What both channels hold is written; the longer channel's rest is not.
            const size_t shorter = (frames - frames / 10) * frameSize;
            ASSERT_EQ (wave.frames, shorter);
            for (auto& channel : sent.samples)
                channel.resize (shorter);
            expectSameSamples (wave, sent.samples);
        }
        else
        {
            expectSameSamples (wave, sent.samples);
        }

        // Audio after the end, when there is any, changes no byte.
        std::this_thread::sleep_for (std::chrono::milliseconds (100));
        road.s.drain();
        EXPECT_EQ (bytesOf (file), bytes);
        EXPECT_EQ (road.s.session.offline.getState(), Offline::PROCESSED);
    }
}

// A private folder that takes no result file: "offline error" and IDLE at once, no PROCESSED.
TEST (OfflineFaultTest, AResultWithoutAFileIsAnError)
{
    ResultRoad road;
    ASSERT_TRUE (road.capture (48000.0, 1.0, 10));
    const auto folder = road.s.session.offline.getPrivateFolder();
    ASSERT_TRUE (folder.isDirectory());
    // Root writes into any folder: there the folder is taken away instead.
    if (::geteuid() == 0)
        ASSERT_TRUE (folder.deleteRecursively());
    else
        ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0500), 0);

    road.s.session.offline.processEvent (Offline::START_PROCESSING);
    EXPECT_EQ (road.s.session.offline.getState(), Offline::IDLE);
    ASSERT_TRUE (pumpUntil ([&] { return road.texts.count (OfflineText::processingStop) == 1; }));
    const auto all = road.texts.all();
    const auto error = std::find (all.begin(), all.end(), OfflineText::offlineError);
    ASSERT_NE (error, all.end());
    EXPECT_EQ (std::count (all.begin(), all.end(), OfflineText::processingStart), 1);
    EXPECT_EQ (road.s.log.countStartingWith (juce::String (" ") + OfflineText::resultFailed + OfflineText::resultNoFile), 1);
    EXPECT_EQ (road.s.session.offline.getNumResultChannels(), 0);
    EXPECT_TRUE (road.s.server.waitForRecord ({ "\"dir\":\"in\"", "\"type\":\"OFFLINE\"", "\"cmd\":0" }).size() == 1);
    ::chmod (folder.getFullPathName().toRawUTF8(), 0700);
}

// The connection lost half-way: the result file, its writer and (until the Session's reset) its
// channels stay; the file goes with the engine.
TEST (OfflineFaultTest, ALostConnectionLeavesTheResultUntilTheEngineGoes)
{
    juce::File file;
    {
        ResultRoad road ({ "--offline-result-fault", "drop" });
        ASSERT_TRUE (road.capture (48000.0, 2.0, 11));
        road.s.session.offline.outputRate = 48000.0;
        road.s.session.offline.processEvent (Offline::START_PROCESSING);
        ASSERT_TRUE (pumpUntil ([&] { return road.s.session.offline.getState() == Offline::DISCONNECTED; }, 10000));
        road.s.drain();
        file = road.s.session.offline.getProcessedFile();
        EXPECT_TRUE (file.existsAsFile());
        EXPECT_EQ (road.s.session.offline.getNumResultChannels(), 0) << "the Session's reset drops the channels";
        EXPECT_EQ (road.texts.count (OfflineText::offlineError), 0);
        pumpUntil ([&] { return road.texts.count (OfflineText::offlineDisconnected) == 1; });
        EXPECT_EQ (road.texts.count (OfflineText::processingStop), 0);
    }
    EXPECT_FALSE (file.exists());
}

// CANCEL from the message thread while the result arrives on the Session thread (paced at real
// time, so that it is under way): IDLE, the file gone, the server told to stop. Run under
// ThreadSanitizer this shows that neither thread frees what the other uses.
TEST (OfflineFaultTest, CancelWhileTheResultArrives)
{
    ResultRoad road ({ "--offline-pace", "realtime" });
    ASSERT_TRUE (road.capture (48000.0, 3.0, 12));
    road.s.session.offline.outputRate = 48000.0;
    road.s.session.offline.processEvent (Offline::START_PROCESSING);
    ASSERT_TRUE (pumpUntil ([&] {
        const auto chan = road.s.session.offline.getResultChannel (1);
        return chan != nullptr && chan->received.load() > 20000;
    }));
    const auto file = road.s.session.offline.getProcessedFile();
    road.s.session.offline.processEvent (Offline::CANCEL);
    EXPECT_EQ (road.s.session.offline.getState(), Offline::IDLE);
    EXPECT_FALSE (file.exists());
    EXPECT_NE (resultEnd (road, 1).find ("\"how\":\"stopped\""), std::string::npos);
    road.s.drain();
    EXPECT_EQ (road.s.session.offline.getState(), Offline::IDLE);
    EXPECT_EQ (road.texts.count (OfflineText::offlineError), 0);
}

// A disk that fills while the result is written (a file-size limit in a child process that
// ignores SIGXFSZ, so that writes fail with EFBIG): "offline error", IDLE, the file gone, the
// cause logged once.
TEST (OfflineFaultTest, ADiskThatFillsEndsInAnError)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (
        {
            std::signal (SIGXFSZ, SIG_IGN);
            LogCapture log;
            auto sender = std::make_shared<RecordingSender> (false);
            sender->start();
            BroadcastLog texts;
            int code = 0;
            {
                Offline offline (nullptr);
                offline.addActionListener (&texts);
                offline.setSender (sender);
                offline.setCaptureQueueCapacity (1 << 16);
                offline.reset (2, 2, 48000.0);
                for (auto e : { Offline::CONNECT, Offline::LOAD_START, Offline::LOAD_STOP, Offline::CAPTURE_COMPLETE })
                    offline.processEvent (e);
                offline.expectedOutputLength = 480000;

                struct rlimit small {};
                ::getrlimit (RLIMIT_FSIZE, &small);
                small.rlim_cur = 256 * 1024;
                ::setrlimit (RLIMIT_FSIZE, &small);

                offline.processEvent (Offline::START_PROCESSING);
                const auto file = offline.getProcessedFile();
                Codec codec (48000.0, FLAC, BIT_DEPTH_24, BIT_RATE_LOSSLESS);
                std::vector<float> samples (48000, 0.25f);
                CodecPackets packets;
                codec.Encode (samples.data(), (int) samples.size(), packets);
                for (int second = 0; second < 5 && offline.getState() == Offline::RECEIVING; ++second)
                    for (const auto& p : packets)
                        for (int ch = 0; ch < 2; ++ch)
                            offline.receiveMsg (Messages::makeOfflineAudio (ch, p->data(), p->size()));
                auto done = std::make_shared<ClientAudio::msg_base>();
                done->set_msg_type (ClientAudio::msg_base::OFFLINE);
                done->mutable_offline()->set_cmd (ClientAudio::msg_offline::OFFLINE_PROCESS_DONE);
                offline.receiveMsg (done);

                juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
                if (offline.getState() != Offline::IDLE)
                    code = 1;
                else if (texts.count (OfflineText::offlineError) != 1 || texts.count (OfflineText::processingStop) != 1)
                    code = 2;
                else if (file.exists())
                    code = 3;
                else if (log.countStartingWith (juce::String (" ") + OfflineText::resultFailed) != 1 || log.count (" offline, result abandoned: File too large") != 1)
                    code = 4;
                offline.removeActionListener (&texts);
                offline.setSender (nullptr);
            }
            std::_Exit (code);
        },
        ::testing::ExitedWithCode (0), "");
}
