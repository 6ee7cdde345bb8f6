/*
 * Sets up one model in two separate steps: its host parameters and its panel. The parameter table
 * is expanded by makeParamList and passed to the registry, which creates the parameters in the
 * caller's store. The panel hands its unit, plate image and layout table to ModelPanel, and
 * detaches when destroyed.
 */
#include "equipment/g_to_m/GT_GLORY.h"

#include "params/ParameterRegistry.h"

namespace
{
// Row order is control order, so a row inserted midway renumbers those after it: Glory is control
// 8, Output 9. An Int row gives its highest step, then its start value: Meter Select runs from 0
// to 8 and starts at 4.
const ParamSpec gtGloryParams[] = {
    { "Input",        ParamSpec::Float, 1.0f,  0.5f },
    { "Threshold",    ParamSpec::Int,   10,    5 },
    { "SideChainLF",  ParamSpec::Int,   10,    5 },
    { "Attack",       ParamSpec::Int,   10,    5 },
    { "SideChainHF",  ParamSpec::Int,   10,    5 },
    { "Release",      ParamSpec::Int,   10,    5 },
    { "Release Mode", ParamSpec::Int,   1,     0 },
    { "Ratio",        ParamSpec::Int,   10,    5 },
    { "Glory",        ParamSpec::Float, 1.0f,  0.5f },
    { "Output",       ParamSpec::Float, 1.0f,  0.5f },
    { "Meter Select", ParamSpec::Int,   8,     4 },
};
} // namespace

void GT_GLORY::createParameters (juce::AudioProcessorValueTreeState& store)
{
    ParameterRegistry::createModelParameters (store, makeParamList ("GT_GLORY", 1, gtGloryParams));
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

GT_GLORY::GT_GLORY (Session* session, std::shared_ptr<Equip> unit)
    : ModelPanel (session, std::move (unit), "GT_GLORY/glory_bg.jpg", panelTable())
{
}

GT_GLORY::~GT_GLORY()
{
    EquipComp::detach();
}
