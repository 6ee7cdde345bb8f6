#include "panels/ControlMgr.h"

#include "panels/ControlKeeper.h"
#include "session/Equip.h"
#include "session/Session.h"

namespace
{
const ParameterRegistry::ParamList noParams;
}

ControlMgr::ControlMgr (Session* s, std::shared_ptr<Equip> e)
    : session (s), equip (std::move (e)), unitParams (&noParams)
{
    JUCE_ASSERT_MESSAGE_THREAD
    store = session != nullptr ? session->getParameterStore() : nullptr;
    if (store == nullptr || equip == nullptr)
        return;

    keeper = ControlKeeper::findFor (*store);
    if (auto* registry = ParameterRegistry::findFor (*store))
        unitParams = &registry->getEquipParams (equip->shortName);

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
    JUCE_ASSERT_MESSAGE_THREAD
    if (attached || detached || store == nullptr)
        return;

    attached = true;
    for (auto* param : *unitParams)
        if (param != nullptr)
            store->addParameterListener (param->paramID, this);
}

void ControlMgr::detachBridge()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (detached)
        return;
    detached = true;

    if (attached && store != nullptr)
        for (auto* param : *unitParams)
            if (param != nullptr)
                store->removeParameterListener (param->paramID, this);
    stopTimer (flushTimerId);

    if (keeper != nullptr && equip != nullptr && ! unitParams->empty())
        keeper->flushUnit (equip->shortName, equip->id);
}

void ControlMgr::timerCallback (int) {}

void ControlMgr::parameterChanged (const juce::String&, float) {}
