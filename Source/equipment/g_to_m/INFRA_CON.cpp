/*
 * Registers the parameters of a two-channel unit under one unit key, and builds the panel that
 * shows it. The table goes through makeParamList to the registry and ends up in the caller's
 * store. The panel takes its unit and a layout table with static lifetime, and detaches before its
 * base is torn down.
 */
#include "equipment/g_to_m/INFRA_CON.h"

#include "params/ParameterRegistry.h"

namespace
{
// Gains have 23 steps, 0 to 22, and start at the middle one, 11. Section 2 repeats section 1 seven
// rows later, past the three inserts: Gain 1 Left is control 1, Gain 2 Left control 8. The inserts
// start at 1, unlike the other switches.
const ParamSpec infraConParams[] = {
    { "Cut 1 Left",   ParamSpec::Int,   1,     0 },
    { "Gain 1 Left",  ParamSpec::Int,   22,    11 },
    { "Cut 1 Right",  ParamSpec::Int,   1,     0 },
    { "Gain 1 Right", ParamSpec::Int,   22,    11 },
    { "Insert 1",     ParamSpec::Int,   1,     1 },
    { "Insert 2",     ParamSpec::Int,   1,     1 },
    { "Insert 3",     ParamSpec::Int,   1,     1 },
    { "Cut 2 Left",   ParamSpec::Int,   1,     0 },
    { "Gain 2 Left",  ParamSpec::Int,   22,    11 },
    { "Cut 2 Right",  ParamSpec::Int,   1,     0 },
    { "Gain 2 Right", ParamSpec::Int,   22,    11 },
    { "Trans Left",   ParamSpec::Int,   1,     0 },
    { "Trans Right",  ParamSpec::Int,   1,     0 },
};
} // namespace

void INFRA_CON::createParameters (juce::AudioProcessorValueTreeState& store)
{
    ParameterRegistry::createModelParameters (store, makeParamList ("INFRA_CON", 1, infraConParams));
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

INFRA_CON::INFRA_CON (Session* session, std::shared_ptr<Equip> unit)
    : ModelPanel (session, std::move (unit), "INFRA_CON/infra_con_bg.jpg", panelTable())
{
}

INFRA_CON::~INFRA_CON()
{
    EquipComp::detach();
}
