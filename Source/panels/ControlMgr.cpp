/*
 * Ties one unit's panel to that unit's host parameters, found by its short name at construction.
 * From then on everything works on that one list, where an entry's position is its control number
 * and an entry may be null. Construction announces the values, attach and detachBridge bracket the
 * listening, and the preset methods copy the list from and to XML. Values reach the server through
 * the store and the keeper, which detachBridge asks for an immediate flush.
 */
#include "panels/ControlMgr.h"

#include "panels/ControlKeeper.h"
#include "panels/PanelTexts.h"
#include "params/IdText.h"
#include "session/Equip.h"
#include "session/Session.h"

#include <cmath>

namespace
{
// Stands in when there is no list to look up, so unitParams is never null and the loops over it
// simply run zero times.
const ParameterRegistry::ParamList noParams;
}

ControlMgr::ControlMgr (const PanelContext& c, std::shared_ptr<Equip> e)
    : session (c.session), equip (std::move (e)), unitParams (&noParams), context (c)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    if (context.store == nullptr || equip == nullptr)
        return;

    if (context.registry != nullptr)
        unitParams = &context.registry->getEquipParams (equip->shortName);

    // Every parameter announces its value; the store passes it on to the keeper when it differs
    // from the last value it passed on, or when it has passed none on yet.
    for (auto* param : *unitParams)
        if (param != nullptr)
            param->sendValueChangedMessageToListeners (param->getValue());
}

ControlMgr::~ControlMgr()
{
    detachBridge();
}

void ControlMgr::attach()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    if (attached || detached || context.store == nullptr)
        return;

    // Both flags only ever go to true, so a bridge that was detached cannot be attached again.
    attached = true;
    for (auto* param : *unitParams)
        if (param != nullptr)
            context.store->addParameterListener (param->paramID, this);
}

void ControlMgr::detachBridge()
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    if (detached)
        return;
    // Set before the work, so the destructor's call after an earlier detach returns at once and
    // does not flush again.
    detached = true;

    if (attached && context.store != nullptr)
        for (auto* param : *unitParams)
            if (param != nullptr)
                context.store->removeParameterListener (param->paramID, this);
    stopTimer (flushTimerId);

    if (context.keeper != nullptr && equip != nullptr && ! unitParams->empty())
        context.keeper->flushUnit (equip->shortName, equip->id);
}

void ControlMgr::timerCallback (int) {}

void ControlMgr::parameterChanged (const juce::String&, float) {}

//==============================================================================
void ControlMgr::recallParamatersFromPreset (const juce::XmlElement* preset)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    if (preset == nullptr)
        return;

    const auto& params = *unitParams;
    for (auto* entry : preset->getChildIterator())
    {
        // An id too large for an int is refused rather than wrapped onto a small one.
        const auto parsed = IdText::leading (entry->getStringAttribute (PanelText::presetParamId));
        if (! parsed.has_value())
        {
            juce::Logger::writeToLog (PanelText::presetIdRefused + entry->getStringAttribute (PanelText::presetParamId));
            continue;
        }
        // The id is an index: with 11 parameters, 10 sets the last one and 11 is skipped.
        const int id = *parsed;
        if (id < 0 || id >= (int) params.size() || params[(size_t) id] == nullptr)
            continue;

        // The file is outside input: a value that is no number is skipped, others are limited.
        const double value = entry->getDoubleAttribute (PanelText::presetParamValue);
        if (! std::isfinite (value))
            continue;

        // 1.7 becomes 1.0 and -0.2 becomes 0.0. A NaN would pass through jlimit, since its
        // comparisons are false, hence the test above.
        const auto normalised = (float) juce::jlimit (0.0, 1.0, value);
        auto* param = params[(size_t) id];
        param->setValue (normalised);
        param->sendValueChangedMessageToListeners (param->getValue()); // a stepped one holds its step
    }
}

void ControlMgr::storeParametersToPreset (juce::XmlElement* preset) const
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    if (preset == nullptr)
        return;

    const auto& params = *unitParams;
    for (size_t i = 0; i < params.size(); ++i)
    {
        // A skipped entry still counts: with a null at position 1 the ids written are 0, 2, 3,
        // which recall reads as the same positions.
        if (params[i] == nullptr)
            continue;
        auto* entry = preset->createNewChildElement (PanelText::presetParam);
        entry->setAttribute (PanelText::presetParamId, (int) i);
        entry->setAttribute (PanelText::presetName, params[i]->getName (100));
        entry->setAttribute (PanelText::presetParamValue, (double) params[i]->getValue());
    }
}
