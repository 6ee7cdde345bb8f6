#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <map>
#include <vector>

/** The equipment parameter registry of one plug-in instance: for every unit key the unit's host
    parameters in control order. Owned by the processor (one per instance), reached through
    ControlMgr::Owner; it only points at parameters that the processor's parameter store owns. */
class ControlMgr
{
public:
    using ParamList = std::vector<juce::RangedAudioParameter*>;

    /** Implemented by the processor that owns the registry. */
    struct Owner
    {
        virtual ~Owner() = default;
        virtual ControlMgr& getControlMgr() = 0;
    };

    ControlMgr() = default;

    // [any] read-only once the processor is constructed
    const ParamList& getEquipParams (const juce::String& unitKey) const
    {
        static const ParamList none;
        const auto it = equipParams.find (unitKey);
        return it != equipParams.end() ? it->second : none;
    }

    // [message] while the processor is constructed
    void clearEquipParams() { equipParams.clear(); }

private:
    std::map<juce::String, ParamList> equipParams;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlMgr)
};
