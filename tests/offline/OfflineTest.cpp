// The offline engine's side towards the Session: events, reset, received commands and the
// offline commands it writes.
#include <gtest/gtest.h>

#include "helpers/LogCapture.h"
#include "helpers/RecordingSender.h"
#include "offline/Offline.h"
#include "offline/OfflineTexts.h"

#include <algorithm>

using tessivar::test::LogCapture;
using tessivar::test::RecordingSender;
using Msg = ClientAudio::msg_base;

namespace
{
struct Texts : juce::ActionListener
{
    void actionListenerCallback (const juce::String& t) override { texts.push_back (t.toStdString()); }
    std::vector<std::string> texts;
};

void pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil (30); }
} // namespace

TEST (OfflineTest, ConnectAndDisconnectMoveTheStateAndBroadcast)
{
    LogCapture log;
    Offline offline (nullptr);
    Texts texts;
    offline.addActionListener (&texts);
    EXPECT_EQ (offline.getState(), Offline::DISCONNECTED);

    offline.processEvent (Offline::CONNECT);
    EXPECT_EQ (offline.getState(), Offline::IDLE);
    offline.processEvent (Offline::CONNECT); // no change once connected
    offline.processEvent (Offline::PLAYBACK_STOP); // not capturing: ignored
    EXPECT_EQ (offline.getState(), Offline::IDLE);
    offline.processEvent (Offline::DISCONNECT);
    EXPECT_EQ (offline.getState(), Offline::DISCONNECTED);
    pump();

    EXPECT_EQ (texts.texts, (std::vector<std::string> { OfflineText::offlineConnected, OfflineText::offlineDisconnected }));
    EXPECT_TRUE (log.contains (" offline, received event: CONNECT"));
    EXPECT_TRUE (log.contains (" offline, received event: PLAYBACK_STOP"));
    offline.removeActionListener (&texts);
}

TEST (OfflineTest, ResetTakesTheHostSettingsAndTheUploadCarriesTheRate)
{
    LogCapture log;
    Offline offline (nullptr);
    offline.reset (1, 2, 44100.7);
    EXPECT_TRUE (log.contains (" offline, reset, state: DISCONNECTED, numInputChannels: 1, numOutputChannels: 2"));
    EXPECT_EQ (offline.getNumInputChannels(), 1);

    offline.sendOfflineCmd (ClientAudio::msg_offline::OFFLINE_UPLOAD, false); // no sender: nothing
    EXPECT_FALSE (log.contains (" offline, send cmd: 1"));

    auto sender = std::make_shared<RecordingSender> (false);
    sender->start();
    offline.setSender (sender);
    offline.sendOfflineCmd (ClientAudio::msg_offline::OFFLINE_UPLOAD, true);
    offline.sendOfflineCmd (ClientAudio::msg_offline::OFFLINE_CAPTURE_DONE, true);
    ASSERT_TRUE (sender->waitForWrites (2));

    const auto payloads = sender->writtenPayloads();
    Msg upload, unknown;
    ASSERT_TRUE (upload.ParseFromString (payloads[0]));
    ASSERT_TRUE (unknown.ParseFromString (payloads[1]));
    EXPECT_EQ (upload.offline().cmd(), ClientAudio::msg_offline::OFFLINE_UPLOAD);
    EXPECT_EQ (upload.offline().capture_rate(), 44100);
    EXPECT_EQ (unknown.offline().cmd(), ClientAudio::msg_offline::OFFLINE_CAPTURE_DONE);
    EXPECT_EQ (unknown.offline().capture_rate(), 0);
    EXPECT_TRUE (log.contains (" offline, send cmd: 1"));
    EXPECT_TRUE (log.contains (" offline, send cmd, unknown cmd"));

    offline.setSender (nullptr);
}

TEST (OfflineTest, ReceivedCommandsRaiseTheirEvents)
{
    LogCapture log;
    Offline offline (nullptr);

    auto command = [] (int cmd, bool wrongMember) {
        auto m = std::make_shared<Msg>();
        m->set_msg_type (Msg::OFFLINE);
        if (wrongMember)
            m->mutable_audio();
        else
            m->mutable_offline()->set_cmd ((ClientAudio::msg_offline::offline_cmd_e) cmd);
        return m;
    };

    offline.receiveMsg (command (3, false));
    EXPECT_TRUE (log.contains (" offline, received event: CAPTURE_COMPLETE"));
    EXPECT_TRUE (log.contains (" offline, capture complete"));
    offline.receiveMsg (command (5, false));
    EXPECT_TRUE (log.contains (" offline, process complete"));

    log.clear();
    offline.receiveMsg (command (3, true)); // default instance: command 0
    offline.receiveMsg (command (1, false));
    offline.receiveMsg (nullptr);
    EXPECT_TRUE (log.lines().empty());
}

// The capture channels exist while the engine is armed, so that a playback start on the audio
// thread only switches the state; the channels follow a reset while armed and stay put while
// capturing, and capture() hands over what follows the back-off.
TEST (OfflineTest, ArmingMakesTheCaptureChannelsThatAPlaybackStartFills)
{
    LogCapture log;
    Offline offline (nullptr);
    offline.setCaptureQueueCapacity (5);
    Texts texts;
    offline.addActionListener (&texts);
    auto sender = std::make_shared<RecordingSender> (false);
    sender->start();
    offline.setSender (sender);
    auto numChannels = [&offline] {
        int n = 0;
        while (offline.getCaptureChannel (n) != nullptr)
            ++n;
        return n;
    };

    offline.reset (1, 2, 48000.0);
    offline.processEvent (Offline::ARM); // not connected: ignored
    EXPECT_EQ (numChannels(), 0);
    offline.processEvent (Offline::CONNECT);
    offline.processEvent (Offline::ARM);
    EXPECT_EQ (offline.getState(), Offline::ARMED);
    EXPECT_EQ (numChannels(), 1);
    offline.reset (2, 2, 48000.0);
    EXPECT_EQ (numChannels(), 2);
    offline.processEvent (Offline::DISARM);
    EXPECT_EQ (offline.getState(), Offline::IDLE);
    EXPECT_EQ (numChannels(), 0);

    offline.processEvent (Offline::ARM);
    const float left[] = { 1.0f, 2.0f, 3.0f, 4.0f }, right[] = { 5.0f, 6.0f, 7.0f, 8.0f };
    const float* const block[] = { left, right };
    offline.capture (block, 2, 0, 4); // armed, not capturing: nothing
    EXPECT_EQ (offline.getCaptureChannel (0)->pushed.load(), 0u);

    offline.processEvent (Offline::PLAYBACK_START);
    EXPECT_EQ (offline.getState(), Offline::CAPTURING);
    offline.reset (1, 1, 96000.0); // capturing: no change
    EXPECT_EQ (numChannels(), 2);
    offline.capture (block, 2, 1, 4);
    offline.capture (block, 1, 4, 4); // all of it backed off; and one channel only
    offline.capture (block, 1, 1, 4); // the first channel's queue fills: its last sample is dropped, but counted
    const std::vector<float> expected[] = { { 2.0f, 3.0f, 4.0f, 2.0f, 3.0f }, { 6.0f, 7.0f, 8.0f } };
    for (int ch = 0; ch < 2; ++ch)
    {
        SCOPED_TRACE (ch);
        auto chan = offline.getCaptureChannel (ch);
        EXPECT_EQ (chan->pushed.load(), ch == 0 ? 6u : 3u);
        std::vector<float> got (6);
        got.resize (chan->queue.pop (got.data(), got.size()));
        EXPECT_EQ (got, expected[ch]);
    }

    // The start queues the upload command with the capture rate and is broadcast.
    ASSERT_TRUE (sender->waitForWrites (1));
    Msg upload;
    ASSERT_TRUE (upload.ParseFromString (sender->writtenPayloads().at (0)));
    EXPECT_EQ (upload.offline().cmd(), ClientAudio::msg_offline::OFFLINE_UPLOAD);
    EXPECT_EQ (upload.offline().capture_rate(), 48000);
    pump();
    EXPECT_NE (std::find (texts.texts.begin(), texts.texts.end(), OfflineText::captureStart), texts.texts.end());

    offline.setSender (nullptr);
    offline.removeActionListener (&texts);
}
