#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "params/ParameterRegistry.h"
#include "protocol/DeadlineTimer.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class Session;

/** Passes the equipment units' host parameter changes on to the audio server, whether or not a
    unit's panel exists. It listens to every parameter of the instance's registry, notes each
    changed control in a flag, and 100 ms after the first noted change sends every changed
    control once, with its value at that moment in its own range, through
    Session::sendSetControl to the unit of the rack configuration whose short name is the
    parameter's unit key. A unit not in the rack, a change while not connected and the
    controls of a model that sends its settings itself (ModelOptions) are never sent, and
    nothing is kept for later. Controls whose message may not go at the moment stay pending,
    and the flush comes again every 100 ms until they have gone: those that found the send
    queue full, and those held back by the Session (Session::sendSetControl returns false while
    the offline engine receives a result, or while the connection's sender takes nothing), so
    that the hardware ends with the values the panels show once the result has come.

    So that the hardware holds what the knobs show, every control of a unit is sent once, by
    the same flush, when the unit enters the rack (inserted, recalled, restored) while connected
    and after every new connection: the keeper remembers which units it has brought up to date
    on the current connection, and a change of the rack configuration (heard on the state tree)
    or a new connection (heard from the Session's broadcast) arms a flush that finds the others.

    A model that sends its settings itself gets, per unit, the road that the processor's road
    maker builds for it (a UnitRoad): the road hears the unit's parameters and sends them its
    own way, whether or not a panel exists; the keeper owns it and hands it to the unit's panel
    (findRoad).

    @code
    keeper = std::make_unique<ControlKeeper> (session, store, registry);  // after the parameters
    context.keeper->flushUnit ("UA_1176_1", 11);                          // a panel that goes
    @endcode

    Threads: a change may be noted on any thread, the host's audio thread included, without a
    lock or an allocation (atomic flags; the flush timer is armed once through an atomic flag).
    Flushes run on the keeper's timer thread or, for one unit, on the caller's (message) thread,
    never two at once.

    Ownership: one per plug-in instance, owned by the processor, built once the instance's
    parameters exist and destroyed before the Session and the parameter store. The panels get it
    with their PanelContext. */
class ControlKeeper : private juce::ValueTree::Listener,
                      private juce::ActionListener
{
public:
    /** The road of one unit of a model that sends its settings itself. It listens to the unit's
        parameters on its own and sends what it must; it is built and destroyed on the message
        thread by the keeper. */
    class UnitRoad
    {
    public:
        virtual ~UnitRoad() = default;
    };

    /** Builds the road of a unit key of a model that sends its settings itself, or returns null
        when the model has none for that unit (its list is not the model's). */
    using RoadMaker = std::function<std::unique_ptr<UnitRoad> (Session&, juce::AudioProcessorValueTreeState&,
                                                               const juce::String& unitKey,
                                                               const ParameterRegistry::ParamList& params)>;

    static constexpr int flushDelayMs = 100;

    /** Starts listening to every parameter of the registry's units (those of models that send
        their settings themselves excepted, which get the maker's roads). [message] */
    ControlKeeper (Session& session, juce::AudioProcessorValueTreeState& store, const ParameterRegistry& registry,
                   const RoadMaker& roadMaker = {});

    /** Destroys the roads, stops the timer and stops listening; nothing pending is sent. [message] */
    ~ControlKeeper() override;

    //==============================================================================
    // [message]
    /** The short names of the units in the rack configuration, with their equipment ids. */
    static std::map<juce::String, int> rackUnits (Session& session, juce::AudioProcessorValueTreeState& store);

    /** The road of a unit key, or null. */
    UnitRoad* findRoad (const juce::String& unitKey) const;

    /** Sends the unit's pending controls at once to the given equipment id (a panel's own unit),
        as the flush would. Returns when they are queued. */
    void flushUnit (const juce::String& unitKey, int equipId);

    // [any] but the audio thread
    /** Sends every pending control now, as the timer does. */
    void flush();

    // [any]
    /** True while a flush is armed. */
    bool isFlushArmed() const noexcept { return armed.load(); }

private:
    struct Unit;

    /** Hears one parameter and knows its unit and control id, so noting needs no search. */
    struct Watch : juce::AudioProcessorValueTreeState::Listener
    {
        Watch (ControlKeeper& k, Unit& u, int c) : keeper (k), unit (u), control (c) {}
        void parameterChanged (const juce::String&, float) override { keeper.note (unit, control); }
        ControlKeeper& keeper;
        Unit& unit;
        const int control;
    };

    struct Unit
    {
        juce::String key;
        ParameterRegistry::ParamList params;
        std::unique_ptr<std::atomic<bool>[]> pending;  // one flag per control
        std::atomic<bool> anyPending { false };
    };

    // [any], the audio thread included
    void note (Unit& unit, int control) noexcept;
    void arm() noexcept;

    // with flushLock held
    void flushLocked (Unit* only, int onlyEquipId);
    /** Marks every control of the rack's units that were not yet brought up to date on the
        current connection. */
    void markEnteredUnits (const std::map<juce::String, int>& targets);

    // The rack configuration in the state tree [the thread that changes it]
    static bool isRackTree (const juce::ValueTree& tree);
    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier&) override;
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override;
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int) override;
    void valueTreeRedirected (juce::ValueTree&) override { arm(); }

    // The Session's broadcasts [message]
    void actionListenerCallback (const juce::String& message) override;

    Session& session;
    juce::AudioProcessorValueTreeState& store;
    std::vector<std::unique_ptr<Unit>> units;
    std::vector<std::unique_ptr<Watch>> watches;
    std::map<juce::String, std::unique_ptr<UnitRoad>> roads;

    std::mutex flushLock;       // one flush at a time; never taken on the audio thread
    bool queueFullLogged = false; // guarded by flushLock
    bool heldLogged = false;      // guarded by flushLock
    std::map<juce::String, int> upToDate; // unit key -> equipment id, on connection syncedConnection; flushLock
    int syncedConnection = -1;            // guarded by flushLock

    std::atomic<bool> armed { false };
    DeadlineTimer timer;        // last: its thread ends before anything its callback uses goes

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlKeeper)
};
