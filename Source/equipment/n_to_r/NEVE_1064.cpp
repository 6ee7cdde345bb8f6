/*
 * Declares the seven host parameters that each of two units of the model gets, and sets up the
 * model's panel. createParameters runs on the store alone and needs no panel; the constructor
 * passes the session, the unit, the plate and the shared table on to ModelPanel.
 */
#include "equipment/n_to_r/NEVE_1064.h"

#include "params/ParameterRegistry.h"

namespace
{
const ParamSpec neve1064Params[] = {
    { "Gain",            ParamSpec::Int,   4,     0 },
    { "High Shelf Gain", ParamSpec::Float, 1.0f,  0.5f },
    { "Mid Gain",        ParamSpec::Float, 1.0f,  0.5f },
    { "Mid Freq",        ParamSpec::Int,   5,     0 },
    { "Low Shelf Gain",  ParamSpec::Float, 1.0f,  0.5f },
    { "Low Freq",        ParamSpec::Int,   4,     0 },
    { "HPF Freq",        ParamSpec::Int,   4,     0 },
};
} // namespace

void NEVE_1064::createParameters (juce::AudioProcessorValueTreeState& store)
{
    // The 2 is the number of units, so the 7 rows become 14 parameters.
    ParameterRegistry::createModelParameters (store, makeParamList ("NEVE_1064", 2, neve1064Params));
}

//==============================================================================
namespace
{
/** The panel's controls and meters; filled as the panel's layout is built. */
const ModelTable& panelTable()
{
    static const ModelTable table {};
    return table;
}
} // namespace

NEVE_1064::NEVE_1064 (Session* session, std::shared_ptr<Equip> unit)
    : ModelPanel (session, std::move (unit), "NEVE_1064/neve_1064_bg.jpg", panelTable())
{
}

NEVE_1064::~NEVE_1064()
{
    EquipComp::detach();
}
