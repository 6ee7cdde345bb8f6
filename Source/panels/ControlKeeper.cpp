/*
 * Sends changed control values to the server in delayed batches. Parameter watches, rack tree
 * changes and session messages only set flags and arm one timer; its flush works out which units
 * stand in the rack, marks all controls of newly entered ones, and sends what is pending. Whatever
 * cannot go yet stays pending and arms the timer again. Units whose model does not send controls
 * are kept out of this and get a road from the caller's maker instead.
 */
#include "panels/ControlKeeper.h"

#include "panels/ModelOptions.h"
#include "panels/PanelTexts.h"
#include "params/StateKeys.h"
#include "protocol/ProtocolTexts.h"
#include "session/Equip.h"
#include "session/Session.h"
#include "session/SessionTexts.h"

#include <stdexcept>

ControlKeeper::ControlKeeper (Session& s, juce::AudioProcessorValueTreeState& st, const ParameterRegistry& registry,
                              const RoadMaker& roadMaker)
    : session (s),
      store (st),
      timer ("Control keeper", [this] {
          // Disarmed before the flush, so a change that arrives while it runs can start the timer
          // again instead of being left waiting.
          timer.stop();
          armed = false;
          flush();
      })
{
    for (const auto& [key, params] : registry.getAllEquipParams())
    {
        if (params.empty())
            continue;
        // Such a unit never enters units, so the flush does not see it. Without a maker, or when
        // the maker gives none, findRoad returns null for its key.
        if (! ModelOptions::forModel (ModelOptions::modelOfUnitKey (key)).sendsControls)
        {
            if (roadMaker)
                if (auto road = roadMaker (session, store, key, params))
                    roads[key] = std::move (road);
            continue;
        }

        auto unit = std::make_unique<Unit>();
        unit->key = key;
        unit->params = params;
        unit->pending = std::make_unique<std::atomic<bool>[]> (params.size());
        for (size_t i = 0; i < params.size(); ++i)
            unit->pending[i] = false;
        units.push_back (std::move (unit));
    }

    for (auto& unit : units)
        for (size_t i = 0; i < unit->params.size(); ++i)
            if (auto* param = unit->params[i])
            {
                // Each watch refers to its Unit, which lives on the heap and stays where it is for
                // the keeper's life.
                watches.push_back (std::make_unique<Watch> (*this, *unit, (int) i));
                store.addParameterListener (param->paramID, watches.back().get());
            }

    {
        // The Session's thread changes the rack under this lock, and hears the tree meanwhile.
        const juce::ScopedLock sl (session.rackLock);
        store.state.addListener (this);
    }
    session.addActionListener (this);
    // The connected message may have gone by before the keeper was listening, so an existing
    // connection is picked up here.
    if (session.getConnectionState() == Session::connected)
        arm();
}

ControlKeeper::~ControlKeeper()
{
    session.removeActionListener (this);
    {
        const juce::ScopedLock sl (session.rackLock);
        store.state.removeListener (this);
    }
    roads.clear();
    // Unregistering waits for a notification in progress on another thread; none comes after.
    for (auto& watch : watches)
        if (auto* param = watch->unit.params[(size_t) watch->control])
            store.removeParameterListener (param->paramID, watch.get());
    // Shut down only after the listeners are gone, since until then a notification could start the
    // timer again.
    timer.shutdown();
}

ControlKeeper::UnitRoad* ControlKeeper::findRoad (const juce::String& unitKey) const
{
    const auto it = roads.find (unitKey);
    return it != roads.end() ? it->second.get() : nullptr;
}

//==============================================================================
void ControlKeeper::note (Unit& unit, int control) noexcept
{
    // The control's flag is set before the unit's. The flush clears them in the opposite order, so
    // a change that comes in between is either sent now or leaves anyPending set for the next
    // flush.
    unit.pending[(size_t) control] = true;
    unit.anyPending = true;
    arm();
}

void ControlKeeper::arm() noexcept
{
    // Only the first change of a burst starts the timer. Later ones join the same flush and do not
    // push it back, so a control in constant motion is still sent at intervals.
    if (! armed.exchange (true))
        timer.start (flushDelayMs);
}

//==============================================================================
bool ControlKeeper::isRackTree (const juce::ValueTree& tree)
{
    // Matches the rack itself and its direct children, the positions whose left and right
    // properties hold equipment ids.
    return tree.hasType (StateKeys::rack) || tree.getParent().hasType (StateKeys::rack);
}

void ControlKeeper::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier&)
{
    if (isRackTree (tree))
        arm();
}

void ControlKeeper::valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child)
{
    // The second test catches a whole rack being put into the state, where the parent is not a
    // rack tree.
    if (isRackTree (parent) || child.hasType (StateKeys::rack))
        arm();
}

void ControlKeeper::valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int)
{
    if (isRackTree (parent) || child.hasType (StateKeys::rack))
        arm();
}

void ControlKeeper::actionListenerCallback (const juce::String& message)
{
    // Both can leave units to be sent in full although neither a parameter nor the tree has
    // changed.
    if (message == SessionText::serverConnected || message == SessionText::receivedConfig)
        arm();
}

//==============================================================================
void ControlKeeper::flush()
{
    // The timer's flush and flushUnit may run on different threads; this lock keeps upToDate and
    // the logged flags to one of them at a time.
    const std::lock_guard<std::mutex> l (flushLock);
    flushLocked (nullptr, 0);
}

void ControlKeeper::flushUnit (const juce::String& unitKey, int equipId)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    for (auto& unit : units)
        if (unit->key == unitKey)
        {
            const std::lock_guard<std::mutex> l (flushLock);
            flushLocked (unit.get(), equipId);
            return;
        }
}

std::map<juce::String, int> ControlKeeper::rackUnits (Session& session, juce::AudioProcessorValueTreeState& store)
{
    // The ids are copied out so that rackLock is already released when the equipment list is
    // fetched.
    std::vector<int> ids;
    {
        const juce::ScopedLock sl (session.rackLock);
        const auto rack = store.state.getChildWithName (StateKeys::rack);
        for (const auto& pos : rack)
            for (const auto* side : { &StateKeys::left, &StateKeys::right })
                if (pos.hasProperty (*side))
                    ids.push_back ((int) pos.getProperty (*side));
    }

    std::map<juce::String, int> found;
    const auto equipment = session.getEquipList();
    for (const int id : ids)
    {
        const auto it = equipment.find (id);
        // Ids not in the equipment list are skipped. If two ids share a short name, the one read
        // last is kept, with left read before right.
        if (it != equipment.end() && it->second != nullptr)
            found[it->second->shortName] = id;
    }
    return found;
}

// upToDate maps each unit key to the equipment id whose controls have been marked for sending on
// this connection. A unit that is in the rack but not in the map gets all its controls marked.
void ControlKeeper::markEnteredUnits (const std::map<juce::String, int>& targets)
{
    const int connection = session.getConnectionCount();
    if (session.getConnectionState() != Session::connected)
    {
        upToDate.clear();
        return;
    }
    // A new count means a new connection even if no flush ran while the old one was down, so
    // everything is sent again.
    if (connection != syncedConnection)
    {
        upToDate.clear();
        syncedConnection = connection;
    }

    // Forgets units that left the rack or came back under another id: with 5 stored and 7 in the
    // rack the entry goes, and the loop below marks the unit in full for 7.
    for (auto it = upToDate.begin(); it != upToDate.end();)
    {
        const auto target = targets.find (it->first);
        it = target == targets.end() || target->second != it->second ? upToDate.erase (it) : std::next (it);
    }

    for (auto& unit : units)
    {
        const auto target = targets.find (unit->key);
        if (target == targets.end() || upToDate.count (unit->key) != 0)
            continue;
        upToDate[unit->key] = target->second;
        for (size_t i = 0; i < unit->params.size(); ++i)
            unit->pending[i] = true;
        unit->anyPending = true;
    }
}

// With only set, one unit is sent to the given id without looking at the rack; with null, all
// pending units go to the ids found there. The caller holds flushLock.
void ControlKeeper::flushLocked (Unit* only, int onlyEquipId)
{
    const auto targets = only == nullptr ? rackUnits (session, store) : std::map<juce::String, int> {};
    if (only == nullptr)
        markEnteredUnits (targets);

    // A control whose message may not go now (an offline result arriving, a sender that takes
    // nothing) stays pending, and the flush comes again until it has gone.
    bool held = false;
    const auto holdBack = [&] (Unit& unit, size_t i) {
        unit.pending[i] = true;
        unit.anyPending = true;
        held = true;
    };

    for (auto& unitPtr : units)
    {
        auto& unit = *unitPtr;
        // The other unit's flag is left alone because the first test short-circuits before the
        // exchange.
        if ((only != nullptr && &unit != only) || ! unit.anyPending.exchange (false))
            continue;

        int equipId = onlyEquipId;
        bool inRack = only != nullptr;
        if (only == nullptr)
        {
            const auto it = targets.find (unit.key);
            inRack = it != targets.end();
            if (inRack)
                equipId = it->second;
        }

        for (size_t i = 0; i < unit.params.size(); ++i)
        {
            // The flag is cleared before the value is read, so a later change sets it again. For a
            // unit outside the rack it is simply dropped, since markEnteredUnits marks all
            // controls when the unit enters.
            if (! unit.pending[i].exchange (false) || ! inRack)
                continue;

            auto* param = unit.params[i];
            // Once one control was held back and the session says sending is held, the rest are
            // kept without being tried. If it is not held, each is still offered.
            if (held && session.isSendingHeld())
            {
                holdBack (unit, i);
                continue;
            }
            try
            {
                if (! session.sendSetControl (equipId, (int) i, (double) param->convertFrom0to1 (param->getValue())))
                    holdBack (unit, i);
            }
            catch (const std::exception& e)
            {
                // The queue being full is told apart by the exception's text. After another
                // failure the control is logged and not tried again until something marks it.
                if (juce::String (e.what()) != SenderText::queueFull)
                {
                    juce::Logger::writeToLog (PanelText::sendFailed + juce::String (e.what()));
                    continue;
                }
                // The queue is full: this control and those not yet visited stay pending.
                unit.pending[i] = true;
                // Set again because the exchange above cleared it; units further on have not been
                // touched and still carry theirs.
                unit.anyPending = true;
                if (! queueFullLogged)
                    juce::Logger::writeToLog (PanelText::sendQueueFull);
                queueFullLogged = true;
                arm();
                return;
            }
        }
    }
    // Reached only when the queue never filled during this pass, so the next time it fills is
    // logged again, once.
    queueFullLogged = false;

    if (held)
    {
        if (! heldLogged)
            juce::Logger::writeToLog (PanelText::sendHeld);
        heldLogged = true;
        // Tries again after the usual delay, for as long as something is held.
        arm();
        return;
    }
    heldLogged = false;
}
