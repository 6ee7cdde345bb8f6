// The control keeper and the panels' control bridge: which parameter changes reach the stand-in
// audio server as SET_CONTROL, when, and with which value.
#include "helpers/ProcessorServer.h"
#include "helpers/PanelTestKit.h"
#include "helpers/RecordingSender.h"
#include "helpers/RenderProbe.h"
#include "helpers/SlowBuild.h"
#include "helpers/WavFixtures.h"
#include "panels/ControlKeeper.h"
#include "panels/ControlMgr.h"
#include "panels/EquipComp.h"
#include "panels/PanelTexts.h"
#include "params/PanelParams.h"
#include "protocol/Messages.h"
#include "rack/TitleComp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <iostream>
#include <optional>
#include <thread>

using namespace tessivar::test;

namespace
{
constexpr int ua1176 = 11;     // UA_1176_1 on the stand-in: 12 controls, 2 indicator values
constexpr int pultec = 12;     // PU_EQP1A_1 on the stand-in, never put in the rack here
constexpr int reverb = 60;     // a BRIC_M7_1 record added to the Session's units
const juce::String ua1176Key = "UA_1176_1";

/** The bridge alone, as a panel has it. */
struct Bridge : ControlMgr
{
    Bridge (const PanelContext& c, std::shared_ptr<Equip> e) : ControlMgr (c, std::move (e)) { attach(); }
};

void settle (int ms = 350) { std::this_thread::sleep_for (std::chrono::milliseconds (scaledMs (ms))); }

/** True once the keeper has a flush armed, waiting a little while `stillHeld` holds: a flush
    that meets a held send clears the flag while it runs and arms the next when it ends, so a
    look taken in between (a busy machine can hold the flush's thread there) sees none. */
bool flushArmedWhile (const ControlKeeper& keeper, const std::function<bool()>& stillHeld)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds (scaledMs (2000));
    while (! keeper.isFlushArmed() && stillHeld() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    return keeper.isFlushArmed();
}

/** The value of the last SET_CONTROL of a unit's control among the record lines, -1 when none. */
double lastControlValue (const std::vector<std::string>& lines, int equipId, int control)
{
    double last = -1.0;
    for (const auto& line : lines)
        if (line.find ("\"type\":\"SET_CONTROL\"") != std::string::npos
            && line.find ("\"equip_id\":" + std::to_string (equipId) + ",") != std::string::npos
            && line.find ("\"ctrl_id\":" + std::to_string (control) + ",") != std::string::npos)
            last = ProcessorServer::field (line, "value");
    return last;
}

/** A take that the stand-in, pacing its result in real time, answers for a few seconds (longer
    on a slow build), so that a test can act while the result arrives. */
WavFixture pacedTake (const char* folderName, int& seconds)
{
    const auto folder = juce::File (juce::String (std::getenv ("TMPDIR"))).getChildFile (folderName);
    folder.createDirectory();
    seconds = (int) std::ceil (3.0 * std::min (slowBuild(), 4.0));
    return makeWav (folder.getChildFile ("take.wav"), 2, 48000.0, 16, 48000 * seconds);
}

struct FlushCase
{
    const char* name;
    std::function<void (ProcessorServer&)> run; // acts and checks; the rack holds UA_1176_1, whose
                                                // entry's records and log lines are behind the mark
};

void PrintTo (const FlushCase& c, std::ostream* os) { *os << c.name; }

const FlushCase flushCases[] = {
    { "KnobMovedForOneSecond",
      [] (ProcessorServer& f) {
          auto* input = f.param (ua1176Key, 0);
          std::vector<float> set;
          std::thread automation ([&] {
              const auto start = std::chrono::steady_clock::now();
              for (int i = 1; std::chrono::steady_clock::now() - start < std::chrono::seconds (1); ++i)
              {
                  ProcessorServer::automate (input, (float) (i % 1000) / 1000.0f);
                  std::this_thread::sleep_for (std::chrono::milliseconds (5));
              }
          });
          automation.join();
          const float last = input->convertFrom0to1 (input->getValue());
          settle();

          const auto lines = f.controlRecords (ua1176, 0);
          EXPECT_GE (lines.size(), 5u) << "a loaded machine fires the flush timer late";
          EXPECT_LE (lines.size(), 12u);
          double previous = -1.0;
          for (const auto& line : lines)
          {
              const double value = ProcessorServer::field (line, "value");
              EXPECT_GT (value, previous) << "each flush sends the value of its moment: " << line;
              previous = value;
          }
          ASSERT_FALSE (lines.empty());
          EXPECT_FLOAT_EQ ((float) ProcessorServer::field (lines.back(), "value"), last);
      } },
    { "ThreeControlsWithin100MsGiveOneFlush",
      [] (ProcessorServer& f) {
          for (int c : { 1, 2, 3 })
              ProcessorServer::automate (f.param (ua1176Key, c), 0.25f * (float) c);
          ASSERT_TRUE (f.waitForControls (ua1176, 3, scaledMs (5000)));
          settle();
          const auto lines = f.controlRecords (ua1176);
          ASSERT_EQ (lines.size(), 3u);
          std::vector<int> ids;
          for (const auto& line : lines)
              ids.push_back ((int) ProcessorServer::field (line, "ctrl_id"));
          std::sort (ids.begin(), ids.end());
          EXPECT_EQ (ids, (std::vector<int> { 1, 2, 3 }));
          EXPECT_LE (ProcessorServer::field (lines.back(), "t_ms") - ProcessorServer::field (lines.front(), "t_ms"), 30.0 * slowBuild());
      } },
    { "OneControlTwiceGivesOne",
      [] (ProcessorServer& f) {
          auto* release = f.param (ua1176Key, 3);
          ProcessorServer::automate (release, 0.2f);
          ProcessorServer::automate (release, 0.7f);
          settle();
          const auto lines = f.controlRecords (ua1176);
          ASSERT_EQ (lines.size(), 1u);
          EXPECT_EQ ((int) ProcessorServer::field (lines[0], "ctrl_id"), 3);
          EXPECT_FLOAT_EQ ((float) ProcessorServer::field (lines[0], "value"), 0.7f);
      } },
    { "WindowClosedRackUnitSendsAndOtherUnitsDoNot",
      [] (ProcessorServer& f) {
          ProcessorServer::automate (f.param (ua1176Key, 0), 0.6f);
          ProcessorServer::automate (f.param ("PU_EQP1A_1", 0), 0.6f);  // on the server, not in the rack
          ProcessorServer::automate (f.param ("UA_1176_2", 0), 0.6f);   // not on the server
          settle();
          EXPECT_EQ (f.controlRecords (ua1176, 0).size(), 1u);
          EXPECT_TRUE (f.controlRecords (pultec).empty());
          EXPECT_EQ (f.controlRecords (-1).size(), 1u);
      } },
    { "PanelOverNeverAnnouncedParametersSendsEveryControlASecondNone",
      [] (ProcessorServer& f) {
          const auto count = f.registry().getEquipParams (ua1176Key).size();
          {
              Bridge first (f.context(), f.unit (ua1176));
              EXPECT_EQ (first.getUnitParams().size(), count);
              EXPECT_TRUE (f.waitForControls (ua1176, count, scaledMs (5000)));
          }
          {
              Bridge second (f.context(), f.unit (ua1176));
              settle();
          }
          EXPECT_EQ (f.controlRecords (ua1176).size(), count);
          for (int c = 0; c < (int) count; ++c)
              EXPECT_EQ (f.controlRecords (ua1176, c).size(), 1u) << c;
      } },
    { "PanelDestroyedWithAChangePendingSendsItAtOnce",
      [] (ProcessorServer& f) {
          const auto count = f.registry().getEquipParams (ua1176Key).size();
          auto bridge = std::make_unique<Bridge> (f.context(), f.unit (ua1176));
          ASSERT_TRUE (f.waitForControls (ua1176, count, scaledMs (5000)));
          settle (150);

          ProcessorServer::automate (f.param (ua1176Key, 2), 0.9f);
          bridge.reset();
          EXPECT_EQ (f.log.countStartingWith (" set control, equipId: 11, ctrlId: 2"), 2)
              << "the announcement's and the pending change's, before the destructor returned";
          settle();
          EXPECT_EQ (f.controlRecords (ua1176, 2).size(), 2u);
      } },
    { "ReverbUnitSendsOnlyItsInputGainAsAControl",
      [] (ProcessorServer& f) {
          SessionTestAccess::addUnit (f.session(), reverb, Equip::create (reverb, "BRIC_M7", "BRIC_M7_1", 0));
          f.putInRack ({ { ua1176, ua1176 }, { reverb, reverb } });
          {
              Bridge panel (f.context(), f.unit (reverb));
              EXPECT_FALSE (panel.getUnitParams().empty());
              ProcessorServer::automate (f.param ("BRIC_M7_1", 0), 0.5f);
              ProcessorServer::automate (f.param ("BRIC_M7_1", 1), 0.5f);
          }
          ProcessorServer::automate (f.param ("BRIC_M7_1", 2), 0.5f);
          ProcessorServer::automate (f.param (ua1176Key, 0), 0.5f);
          settle();
          EXPECT_EQ (f.controlRecords (ua1176).size(), 1u) << "flushes ran";
          const auto sent = f.controlRecords (reverb);
          ASSERT_EQ (sent.size(), 1u) << "its other settings travel in program blocks";
          EXPECT_EQ (ProcessorServer::field (sent[0], "ctrl_id"), 0.0);
          EXPECT_EQ (ProcessorServer::field (sent[0], "value"), 5.0);
      } },
};

class ControlBridgeFlushTest : public ::testing::TestWithParam<FlushCase>
{
};
} // namespace

TEST_P (ControlBridgeFlushTest, ReachesTheServerAsRecorded)
{
    ProcessorServer f;
    ASSERT_TRUE (f.connect());
    f.putInRack ({ { ua1176, ua1176 } }); // waits for the entry's controls, and marks the record after them
    ASSERT_NE (f.unit (ua1176), nullptr);
    size_t entered = 0;
    for (const auto& line : f.server.allRecordLines())
        entered += line.find ("\"type\":\"SET_CONTROL\"") != std::string::npos && line.find ("\"equip_id\":11,") != std::string::npos;
    EXPECT_EQ (entered, f.registry().getEquipParams (ua1176Key).size())
        << "the unit's entry into the rack sends each of its controls once";
    f.log.clear();
    GetParam().run (f);
    f.disconnect();
}

INSTANTIATE_TEST_SUITE_P (Cases, ControlBridgeFlushTest, ::testing::ValuesIn (flushCases),
                          [] (const auto& info) { return std::string (info.param.name); });

// The hardware holds what the knobs show: a value restored with the host's state (changed while
// not connected) reaches the server once the connection is granted, with every other control of
// the unit once, and all of them again after a reconnection.
TEST (ControlBridgeTest, RestoredValueReachesTheServerAfterConnectAndReconnect)
{
    ProcessorServer f;
    const auto count = f.registry().getEquipParams (ua1176Key).size();
    float saved = 0.0f;
    bool fresh = false;
    for (int attempt = 1; attempt <= 3 && ! fresh; ++attempt)
    {
        f.putInRack ({ { ua1176, ua1176 } });
        ProcessorServer::automate (f.param (ua1176Key, 0), 0.8f);
        saved = f.plainValue (ua1176Key, 0);
        juce::MemoryBlock state;
        const auto taken = juce::Time::currentTimeMillis();
        f.processor.getStateInformation (state);

        // Restored at once: a state taken this recently is a running instance's, whose rack
        // stays. A busy machine can age it past that on the way, which says nothing of the
        // bridge: the case is made again.
        ProcessorServer::automate (f.param (ua1176Key, 0), 0.1f);
        f.putInRack ({});
        f.processor.setStateInformation (state.getData(), (int) state.getSize());
        const auto ageMs = juce::Time::currentTimeMillis() - taken;
        fresh = Session::isFreshStateAge (ageMs);
        if (! fresh)
            std::cout << "stall: the saved state was up to " << ageMs << " ms old once restored, past a running "
                      << "instance's; making the case again (try " << attempt << " of 3)" << std::endl;
    }
    ASSERT_TRUE (fresh) << "the saved state aged past a running instance's on every try";
    ASSERT_FLOAT_EQ (f.plainValue (ua1176Key, 0), saved);

    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE (round == 0 ? "connect" : "reconnect");
        f.markRecords();
        ASSERT_TRUE (f.connect());
        pumpUntil ([&] { return f.controlRecords (ua1176).size() >= count; }, scaledMs (5000));
        settle();
        pumpUntil ([] { return false; }, 50);
        EXPECT_EQ (f.controlRecords (ua1176).size(), count) << "each control once";
        for (int c = 0; c < (int) count; ++c)
            EXPECT_EQ (f.controlRecords (ua1176, c).size(), 1u) << c;
        const auto restored = f.controlRecords (ua1176, 0);
        ASSERT_EQ (restored.size(), 1u);
        EXPECT_FLOAT_EQ ((float) ProcessorServer::field (restored[0], "value"), saved);
        f.disconnect();
        ASSERT_TRUE (pumpUntil ([&] { return f.session().getConnectionState() == Session::notConnected; }));
    }
}

// A unit whose key has no parameters builds an inert panel, and the lookup adds no key.
TEST (ControlBridgeTest, AbsentKeyGivesAnInertPanel)
{
    ProcessorServer f;
    ASSERT_TRUE (f.connect());
    auto ghost = Equip::create (77, "UA_1176", "UA_1176_3", 2);
    SessionTestAccess::addUnit (f.session(), 77, ghost);
    f.putInRack ({ { 77, 77 } });
    const auto keys = f.registry().getAllEquipParams().size();
    {
        struct Panel : EquipComp
        {
            Panel (const PanelContext& c, std::shared_ptr<Equip> e) : EquipComp (c, std::move (e), "UA_1176/none.png") {}
        };
        auto panel = EquipComp::create<Panel> (f.context(), ghost);
        EXPECT_TRUE (panel->getUnitParams().empty());
        EXPECT_TRUE (panel->isTimerRunning (EquipComp::indicatorTimerId)) << "its meters still refresh";
    }
    EXPECT_EQ (f.registry().getAllEquipParams().size(), keys);
    EXPECT_EQ (f.registry().getAllEquipParams().count ("UA_1176_3"), 0u);
    settle();
    EXPECT_TRUE (f.server.recordLinesWith ({ "\"type\":\"SET_CONTROL\"" }).empty());
    f.disconnect();
}

// A full send queue never escapes a flush: what was not sent stays pending, the fault is logged
// once however many flushes meet it, and everything goes once the queue drains.
TEST (ControlBridgeTest, FullSendQueueKeepsControlsPendingAndLogsOnce)
{
    ProcessorServer f;
    auto& session = f.session();
    SessionTestAccess::addUnit (session, ua1176, Equip::create (ua1176, "UA_1176", ua1176Key, 2));
    f.putInRack ({ { ua1176, ua1176 } });
    settle(); // the rack change's flush runs while not connected

    auto sender = std::make_shared<RecordingSender> (true);
    sender->start();
    SessionTestAccess::setSender (session, sender);
    SessionTestAccess::setConnectionState (session, Session::connected);

    auto filler = Messages::makeSetControl (1, 1, 0.0f);
    sender->send (filler); // held in its write: the rest of the queue waits
    ASSERT_TRUE (sender->waitForWrites (1));
    size_t queued = 0;
    try
    {
        for (; queued <= Sender::maxQueued + 1; ++queued)
            sender->send (filler);
    }
    catch (const std::runtime_error&)
    {
    }
    ASSERT_LE (queued, Sender::maxQueued + 1);

    for (int c : { 4, 5, 6 })
        ProcessorServer::automate (f.param (ua1176Key, c), 1.0f);
    settle (450); // several flushes meet the full queue
    EXPECT_EQ (f.log.count (PanelText::sendQueueFull), 1);
    EXPECT_TRUE (flushArmedWhile (*f.processor.getControlKeeper(), [] { return true; })) << "a flush meets the full queue";

    // The unit's first flush on this connection sends each of its 12 controls once, the three
    // changed ones among them.
    const auto count = f.registry().getEquipParams (ua1176Key).size();
    sender->release();
    ASSERT_TRUE (sender->waitForWrites (queued + 1 + count, scaledMs (20000)));
    settle();
    int controls = 0;
    for (const auto& payload : sender->writtenPayloads())
    {
        ClientAudio::msg_base m;
        ASSERT_TRUE (m.ParseFromString (payload));
        if (m.msg_type() == ClientAudio::msg_base::SET_CONTROL && m.set_control().equip_id() == ua1176)
            ++controls;
    }
    EXPECT_EQ (controls, (int) count);
    EXPECT_EQ (f.log.count (PanelText::sendQueueFull), 1);

    SessionTestAccess::setConnectionState (session, Session::notConnected);
    SessionTestAccess::setSender (session, nullptr);
}

// A knob turned and parameters automated while an offline result arrives: nothing reaches the
// server meanwhile, and once the result has come the server's last value of every control of the
// unit is the one its panel shows. A machine stall that outlasts the result replays the case.
TEST (ControlBridgeTest, ControlsChangedDuringAResultReachTheServerOnceItHasCome)
{
    ASSERT_TRUE (installTestArtwork());
    // The stand-in sends the result at its own pace: RECEIVING lasts as long as the take.
    int seconds = 0;
    const auto take = pacedTake ("result-controls", seconds);

    bool receivedThroughout = false;
    for (int attempt = 1; attempt <= 3 && ! receivedThroughout; ++attempt)
    {
        ProcessorServer f ({ "--offline-pace", "realtime" });
        auto& offline = f.session().offline;
        f.session().setHostSettings (48000.0, 512, 2, 2);
        ASSERT_TRUE (f.connect());
        f.putInRack ({ { ua1176, ua1176 } });
        RenderProbe probe (f, f.unit (ua1176), std::shared_ptr<EquipComp> (TitleComp::createEquipComp (f.context(), f.unit (ua1176))));
        ASSERT_NE (probe.engine, nullptr);
        auto* knob = probe.engine->getSlider (0);
        ASSERT_NE (knob, nullptr);
        f.settleAndMark(); // what the panel's building sent

        ASSERT_TRUE (offline.loadAudio (take.file));
        ASSERT_TRUE (pumpUntil ([&] { return offline.getState() == Offline::CAPTURED; }, scaledMs (20000)));
        offline.processEvent (Offline::START_PROCESSING);
        ASSERT_EQ (offline.getState(), Offline::RECEIVING);

        const float knobBefore = f.plainValue (ua1176Key, 0);
        const auto centre = knob->getLocalBounds().getCentre().toFloat();
        for (int step = 0; step < 5; ++step)
        {
            juce::MouseWheelDetails wheel {};
            wheel.deltaY = 0.25f;
            knob->mouseWheelMove (mouseEvent (*knob, centre, centre, false, juce::ModifierKeys()), wheel);
            pumpUntil ([] { return false; }, 30);
        }
        std::thread automation ([&] {
            for (int i = 1; i <= 20; ++i)
            {
                ProcessorServer::automate (f.param (ua1176Key, 1), 0.04f * (float) i);
                ProcessorServer::automate (f.param (ua1176Key, 3), 1.0f - 0.03f * (float) i);
                std::this_thread::sleep_for (std::chrono::milliseconds (10));
            }
        });
        automation.join();
        pumpUntil ([] { return false; }, 3 * ControlKeeper::flushDelayMs); // flushes meet the result

        const auto sentMeanwhile = f.controlRecords (-1);
        receivedThroughout = offline.getState() == Offline::RECEIVING;
        if (! receivedThroughout)
        {
            std::cout << "stall: the result had come before the controls were changed and flushed; making the case "
                      << "again (try " << attempt << " of 3)" << std::endl;
            continue;
        }
        EXPECT_NE (f.plainValue (ua1176Key, 0), knobBefore) << "the wheel turned the knob";
        EXPECT_TRUE (sentMeanwhile.empty()) << sentMeanwhile.front();
        const bool armed = flushArmedWhile (*f.processor.getControlKeeper(),
                                            [&] { return offline.getState() == Offline::RECEIVING; });
        EXPECT_TRUE (armed || offline.getState() != Offline::RECEIVING) << "the held controls wait for the result";

        ASSERT_TRUE (pumpUntil ([&] { return offline.getState() == Offline::PROCESSED; }, scaledMs (30000) + seconds * 1000));
        ASSERT_TRUE (f.waitForControls (ua1176, 3));
        f.settleAndMark();

        const auto count = f.registry().getEquipParams (ua1176Key).size();
        for (int c = 0; c < (int) count; ++c)
        {
            const double last = lastControlValue (f.server.allRecordLines(), ua1176, c);
            auto* slider = probe.engine->getSlider (c);
            const double shown = slider != nullptr ? slider->getValue() : (double) f.plainValue (ua1176Key, c);
            EXPECT_FLOAT_EQ ((float) last, (float) shown) << "control " << c;
        }
        EXPECT_EQ (f.log.count (PanelText::sendHeld), 1);
        offline.processEvent (Offline::CANCEL);
        f.disconnect();
    }
    EXPECT_TRUE (receivedThroughout) << "the result came before the changes on every try";
}

namespace
{
/** The audio link that the window's settings of a rack slot make, as the stand-in records it. */
struct SlotLink
{
    double mix, gainLeft, gainRight;
    bool midSide;
};

SlotLink windowLink (ProcessorServer& f, int slot)
{
    const auto plain = [&] (const char* word) {
        auto* p = f.store().getParameter (PanelParams::makeId (word, slot));
        return p->convertFrom0to1 (p->getValue());
    };
    const bool in = f.store().getParameter (PanelParams::makeId ("In/Out ", slot))->getValue() == 1.0f;
    return { in ? plain ("Mix ") : 0.0, std::pow (10.0, plain ("Gain Left ") / 20.0), std::pow (10.0, plain ("Gain Right ") / 20.0),
             f.store().getParameter (PanelParams::makeId ("M/S ", slot))->getValue() > 0.5f };
}

/** The last audio link of a slot among the record lines, if any. */
std::optional<SlotLink> lastLink (const std::vector<std::string>& lines, int slot)
{
    std::optional<SlotLink> last;
    for (const auto& line : lines)
        if (line.find ("\"type\":\"SET_AUDIO_LINK\"") != std::string::npos && line.find ("\"slot\":" + std::to_string (slot) + ",") != std::string::npos)
            last = SlotLink { ProcessorServer::field (line, "mix"), ProcessorServer::field (line, "gain_left"),
                              ProcessorServer::field (line, "gain_right"), line.find ("\"mid_side\":true") != std::string::npos };
    return last;
}
} // namespace

// Every kind of setting the user makes while a result arrives (a slot's MIX, GAIN, In/Out and
// M/S, the rack itself, a unit's knob), with the result paced as a real link delivers it: none
// of it reaches the server meanwhile, and once the result has come the server's rack, the last
// audio link of every slot and the last value of every control equal what the window shows,
// the rack going before the links and the new unit's controls. A machine stall that outlasts
// the result replays the case.
TEST (ControlBridgeTest, SettingsMadeDuringAResultReachTheServerAfterItRackFirst)
{
    int seconds = 0;
    const auto take = pacedTake ("result-settings", seconds);
    const std::vector<std::string> userTypes { "\"type\":\"SET_AUDIO_LINK\"", "\"type\":\"CONFIGURE\"", "\"type\":\"SET_CONTROL\"",
                                               "\"type\":\"MIDI_CMD\"" };

    bool receivedThroughout = false;
    for (int attempt = 1; attempt <= 3 && ! receivedThroughout; ++attempt)
    {
        ProcessorServer f ({ "--offline-pace", "realtime" });
        auto& offline = f.session().offline;
        f.session().setHostSettings (48000.0, 512, 2, 2);
        ASSERT_TRUE (f.connect());
        f.putInRack ({ { ua1176, ua1176 } });
        f.session().sendConfig();
        f.settleAndMark();

        ASSERT_TRUE (offline.loadAudio (take.file));
        ASSERT_TRUE (pumpUntil ([&] { return offline.getState() == Offline::CAPTURED; }, scaledMs (20000)));
        offline.processEvent (Offline::START_PROCESSING);
        ASSERT_EQ (offline.getState(), Offline::RECEIVING);

        // Slot 0's strip: MIX and the left GAIN turned, M/S switched; a second unit added to the
        // rack (slot 1), its strip switched out; the first unit's knob turned.
        const auto set = [&] (const char* word, int slot, float normalised) {
            ProcessorServer::automate (f.store().getParameter (PanelParams::makeId (word, slot)), normalised);
        };
        for (int step = 1; step <= 3; ++step)
        {
            set ("Mix ", 0, 0.5f + 0.1f * (float) step);
            set ("Gain Left ", 0, 0.5f + 0.05f * (float) step);
            pumpUntil ([] { return false; }, 30);
        }
        set ("M/S ", 0, 1.0f);
        f.putInRack ({ { ua1176, ua1176 }, { pultec, pultec } }, false);
        f.session().sendConfig(); // as the rack menu does after its edit
        set ("In/Out ", 1, 0.0f);
        set ("Gain Right ", 1, 0.3f);
        ProcessorServer::automate (f.param (ua1176Key, 0), 0.77f);
        pumpUntil ([] { return false; }, 3 * ControlKeeper::flushDelayMs + Session::audioLinkDelayMs);

        std::vector<std::string> sentMeanwhile;
        for (const auto& type : userTypes)
            for (const auto& line : f.server.recordLinesWith ({ type }))
                sentMeanwhile.push_back (line);
        receivedThroughout = offline.getState() == Offline::RECEIVING;
        if (! receivedThroughout)
        {
            std::cout << "stall: the result had come before the settings were made and held; making the case again (try "
                      << attempt << " of 3)" << std::endl;
            continue;
        }
        EXPECT_TRUE (sentMeanwhile.empty()) << sentMeanwhile.front();
        EXPECT_TRUE (f.session().isSendingHeld());

        ASSERT_TRUE (pumpUntil ([&] { return offline.getState() == Offline::PROCESSED; }, scaledMs (30000) + seconds * 1000));
        const auto pultecCount = f.registry().getEquipParams ("PU_EQP1A_1").size();
        ASSERT_TRUE (f.waitForControls (pultec, pultecCount, scaledMs (10000)));
        f.settleAndMark();
        EXPECT_FALSE (f.session().isSendingHeld());

        const auto lines = f.server.allRecordLines();
        const auto indexOf = [&] (const std::string& fragment, bool last) {
            int found = -1;
            for (int i = 0; i < (int) lines.size(); ++i)
                if (lines[(size_t) i].find (fragment) != std::string::npos && (last || found < 0))
                    found = i;
            return found;
        };
        const int lastConfigure = indexOf ("\"type\":\"CONFIGURE\"", true);
        ASSERT_GE (lastConfigure, 0);
        EXPECT_NE (lines[(size_t) lastConfigure].find ("[[11,11],[12,12]]"), std::string::npos) << lines[(size_t) lastConfigure];
        EXPECT_LT (lastConfigure, indexOf ("\"type\":\"SET_AUDIO_LINK\"", false)) << "the rack goes first";
        EXPECT_LT (lastConfigure, indexOf ("\"equip_id\":12,", false)) << "the rack goes before its new unit's controls";

        for (int slot : { 0, 1 })
        {
            const auto sent = lastLink (lines, slot);
            ASSERT_TRUE (sent.has_value()) << "slot " << slot;
            const auto shown = windowLink (f, slot);
            EXPECT_FLOAT_EQ ((float) sent->mix, (float) shown.mix) << "slot " << slot;
            EXPECT_FLOAT_EQ ((float) sent->gainLeft, (float) shown.gainLeft) << "slot " << slot;
            EXPECT_FLOAT_EQ ((float) sent->gainRight, (float) shown.gainRight) << "slot " << slot;
            EXPECT_EQ (sent->midSide, shown.midSide) << "slot " << slot;
        }
        EXPECT_EQ (windowLink (f, 1).mix, 0.0) << "slot 1 is switched out";
        EXPECT_TRUE (windowLink (f, 0).midSide);

        for (const auto& [equipId, key] : { std::pair<int, juce::String> { ua1176, ua1176Key }, { pultec, "PU_EQP1A_1" } })
        {
            const auto count = f.registry().getEquipParams (key).size();
            for (int c = 0; c < (int) count; ++c)
            {
                EXPECT_FLOAT_EQ ((float) lastControlValue (lines, equipId, c), f.plainValue (key, c)) << key << " control " << c;
            }
        }
        offline.processEvent (Offline::CANCEL);
        f.disconnect();
    }
    EXPECT_TRUE (receivedThroughout) << "the result came before the changes on every try";
}
