// The reverb unit's road to the audio server without a panel: automation of its stored settings
// leaves as program blocks on the 1500 ms tick, the system block first, Input Gain as control 0,
// and no other control is ever sent one by one.
#include "helpers/ReverbRecords.h"
#include "helpers/ScriptedRunners.h"

#include <gtest/gtest.h>

#include <thread>

using namespace tessivar::test;
using Sent = BricProgramBlocks::Sent;

TEST (ReverbRoadTest, AutomationWithoutAPanelLeavesAsBlocksSystemFirst)
{
    ReverbUnits s;
    ASSERT_TRUE (s.installed && s.connected);
    ASSERT_NE (s.road, nullptr);
    ASSERT_NE (s.first, nullptr);
    const int id = s.first->id;

    s.automate (5, 30.0f);    // Size
    s.automate (16, 2.0f);    // Wet Mix, device value 3
    EXPECT_EQ (s.road->tick(), Sent::systemBlock);
    EXPECT_EQ (s.road->tick(), Sent::presetBlock);
    EXPECT_EQ (s.road->tick(), Sent::nothing);

    const auto blocks = waitForBlocks (s.f, id, 2);
    ASSERT_EQ (blocks.size(), 2u);
    EXPECT_EQ (blocks[0].verdict, "system");
    EXPECT_EQ (blocks[0].dataByte (0), 0x00);
    EXPECT_EQ (blocks[0].dataByte (1), 0x03);
    EXPECT_EQ (blocks[1].verdict, "preset");
    EXPECT_EQ (blocks[1].dataByte (14), 0x01);
    EXPECT_EQ (blocks[1].dataByte (15), 0x0E);
    EXPECT_EQ (blocks[1].name(), "Large Ambience");

    // Input Gain from another thread: one control message with the latest value, sent from the
    // message thread.
    std::thread host ([&] {
        for (float v : { 4.0f, 7.0f, 5.0f })
            s.automate (0, v);
    });
    host.join();
    EXPECT_TRUE (s.f.controlRecords (id).empty());
    s.road->sendPendingGain();
    s.road->sendPendingGain();
    s.f.server.waitForRecord ({ "\"type\":\"SET_CONTROL\"", "\"equip_id\":" + std::to_string (id) + "," });
    UnitsServer::settle();
    const auto controls = s.f.controlRecords (id);
    ASSERT_EQ (controls.size(), 1u);
    EXPECT_EQ (ProcessorServer::field (controls[0], "ctrl_id"), 0.0);
    EXPECT_EQ (ProcessorServer::field (controls[0], "value"), 5.0);

    // Every other setting moved by the host sends no control of its own, and nothing is held back
    // for a tick that the road does not run.
    for (int control = 1; control < BricReverbRoad::numParams; ++control)
        s.automate (control, 1.0f);
    UnitsServer::settle();
    EXPECT_EQ (s.f.controlRecords (id).size(), 1u);
    EXPECT_EQ (s.road->tick(), Sent::systemBlock);
    EXPECT_EQ (s.road->tick(), Sent::presetBlock);
}

// A unit outside the rack, or a connection that is down, gets nothing, and nothing is resent
// when the connection comes back.
TEST (ReverbRoadTest, BlocksForAnAbsentUnitOrAClosedConnectionAreDropped)
{
    ReverbUnits s;
    ASSERT_TRUE (s.installed && s.connected && s.road != nullptr);
    const int id = s.first->id;

    s.f.putInRack ({});
    s.automate (5, 20.0f);
    EXPECT_EQ (s.road->tick(), Sent::presetBlock);
    s.automate (0, 6.0f);

    s.f.putInRack ({ { id, id } });
    s.f.disconnect();
    s.automate (16, 10.0f);
    EXPECT_EQ (s.road->tick(), Sent::systemBlock);
    ASSERT_TRUE (s.f.connect());
    EXPECT_EQ (s.road->tick(), Sent::nothing);
    UnitsServer::settle();
    EXPECT_TRUE (recordedBlocks (s.f, id).empty());
    EXPECT_TRUE (s.f.controlRecords (id).empty());
}
