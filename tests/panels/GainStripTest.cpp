// The gain and meter strips beside a unit's panel: the faders and link switch bound to a rack
// slot's gain parameters, the faders following each other while linked, the move to another
// slot, a strip of a slot without parameters, and the meters polled from the Session while the
// stand-in audio server sends slot meters beside the streamed audio.
#include <gtest/gtest.h>

#include "Artwork.h"
#include "helpers/LogCapture.h"
#include "helpers/ArtworkProbe.h"
#include "helpers/PanelTestKit.h"
#include "helpers/ProcessorServer.h"
#include "helpers/ScriptedPlayHead.h"
#include "params/PanelParams.h"
#include "rack/MonoMeterGainComp.h"
#include "rack/StereoMeterGainComp.h"

#include <cmath>
#include <map>

using namespace tessivar::test;

namespace
{
/** The plug-in's processor beside a stand-in server that sends slot meters, with a host that
    plays blocks of a sine on the test's thread (which also runs the message loop). */
struct GainStripFixture : ProcessorServer
{
    static constexpr double rate = 48000.0;
    static constexpr int block = 512;

    GainStripFixture() : ProcessorServer ({ "--session" })
    {
        processor.setPlayHead (&head);
        session().userSettings.setSetting ("delaySize", -1); // so that the choice below is a change
        session().setDelay (UserSettings::delay150ms);
        session().setHostSettings (rate, block, 2, 2);
        session().reset (true);
    }

    ~GainStripFixture() { processor.setPlayHead (nullptr); }

    /** Plays `ms` of audio in real time, block by block. */
    void play (int ms)
    {
        juce::AudioBuffer<float> buffer (2, block);
        for (int b = 0; b < (int) (rate * ms / 1000.0 / block); ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block; ++i)
                    buffer.setSample (ch, i, 0.25f * std::sin (0.02f * (float) (head.position + i)));
            session().processBlock (buffer, false);
            head.position += block;
            pumpMessages ((int) (1000.0 * block / rate));
        }
    }

    /** A slot parameter's value in its own range. */
    float slotValue (const juce::String& id)
    {
        auto* p = store().getParameter (id);
        return p->convertFrom0to1 (p->getValue());
    }

    void setSlotValue (const juce::String& id, float value)
    {
        auto* p = store().getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    /** Every slot parameter's normalised value, by id. */
    std::map<juce::String, float> allSlotValues()
    {
        std::map<juce::String, float> values;
        for (const auto& ids : PanelParams::audioParamIds)
            for (const auto& id : { ids.inOut, ids.mix, ids.link, ids.ms, ids.gainLeft, ids.gainRight, ids.gainLink })
                values[id] = store().getParameter (id)->getValue();
        return values;
    }

    /** The gains of the slot's SET_AUDIO_LINK records that reached the stand-in. */
    std::vector<std::pair<double, double>> sentGains (int slot)
    {
        std::vector<std::pair<double, double>> gains;
        for (const auto& line : server.recordLinesWith ({ "\"type\":\"SET_AUDIO_LINK\"", "\"slot\":" + std::to_string (slot) + "," }))
            gains.emplace_back (field (line, "gain_left"), field (line, "gain_right"));
        return gains;
    }

    ScriptedPlayHead head { true };
};

const PanelParams::AudioParamIds& idsOf (int slot) { return PanelParams::audioParamIds[(size_t) slot]; }

/** The strip placed as a title bar places it, and shown. */
template <typename Strip>
std::unique_ptr<Strip> makeStrip (GainStripFixture& f, int slot)
{
    auto strip = std::make_unique<Strip> (slot, &f.session());
    strip->setBounds (4, 7, 129, 309);
    strip->setVisible (true);
    return strip;
}
} // namespace

// A new stereo strip is linked: either fader moves the other and both gains, which reach the
// server as linear factors; the link switch and the host's automation, step by step.
TEST (GainStripTest, StereoFadersFollowEachOtherWhileLinked)
{
    GainStripFixture f;
    ASSERT_TRUE (f.connect());
    auto strip = makeStrip<StereoMeterGainComp> (f, 2);
    const auto& ids = idsOf (2);
    ASSERT_TRUE (strip->linkSwitch.getToggleState()) << "Gain Link starts on";

    struct Step
    {
        const char* name;
        std::function<void()> act;
        float left, right;
        bool linked;
    };
    const Step steps[] = {
        { "the right fader to +6 moves the left one", [&] { strip->rightFader.setValue (6.0, juce::sendNotificationSync); }, 6.0f, 6.0f, true },
        { "the left fader to -4 moves the right one", [&] { strip->leftFader.setValue (-4.0, juce::sendNotificationSync); }, -4.0f, -4.0f, true },
        { "link off", [&] { click (strip->linkSwitch); }, -4.0f, -4.0f, false },
        { "unlinked, the right fader moves alone", [&] { strip->rightFader.setValue (9.0, juce::sendNotificationSync); }, -4.0f, 9.0f, false },
        { "link on: the right fader takes the left's value", [&] { click (strip->linkSwitch); }, -4.0f, -4.0f, true },
        { "automated Gain Right moves the left fader", [&] { f.setSlotValue (ids.gainRight, 12.5f); }, 12.5f, 12.5f, true },
        { "link off by the host moves nothing", [&] { f.setSlotValue (ids.gainLink, 0.0f); }, 12.5f, 12.5f, false },
        { "unlinked automation of Gain Left", [&] { f.setSlotValue (ids.gainLeft, -20.0f); }, -20.0f, 12.5f, false },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        step.act();
        pumpMessages (60);
        EXPECT_FLOAT_EQ ((float) strip->leftFader.getValue(), step.left);
        EXPECT_FLOAT_EQ ((float) strip->rightFader.getValue(), step.right);
        EXPECT_FLOAT_EQ (f.slotValue (ids.gainLeft), step.left);
        EXPECT_FLOAT_EQ (f.slotValue (ids.gainRight), step.right);
        EXPECT_EQ (strip->linkSwitch.getToggleState(), step.linked);
        EXPECT_EQ (f.slotValue (ids.gainLink), step.linked ? 1.0f : 0.0f);

        if (step.left == 6.0f && step.right == 6.0f)
        {
            // +6 dB on both channels reaches the server as the factor 10^(6/20).
            const auto sent = f.server.waitForRecord ({ "\"type\":\"SET_AUDIO_LINK\"", "\"slot\":2," });
            ASSERT_FALSE (sent.empty());
            // An earlier record of the slot may come first on a slow run: wait for the newest.
            waitUntil ([&] {
                const auto gains = f.sentGains (2);
                return ! gains.empty() && std::abs (gains.back().first - 1.995) < 0.001;
            });
            EXPECT_NEAR (f.sentGains (2).back().first, 1.995, 0.001);
            EXPECT_NEAR (f.sentGains (2).back().second, 1.995, 0.001);
        }
    }
    f.disconnect();
}

// The fader draws the frame of its gain: 0 at -20 dB, 60 at 0 dB, 119 at +20 dB, read back from
// a snapshot of the strip.
TEST (GainStripTest, FaderFramesFollowTheGain)
{
    GainStripFixture f;
    auto strip = makeStrip<StereoMeterGainComp> (f, 0);
    const auto tag = artworkTag ("fader_120f.png");
    for (const auto& [gain, frame] : { std::pair { -20.0f, 0 }, std::pair { 0.0f, 60 }, std::pair { 20.0f, 119 } })
    {
        SCOPED_TRACE (gain);
        f.setSlotValue (idsOf (0).gainLeft, gain);
        pumpMessages (40);
        EXPECT_EQ (strip->leftFader.getFrameIndex(), frame);
        EXPECT_EQ (readFrameCode (snapshot (*strip), strip->leftFader.getBounds()), (FrameCode { tag, frame }));
    }
}

// Mono: one meter and one fader shown; the right fader and the link switch are children of no
// size that stay bound (and travel on a move). Stereo: the layout of the plate.
TEST (GainStripTest, MonoAndStereoLayouts)
{
    GainStripFixture f;
    auto mono = makeStrip<MonoMeterGainComp> (f, 1);
    EXPECT_EQ (mono->leftMeter.getBounds(), juce::Rectangle<int> (43, 44, 5, 202));
    EXPECT_EQ (mono->leftFader.getBounds(), juce::Rectangle<int> (61, 52, 20, 203));
    EXPECT_TRUE (mono->leftMeter.isVisible() && mono->leftMeter.getParentComponent() == mono.get());
    EXPECT_EQ (mono->rightMeter.getParentComponent(), nullptr);
    for (juce::Component* hidden : { (juce::Component*) &mono->rightFader, (juce::Component*) &mono->linkSwitch })
    {
        EXPECT_EQ (hidden->getParentComponent(), mono.get());
        EXPECT_TRUE (hidden->getBounds().isEmpty());
    }
    EXPECT_EQ (mono->leftFader.getParamID(), idsOf (1).gainLeft);
    EXPECT_EQ (mono->rightFader.getParamID(), idsOf (1).gainRight);
    EXPECT_EQ (mono->linkSwitch.getParamID(), idsOf (1).gainLink);

    auto stereo = makeStrip<StereoMeterGainComp> (f, 1);
    EXPECT_EQ (stereo->leftMeter.getBounds(), juce::Rectangle<int> (26, 44, 5, 202));
    EXPECT_EQ (stereo->rightMeter.getBounds(), juce::Rectangle<int> (39, 44, 5, 202));
    EXPECT_EQ (stereo->leftFader.getBounds(), juce::Rectangle<int> (55, 52, 20, 203));
    EXPECT_EQ (stereo->rightFader.getBounds(), juce::Rectangle<int> (75, 52, 20, 203));
    EXPECT_EQ (stereo->linkSwitch.getBounds(), juce::Rectangle<int> (41, 275, 47, 26));
    EXPECT_EQ (stereo->linkSwitch.getBounds().getCentre(), juce::Point<int> (64, 288));

    saveRender (snapshot (*mono), "gain-strip-mono");
    saveRender (snapshot (*stereo), "gain-strip-stereo");
}

// A move carries the strip's three values to the new slot and leaves the old slot's alone; a
// move by 0 changes nothing; onto the slot behind the rack (9) the controls are disabled and
// bind nothing, and back from it they bind anew.
TEST (GainStripTest, MoveCarriesTheGainsAndALastSlotStripBindsNothing)
{
    GainStripFixture f;
    f.setSlotValue (idsOf (3).gainLeft, -5.0f);
    f.setSlotValue (idsOf (3).gainRight, 7.0f);
    f.setSlotValue (idsOf (3).gainLink, 0.0f);
    auto strip = makeStrip<StereoMeterGainComp> (f, 3);

    const auto before = f.allSlotValues();
    strip->move (0);
    pumpMessages (40);
    EXPECT_EQ (f.allSlotValues(), before) << "a move by 0";

    strip->move (1);
    pumpMessages (40);
    EXPECT_EQ (strip->getSlot(), 4);
    for (int slot : { 3, 4 })
    {
        SCOPED_TRACE (slot);
        EXPECT_FLOAT_EQ (f.slotValue (idsOf (slot).gainLeft), -5.0f);
        EXPECT_FLOAT_EQ (f.slotValue (idsOf (slot).gainRight), 7.0f);
        EXPECT_FLOAT_EQ (f.slotValue (idsOf (slot).gainLink), 0.0f);
    }
    strip->leftFader.setValue (3.0, juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (f.slotValue (idsOf (4).gainLeft), 3.0f);
    EXPECT_FLOAT_EQ (f.slotValue (idsOf (3).gainLeft), -5.0f) << "the old slot is no longer bound";

    // Slot 8, then slot 9: nothing to bind, and the controls change nothing.
    strip->move (4);
    strip->move (1);
    EXPECT_EQ (strip->getSlot(), 9);
    const auto parked = f.allSlotValues();
    for (juce::Component* c : { (juce::Component*) &strip->leftFader, (juce::Component*) &strip->rightFader, (juce::Component*) &strip->linkSwitch })
        EXPECT_FALSE (c->isEnabled());
    EXPECT_FALSE (strip->leftFader.isBound() || strip->rightFader.isBound() || strip->linkSwitch.isBound());
    click (strip->linkSwitch);
    drag (strip->leftFader, -80.0f);
    strip->rightFader.setValue (-12.0, juce::sendNotificationSync);
    pumpMessages (60);
    EXPECT_EQ (f.allSlotValues(), parked);

    // Back onto slot 8: a first binding, so the controls take slot 8's values.
    f.setSlotValue (idsOf (8).gainLeft, 11.0f);
    strip->move (-1);
    pumpMessages (40);
    EXPECT_TRUE (strip->leftFader.isEnabled() && strip->leftFader.isBound());
    EXPECT_FLOAT_EQ ((float) strip->leftFader.getValue(), 11.0f);
    EXPECT_FLOAT_EQ (f.slotValue (idsOf (8).gainLeft), 11.0f);
}

// The meters show what the server sent for the slot beside the audio, the clip lamp lit at a
// level of 1 or more, for a strip of slot 9 too; with the transport stopped both meters are
// empty and both lamps dark within one poll.
TEST (GainStripTest, MetersShowTheSlotWhilePlayingAndGoDarkWhenStopped)
{
    GainStripFixture f;
    ASSERT_TRUE (f.connect());
    f.play (400);
    auto strip = makeStrip<StereoMeterGainComp> (f, 3);
    auto lastStrip = makeStrip<MonoMeterGainComp> (f, 9);

    ASSERT_TRUE (f.server.control ("slot-meter 3 0.5 1.25"));
    ASSERT_TRUE (f.server.control ("slot-meter 9 0.3 0.0"));
    for (int waited = 0; waited < 5000 && f.session().getAudioIndicators (9).left == 0.0f; waited += 50)
        f.play (50);
    ASSERT_GT (f.session().getAudioIndicators (9).left, 0.0f) << "the slot meters arrived with the audio";
    // The strips poll every 30 ms; a slow build may take a few polls to show them.
    for (int waited = 0; waited < 3000 && (strip->rightMeter.getLitHeight() == 0 || lastStrip->leftMeter.getLitHeight() == 0); waited += 30)
        f.play (30);
    f.play (60);

    MeterComp expected (Artwork::gain_meter_bar_png, Artwork::gain_meter_bar_pngSize, 13);
    expected.setValue (0.5f);
    EXPECT_EQ (strip->leftMeter.getLitHeight(), expected.getLitHeight());
    EXPECT_GT (strip->leftMeter.getLitHeight(), 0);
    EXPECT_EQ (strip->rightMeter.getLitHeight(), 186) << "1.25 lights the whole bar";
    EXPECT_FALSE (strip->leftMeter.clip);
    EXPECT_TRUE (strip->rightMeter.clip);
    EXPECT_GT (lastStrip->leftMeter.getLitHeight(), 0) << "a strip of slot 9 shows its meter";
    saveRender (snapshot (*strip), "gain-strip-playing");

    // Stopped: the next poll, at most 30 ms later, finds zeros whatever the server sent last.
    EXPECT_EQ (strip->getTimerInterval(), 30);
    f.head.playing = false;
    f.play (11); // one block: the Session sees the transport stop
    strip->timerCallback();
    lastStrip->timerCallback();
    EXPECT_EQ (strip->leftMeter.getLitHeight(), 0);
    EXPECT_EQ (strip->rightMeter.getLitHeight(), 0);
    EXPECT_FALSE (strip->leftMeter.clip || strip->rightMeter.clip);
    EXPECT_EQ (lastStrip->leftMeter.getLitHeight(), 0);
    f.disconnect();
}
