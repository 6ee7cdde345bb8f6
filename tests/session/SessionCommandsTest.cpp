// The Session's outgoing commands against the stand-in audio server: silent unless connected,
// the fields that reach the server, the rack configuration's rows and the reset rule.
#include <gtest/gtest.h>

#include "helpers/ServerSession.h"

#include <random>

using namespace tessivar::test;

namespace
{
// Fills the "rack" child that sendConfig is tested with and returns it. A ValueTree is a shared
// handle, so the edits show in the caller's tree. Rows { 11, 11 }, { 13, 200 } become pos0 with
// left 11, right 11 and pos1 with left 13, right 200; without withRight the second number is
// dropped and the property stays missing.
juce::ValueTree makeRack (juce::ValueTree state, std::vector<std::pair<int, int>> rows, bool withRight = true)
{
    auto rack = state.getOrCreateChildWithName ("rack", nullptr);
    // Clears the rows of the case before, since the cases of one test share a tree and the names
    // start again at pos0.
    rack.removeAllChildren (nullptr);
    int i = 0;
    for (auto [left, right] : rows)
    {
        juce::ValueTree pos ("pos" + juce::String (i++));
        pos.setProperty ("left", left, nullptr);
        if (withRight)
            pos.setProperty ("right", right, nullptr);
        rack.appendChild (pos, nullptr);
    }
    return rack;
}

// Two lower-case digits per byte, high half first, with no separator: 0xF0 gives digits[15] and
// digits[0], "f0".
std::string hexOf (const std::vector<unsigned char>& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (auto b : bytes)
    {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}
} // namespace

// Not connected (0) and connecting (1): nothing at all happens.
TEST (SessionCommandsTest, SilentUnlessConnected)
{
    ServerSession f;
    const unsigned char bytes[] = { 0xF0, 0x7F, 0xF7 };
    for (int state : { 0, 1 })
    {
        SCOPED_TRACE (state);
        SessionTestAccess::setConnectionState (f.session, state);
        f.session.sendSetControl (12, 3, 0.1);
        f.session.sendMidi (12, 0, bytes, 3);
        f.session.sendConfig();
        f.session.sendAudioCmd (ClientAudio::msg_audio_cmd::AUDIO_START);
        // Checked after all four commands, so one stray log line from any of them fails the state.
        EXPECT_TRUE (f.log.lines().empty());
        EXPECT_FALSE (f.session.isTimerRunning (Session::idleTimer));
        EXPECT_FALSE (f.rack().isValid()) << "no rack child is created";
    }
    // The loop ends in state 1; go back to 0 before f is destroyed.
    SessionTestAccess::setConnectionState (f.session, 0);
}

TEST (SessionCommandsTest, ControlMidiAndConfigurationReachTheServer)
{
    ServerSession f;
    ASSERT_TRUE (f.connect());

    // Control: logged with the value as printed by default, sent as the nearest float.
    f.session.sendSetControl (12, 3, 0.1);
    EXPECT_TRUE (f.log.contains (" set control, equipId: 12, ctrlId: 3, value: 0.1"));
    EXPECT_TRUE (f.session.isTimerRunning (Session::idleTimer));
    auto lines = f.server.waitForRecord ({ "\"type\":\"SET_CONTROL\"", "\"equip_id\":12", "\"ctrl_id\":3" });
    ASSERT_EQ (lines.size(), 1u);
    // A value sent as a double would read 0.1 here, so the longer digits prove the narrowing to
    // float.
    EXPECT_NE (lines[0].find ("\"value\":0.1000000014901161"), std::string::npos) << "the float nearest 0.1: " << lines[0];

    // A 157-byte system-exclusive block arrives byte for byte.
    std::vector<unsigned char> block (157);
    // The fixed seed makes the same block on every run. The mask keeps each byte below 0x80, as
    // data inside a system-exclusive message must be; the two framing bytes then overwrite the
    // ends, so the length stays 157.
    std::mt19937 rng (157);
    for (auto& b : block)
        b = (unsigned char) (rng() & 0x7F);
    block.front() = 0xF0;
    block.back() = 0xF7;
    f.session.sendMidi (14, 0, block.data(), (unsigned int) block.size());
    EXPECT_TRUE (f.log.contains (" send midi, equipId: 14, channel: 0"));
    lines = f.server.waitForRecord ({ "\"type\":\"MIDI_CMD\"", "\"data_len\":157" });
    ASSERT_EQ (lines.size(), 1u);
    EXPECT_NE (lines[0].find (hexOf (block)), std::string::npos) << lines[0];

    // Configuration: one row per position, in order; "right" missing reads as 0.
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, int>> rows;
        bool withRight;
        std::string expectFragment;
        size_t count; // the grant has sent the empty rack once already
    };
    const Case cases[] = {
        { "pairs", { { 11, 11 }, { 13, 200 }, { 12, 15 } }, true, "\"rows\":[[11,11],[13,200],[12,15]]", 1 },
        { "no right", { { 11, 11 }, { 12, 0 } }, false, "\"rows\":[[11,0],[12,0]]", 1 },
        { "empty", {}, true, "\"rows\":[]", 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        makeRack (f.processor.treeState.state, c.rows, c.withRight);
        f.session.sendConfig();
        // Records add up over the connection, so each case needs its own fragment. The empty one
        // matches twice: the grant's rack and this call's.
        EXPECT_EQ (f.server.waitForRecord ({ "\"type\":\"CONFIGURE\"", c.expectFragment }, c.count).size(), c.count);
    }
    f.disconnect();
}

// The reset rule follows the server's name: only the two sites, and only with rows.
TEST (SessionCommandsTest, ConfigurationResetsTheAudioPathForTwoSites)
{
    struct Case
    {
        const char* serverName;
        bool rows;
        bool resets;
    };
    const Case cases[] = {
        { Session::resetOnConfigSites[0], true, true },
        { Session::resetOnConfigSites[1], true, true },
        { Session::resetOnConfigSites[0], false, false },
        { "halden studios", true, false },
        { "Stand-in Audio Server", true, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.serverName) + (c.rows ? " with rows" : " empty"));
        // The name is a start option of the server, so each case needs a fresh one.
        ServerSession f ({ "--server-name", c.serverName });
        ASSERT_TRUE (f.connect());
        f.drain();
        // Without rows the rack child still exists but is empty, so that case tests an empty rack,
        // not a missing one.
        makeRack (f.processor.treeState.state, c.rows ? std::vector<std::pair<int, int>> { { 11, 11 } }
                                                       : std::vector<std::pair<int, int>> {});
        // Cleared only after connecting and draining, so that a reset logged up to here can't pass
        // for one caused by sendConfig.
        f.log.clear();
        f.session.sendConfig();
        // Compares found with expected, so the same check covers both outcomes. Nothing waits in
        // between: the line must be there when sendConfig returns.
        EXPECT_EQ (f.log.indexOf (" reset, samplesToBuffer: " + std::to_string (f.session.getSamplesToBuffer())
                                  + ", sampleRate: 48000") >= 0,
                   c.resets);
        f.disconnect();
    }
}
