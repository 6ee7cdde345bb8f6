/*
 * Registers the host parameters of a two-unit equaliser from one shared spec table, and separately
 * builds a unit's panel from a plate image and a control table.
 */
#include "equipment/n_to_r/NEVE_1057.h"

#include "params/ParameterRegistry.h"

namespace
{
// Integer rows count from 0 to the third column: High Freq has five positions, 0 to 4, and starts
// at 2.
const ParamSpec neve1057Params[] = {
    { "Gain",            ParamSpec::Int,   2,     0 },
    { "High Shelf Gain", ParamSpec::Float, 1.0f,  0.5f },
    { "High Freq",       ParamSpec::Int,   4,     2 },
    { "Mid Gain",        ParamSpec::Float, 1.0f,  0.5f },
    { "Mid Freq",        ParamSpec::Int,   5,     2 },
    { "Low Shelf Gain",  ParamSpec::Float, 1.0f,  0.5f },
    { "Low Freq",        ParamSpec::Int,   4,     2 },
};
} // namespace

void NEVE_1057::createParameters (juce::AudioProcessorValueTreeState& store)
{
    // Seven specs for two units make 14 parameters.
    ParameterRegistry::createModelParameters (store, makeParamList ("NEVE_1057", 2, neve1057Params));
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

NEVE_1057::NEVE_1057 (Session* session, std::shared_ptr<Equip> unit)
    : ModelPanel (session, std::move (unit), "NEVE_1057/neve_1057_bg.jpg", panelTable())
{
}

NEVE_1057::~NEVE_1057()
{
    // Runs before the base destructors, so the base parts are still whole while detaching.
    EquipComp::detach();
}
