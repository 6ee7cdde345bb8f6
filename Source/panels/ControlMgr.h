#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "panels/PanelContext.h"
#include "params/ParameterRegistry.h"

#include <memory>

class Equip;

/** The control bridge of one unit's panel: it finds the unit's host parameters in the registry
    it is given with its PanelContext, makes every one of them announce
    its current value when the panel is built, and listens to them for the models that act on
    their own parameters (parameterChanged). The sending itself is the instance's ControlKeeper's,
    which notes every change whether or not a panel exists: a new panel's announcement reaches
    the server through it for each value that the store has not passed on before, and a panel
    that goes sends its unit's pending changes at once.

    A unit whose key has no parameters (a loop-back unit, a unit number beyond those created, no
    parameter store) gives an inert bridge: an empty list, nothing heard, nothing sent. Lookups
    never add a key to the registry.

    Listening starts with attach(), once the whole panel is built, and ends with detachBridge(),
    before any part of it is destroyed (EquipComp::create arranges both), so that a model's
    parameterChanged is never called on a panel that is half built or half destroyed. The
    destructor detaches too, for a bridge that was not detached before.

    Ownership: the base of every EquipComp, built and destroyed on the message thread with its
    panel. Holds what its PanelContext names by plain pointer (all of it outlives every panel)
    and shares the unit's record with the Session. */
class ControlMgr : public juce::MultiTimer,
                   public juce::AudioProcessorValueTreeState::Listener
{
public:
    /** The multi-timer id that the bridge reserves; the panel base takes 1, models others. */
    static constexpr int flushTimerId = 0;

    /** Looks the unit's parameters up by its short name in the context's registry and makes
        each announce its value. [message] */
    ControlMgr (const PanelContext& context, std::shared_ptr<Equip> equip);

    /** Detaches, if that was not done yet, and releases the unit's record. [message] */
    ~ControlMgr() override;

    //==============================================================================
    // [message]
    /** Acts on no id in the base: the keeper sends the unit's controls. */
    void timerCallback (int timerID) override;

    /** Starts hearing the unit's parameters; once, after the panel is built. */
    void attach();

    /** Stops hearing the unit's parameters (waiting for a notification in progress on another
        thread), stops timer 0 and sends the unit's pending changes at once. Does nothing the
        second time. */
    void detachBridge();

    // [any] the thread that changed the parameter, the host's audio thread included
    /** Called for the unit's parameters while attached; does nothing in the base. Models that
        override it must not block or allocate. */
    void parameterChanged (const juce::String& parameterID, float newValue) override;

    //==============================================================================
    // [message]
    /** The unit's parameters in control order; empty for an inert bridge. */
    const ParameterRegistry::ParamList& getUnitParams() const noexcept { return *unitParams; }

    /** The unit's record (may be null for a panel built without one). */
    const std::shared_ptr<Equip>& getEquip() const noexcept { return equip; }

    Session* getSession() const noexcept { return session; }

    /** The instance's parameter store, or nullptr for a panel drawn without one. */
    juce::AudioProcessorValueTreeState* getParameterStore() const noexcept { return context.store; }

    /** The instance's control keeper, or nullptr for a panel drawn without one. */
    ControlKeeper* getControlKeeper() const noexcept { return context.keeper; }

    /** What the panel was given when it was built. */
    const PanelContext& getPanelContext() const noexcept { return context; }

    bool isAttached() const noexcept { return attached; }

    //==============================================================================
    // [message] unit presets and rack-preset entries
    /** Sets the unit's parameters from the entries (children of any tag) of a preset element or
        of a "Single" element: "id" (leading digits, 0 when absent or not a number) picks the
        parameter by position, "value" (0 when absent) is its normalised value. Entries whose id
        is too large for an int (logged, never wrapped) or lies outside the unit's list, or whose
        value is not a finite number, are skipped; other values are limited to 0..1. Each parameter is set and notifies all its listeners (host,
        controls, store) as a change by the host would, without a gesture; the keeper sends the
        changed controls on. A null element sets nothing. */
    void recallParamatersFromPreset (const juce::XmlElement* preset);

    /** Appends one "PARAM" element per parameter of the unit, in list order: "id" (the position),
        "name" (the parameter's name, at most 100 characters), "value" (its normalised value). */
    void storeParametersToPreset (juce::XmlElement* preset) const;

protected:
    Session* session;
    std::shared_ptr<Equip> equip;
    const ParameterRegistry::ParamList* unitParams;  // inside the registry, or an empty list

private:
    const PanelContext context;
    bool attached = false, detached = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlMgr)
};
