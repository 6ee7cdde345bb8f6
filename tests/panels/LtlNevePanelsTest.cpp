// The LTL_SB and NEVE_33609N panels' own edge cases, on the units the stand-in serves from their
// fixture file: lamps that follow parameters changed on any thread, from construction on; the
// NEVE_33609N's own left/right pairs; LTL_SB's log lines; both models' meter encodings.
#include "equipment/colour/LTL_SB.h"
#include "helpers/PanelTestKit.h"
#include "helpers/UnitsServer.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tessivar::test;

namespace
{
constexpr const char* fixture = "ltl-neve.txt";

// Meter indices of the two tables.
enum { neveMeterLeft, neveMeterRight, bypassLOn, bypassLOff, bypassROn, bypassROff, stereoOn, stereoOff };
// These enumerators are the meter rows that readMeter takes, so their order must follow the
// model's table; a meter inserted there shifts the later ones.
enum { ltlUpper, ltlLower, mojoA, mojoB, mojoC, toneLamp };

// setValueNotifyingHost takes a normalised value, so the plain one goes through the parameter's
// own range first. Listeners are told on the calling thread, which the thread checks below depend
// on.
void setPlain (juce::RangedAudioParameter* p, float v) { p->setValueNotifyingHost (p->convertTo0to1 (v)); }

/** The lamp a meter row shows in the render: 1 lit, 0 dark, -1 unreadable. */
int lampShown (RenderProbe& probe, int meter)
{
    // An unreadable meter gives -1, so it fails a check for dark (0) as well as one for lit (1).
    const auto code = probe.readMeter (meter);
    return code ? code->frame : -1;
}

bool sameImage (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}
} // namespace

TEST (LtlNevePanelsTest, NeveBypassFromAnotherThreadLightsItsLampsOnTheMessageLoopAndReachesTheServer)
{
    UnitsServer s (fixture);
    ASSERT_TRUE (s.installed && s.connected);
    auto unit = s.unit ("NEVE_33609N_1");
    auto probe = s.probe (unit);
    UnitsServer::settle();

    // A fresh instance: the three off-lamps lit, the on-lamps dark.
    probe.render ("neve-33609n-fresh");
    for (int lamp : { bypassLOff, bypassROff, stereoOff })
        EXPECT_EQ (lampShown (probe, lamp), 1) << lamp;
    for (int lamp : { bypassLOn, bypassROn, stereoOn })
        EXPECT_EQ (lampShown (probe, lamp), 0) << lamp;
    // Meters come after the controls in the engine's members, so a meter's member index is the
    // number of controls plus its own row.
    EXPECT_EQ (probe.engine->getMemberBounds ((int) probe.engine->getTable().controls.size() + bypassLOn).getPosition(),
              juce::Point<int> (596, 43));

    auto* bypassL = s.f.param ("NEVE_33609N_1", 20);
    // The switch starts at 0, so going to 1 and then back to 0 makes both passes real changes. The
    // check before the message loop needs that: it expects the state opposite to v.
    for (float v : { 1.0f, 0.0f })
    {
        SCOPED_TRACE (v);
        // Counted before the change, since records of the earlier pass stay in the list; the wait
        // further down asks for one more than this.
        const auto sentBefore = probe.received (unit->id, 20).size();
        std::thread automation ([&] { setPlain (bypassL, v); });
        // Joining here finishes the parameter change while this thread, which runs the message
        // loop, has handled no message for it yet. The next render must therefore still show the
        // old lamp.
        automation.join();
        probe.render();
        EXPECT_EQ (lampShown (probe, bypassLOn), v > 0.5f ? 0 : 1) << "not before the message loop runs";
        pumpMessages();
        probe.render (v > 0.5f ? "neve-33609n-bypass-l-on" : juce::String());
        EXPECT_EQ (lampShown (probe, bypassLOn), v > 0.5f ? 1 : 0);
        EXPECT_EQ (lampShown (probe, bypassLOff), v > 0.5f ? 0 : 1);
        // The record reaches the server in its own time, so the test waits up to three seconds.
        // The trailing commas end the numbers: without them 20 would also match 200.
        const auto sent = s.f.server.waitForRecord ({ "\"type\":\"SET_CONTROL\"", "\"equip_id\":" + std::to_string (unit->id) + ",",
                                                      "\"ctrl_id\":20," },
                                                    sentBefore + 1, std::chrono::seconds (3));
        ASSERT_EQ (sent.size(), sentBefore + 1);
        EXPECT_EQ (ProcessorServer::field (sent.back(), "value"), v);
    }

    // Control has no switch: it is sent, and nothing on the panel changes.
    const auto before = probe.render();
    const auto controlBefore = probe.received (unit->id, 23).size();
    setPlain (s.f.param ("NEVE_33609N_1", 23), 1.0f);
    pumpMessages();
    EXPECT_TRUE (sameImage (before, probe.render()));
    const auto control = s.f.server.waitForRecord ({ "\"type\":\"SET_CONTROL\"", "\"ctrl_id\":23," }, controlBefore + 1,
                                                   std::chrono::seconds (3));
    ASSERT_EQ (control.size(), controlBefore + 1);
    EXPECT_EQ (ProcessorServer::field (control.back(), "value"), 1.0);
}

TEST (LtlNevePanelsTest, NeveLinksItsOwnPairsUnderAbsolute)
{
    UnitsServer s (fixture);
    ASSERT_TRUE (s.installed && s.connected);
    auto probe = s.probe (s.unit ("NEVE_33609N_1"));
    auto& panel = *probe.engine;
    panel.setLink (EquipComp::linkAbsolute);
    pumpMessages();

    // The synchronous notification runs the slider's listeners inside setValue, and the link then
    // carries 7.0 from parameter 0 to its partner, 1. The bypass below pairs 20 with 21 in the
    // same way.
    panel.getSlider (0)->setValue (7.0, juce::sendNotificationSync);           // Limit Thresh L
    pumpMessages();
    EXPECT_EQ (s.f.plainValue ("NEVE_33609N_1", 1), 7.0f);
    panel.getButton (20)->setToggleState (true, juce::sendNotificationSync);  // Bypass L
    pumpMessages();
    EXPECT_EQ (s.f.plainValue ("NEVE_33609N_1", 21), 1.0f);
    probe.render ("neve-33609n-linked-bypass");
    EXPECT_EQ (lampShown (probe, bypassLOn), 1);
    EXPECT_EQ (lampShown (probe, bypassROn), 1);

    std::vector<float> before;
    // Taken after the linked bypass has gone through and just before Stereo/Mono is pressed, so
    // that a difference afterwards points to that press.
    for (auto* p : s.f.registry().getEquipParams ("NEVE_33609N_1"))
        before.push_back (p->getValue());
    panel.getButton (22)->setToggleState (true, juce::sendNotificationSync);  // Stereo/Mono
    pumpMessages();
    const auto& params = s.f.registry().getEquipParams ("NEVE_33609N_1");
    for (size_t i = 0; i < params.size(); ++i)
    {
        // Parameter 22 is the one pressed, so it is left out; it has no partner, and the rest must
        // hold exactly the same normalised values.
        if (i != 22)
        {
            EXPECT_EQ (params[i]->getValue(), before[i]) << i;
        }
    }
    probe.render();
    EXPECT_EQ (lampShown (probe, stereoOn), 1);
}

TEST (LtlNevePanelsTest, LtlMojoLampsFollowTypeWhileOnAndToneFromConstruction)
{
    UnitsServer s (fixture);
    ASSERT_TRUE (s.installed && s.connected);
    auto* type = s.f.param ("LTL_SB_1", 0);
    auto* inOut = s.f.param ("LTL_SB_1", 1);
    auto* tone = s.f.param ("LTL_SB_1", 7);
    auto lamps = [] (RenderProbe& probe) {
        probe.render();
        return std::vector<int> { lampShown (probe, mojoA), lampShown (probe, mojoB), lampShown (probe, mojoC) };
    };

    // Built with In/Out on, type 3 and Tone on: all lamps lit from the start.
    setPlain (type, 3.0f);
    setPlain (inOut, 1.0f);
    setPlain (tone, 1.0f);
    {
        // The parameters were set before this panel existed, so its lamps must take their state
        // from the values found at construction. The scope ends this probe before the next is
        // built on the same parameters.
        auto probe = s.probe (s.unit ("LTL_SB_1"));
        EXPECT_EQ (lamps (probe), (std::vector<int> { 1, 1, 1 }));
        probe.render ("ltl-sb-built-lit");
        EXPECT_EQ (lampShown (probe, toneLamp), 1);
    }
    setPlain (tone, 0.0f);

    auto probe = s.probe (s.unit ("LTL_SB_1"));
    struct Case { float type; std::vector<int> abc; };
    // In/Out is still on here. Type 0 lights A, 1 lights C, 2 lights A and C, and 3 lights the
    // three; B depends on type 3 alone.
    for (const auto& c : { Case { 0, { 1, 0, 0 } }, Case { 1, { 0, 0, 1 } }, Case { 2, { 1, 0, 1 } }, Case { 3, { 1, 1, 1 } } })
    {
        SCOPED_TRACE (c.type);
        setPlain (type, c.type);
        pumpMessages();
        EXPECT_EQ (lamps (probe), c.abc);
    }
    setPlain (inOut, 0.0f);
    pumpMessages();
    EXPECT_EQ (lamps (probe), (std::vector<int> { 0, 0, 0 }));
    // With In/Out off a type change must not light a lamp, yet it has to be remembered: ending on
    // 2 is what gives A and C when In/Out returns.
    for (float t : { 0.0f, 2.0f })
    {
        setPlain (type, t);
        pumpMessages();
        EXPECT_EQ (lamps (probe), (std::vector<int> { 0, 0, 0 }));
    }
    setPlain (inOut, 1.0f);   // the type stands at 2
    pumpMessages();
    EXPECT_EQ (lamps (probe), (std::vector<int> { 1, 0, 1 }));

    // Both change on another thread within one turn of the message loop.
    setPlain (inOut, 0.0f);
    // Starts from dark with type 0, so a stale value shows: the old type would give 1, 0, 0 and
    // the old In/Out 0, 0, 0, while both new values give 1, 0, 1.
    setPlain (type, 0.0f);
    pumpMessages();
    std::thread automation ([&] {
        setPlain (inOut, 1.0f);
        setPlain (type, 2.0f);
    });
    automation.join();
    pumpMessages();
    EXPECT_EQ (lamps (probe), (std::vector<int> { 1, 0, 1 }));
}

TEST (LtlNevePanelsTest, LtlLogsEachChangeOnceAndToneTwice)
{
    UnitsServer s (fixture);
    ASSERT_TRUE (s.installed && s.connected);
    auto unit = s.unit ("LTL_SB_1");
    auto probe = s.probe (unit);
    const auto& params = s.f.registry().getEquipParams ("LTL_SB_1");
    EXPECT_EQ (s.f.log.countStartingWith (LTL_SB::changeLogText), 0) << "the construction's announcements log nothing";
    UnitsServer::settle();

    std::thread automation ([&] { setPlain (params[7], 1.0f); });
    // The log is read straight after the join, with no message loop run between, so the lines must
    // be written during the parameter change itself.
    automation.join();
    const juce::String one (1.0);
    const auto toneLine = LTL_SB::changeLogText + params[7]->paramID + LTL_SB::changeValueText + one;
    EXPECT_EQ (s.f.log.count (toneLine), 1);
    EXPECT_EQ (s.f.log.count (LTL_SB::toneLogText + one), 1);
    const auto at = s.f.log.indexOf (toneLine.toStdString());
    // A missing line must stop the test here: a negative index cast to size_t would be huge and
    // make at() throw.
    ASSERT_GE (at, 0);
    EXPECT_EQ (s.f.log.lines().at ((size_t) at + 1), (LTL_SB::toneLogText + one).toStdString());
    pumpMessages();
    probe.render ("ltl-sb-tone-on");
    EXPECT_EQ (lampShown (probe, toneLamp), 1);

    const auto sentBefore = probe.received (unit->id, 2).size();
    probe.engine->getSlider (2)->setValue (0.25, juce::sendNotificationSync);  // Gain A
    EXPECT_EQ (s.f.log.countStartingWith (LTL_SB::changeLogText + params[2]->paramID + LTL_SB::changeValueText), 1);
    EXPECT_EQ (s.f.log.countStartingWith (LTL_SB::toneLogText), 1);
    UnitsServer::settle();
    const auto sent = probe.received (unit->id, 2);
    ASSERT_EQ (sent.size(), sentBefore + 1);
    EXPECT_FLOAT_EQ ((float) ProcessorServer::field (sent.back(), "value"), 0.25f);
}

TEST (LtlNevePanelsTest, MetersShowTheirEncodings)
{
    UnitsServer s (fixture);
    ASSERT_TRUE (s.installed && s.connected);
    // The values feed the meters in order; first and second are the frames expected of meters 0
    // and 1, and a meter without a value shows frame 0. LTL_SB goes by the highest set bit among
    // 20: 512 is bit 9, the 10th step, and 10 x 0.95 = 9.5 rounds to 10, while 1048576 is bit 20
    // and gives 0. NEVE_33609N scales over 120 frames: 0.5 x 119 = 59.5 rounds to 60.
    struct Case { const char* model; std::vector<double> values; int first, second; };
    const Case cases[] = {
        { "LTL_SB", { 1, 524288 }, 1, 19 },
        { "LTL_SB", { 512, 1024 }, 10, 10 },
        { "LTL_SB", { 3, 1048576 }, 2, 0 },
        { "LTL_SB", { 2.9 }, 2, 0 },
        { "LTL_SB", { -1 }, 19, 0 },
        { "NEVE_33609N", { 0.5, 1.7 }, 60, 119 },
        { "NEVE_33609N", { -0.2, 0.5 }, 0, 60 },
        { "NEVE_33609N", { 0.5 }, 60, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.model) + " " + juce::String (c.values[0]));
        // Built with the values: the first frames are set at construction.
        auto unit = RenderProbe::makeUnit (900, c.model, juce::String (c.model) + "_1", c.values);
        auto probe = s.probe (unit);
        const auto& meters = probe.engine->getTable().meters;
        probe.render();
        EXPECT_EQ (probe.readMeter (0), codeOf (meters[0].image, c.first));
        EXPECT_EQ (probe.readMeter (1), codeOf (meters[1].image, c.second));
    }
}
