#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "equipment/reverb/BricProgramBlocks.h"
#include "panels/ControlKeeper.h"

#include <atomic>
#include <memory>
#include <vector>

class Session;

/** The road of one reverb unit's settings to the audio server, whether or not its panel exists.

    The unit takes Input Gain as a control and everything else as two program blocks. The road
    listens to the unit's 23 parameters: a change of a system setting (Wet Mix, Dry Mix, Audio
    Format) marks the system block, a change of any other stored setting the preset block.
    A tick every 1500 ms on the message thread builds the first marked block afresh from the
    stored settings (BricStoredSettings), seals it and sends it, the system block first, at most
    one block per tick; changes between two ticks leave as one block. Input Gain heard on the
    message thread goes out at once as control 0; heard on another thread it only sets a flag,
    and a 100 ms poll on the message thread sends the latest value. An announcement of the value
    last sent is no change and sends nothing.

    The road sends to the unit of the rack configuration whose short name is the unit key; a
    block or gain for a unit not in the rack, or while not connected, is dropped (the Session
    drops it), and nothing is resent on reconnect. While the Session holds its messages back (an
    offline result arriving) the ticks leave the marked blocks marked and a held gain waits for
    the next poll, so that they go once it has come. A building panel marks both blocks, a menu
    choice its block even when the value stays.

    @code
    auto road = BricReverbRoad::makeRoad (session, store, "BRIC_M7_1", params);  // the keeper's maker
    BricReverbRoad::findFor (keeper, "BRIC_M7_1")->markBoth();                   // a panel is built
    @endcode

    Threads: parameterChanged on any thread, the host's audio thread included, sets atomic flags
    only (the message-thread gain path excepted, which runs on the message thread); everything
    else on the message thread. Owned by the control keeper, built and destroyed with it. */
class BricReverbRoad : public ControlKeeper::UnitRoad,
                       private juce::MultiTimer,
                       private juce::AudioProcessorValueTreeState::Listener
{
public:
    static constexpr int numParams = 23;
    static constexpr int tickTimerId = 0;
    static constexpr int tickIntervalMs = 1500;
    static constexpr int gainTimerId = 1;
    static constexpr int gainPollMs = 100;

    /** The keeper's road maker: a road for a list of the 23 reverb parameters, else null. [message] */
    static std::unique_ptr<ControlKeeper::UnitRoad> makeRoad (Session& session, juce::AudioProcessorValueTreeState& store,
                                                              const juce::String& unitKey,
                                                              const ParameterRegistry::ParamList& params);

    /** The road of a unit key in the instance that owns the store, or null. [message] */
    static BricReverbRoad* findFor (const ControlKeeper& keeper, const juce::String& unitKey);

    BricReverbRoad (Session& session, juce::AudioProcessorValueTreeState& store, const juce::String& unitKey,
                    const ParameterRegistry::ParamList& params);
    ~BricReverbRoad() override;

    //==============================================================================
    // [message]
    void markSystem() noexcept { systemPending = true; }
    void markPreset() noexcept { presetPending = true; }
    void markBoth() noexcept { markSystem(); markPreset(); }

    /** Sends at most one marked block, the system block first, built from the stored settings at
        this moment. What the timer runs every 1500 ms. */
    BricProgramBlocks::Sent tick();

    /** Sends Input Gain if a change heard on another thread is waiting. What the 100 ms poll runs. */
    void sendPendingGain();

    /** Stops (false) or restarts (true) both timers; for callers that drive tick() themselves. */
    void setTicking (bool on);

    bool isSystemMarked() const noexcept { return systemPending.load(); }
    bool isPresetMarked() const noexcept { return presetPending.load(); }

    /** The blocks as last built (and, when sent, sealed). */
    const BricProgramBlocks& getBlocks() const noexcept { return blocks; }

private:
    void timerCallback (int timerID) override;
    // [any]
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    int findEquipId() const;
    void sendGain (int value);

    Session& session;
    juce::AudioProcessorValueTreeState& store;
    const juce::String unitKey;
    const ParameterRegistry::ParamList params;
    std::vector<juce::String> ids;  // per control; read by parameterChanged

    BricProgramBlocks blocks;
    std::atomic<bool> systemPending { false }, presetPending { false }, gainPending { false };
    int lastGain = -1;   // the value last sent or heard on the message thread
    bool queueFullLogged = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BricReverbRoad)
};
