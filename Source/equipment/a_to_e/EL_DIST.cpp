/*
 * Expands one parameter table into the host parameters of both units, and builds the panel from a
 * background image and a control table created once and shared by all panels.
 */
#include "equipment/a_to_e/EL_DIST.h"

#include "params/ParameterRegistry.h"

namespace
{
// Rows stand in control order, so moving one changes its control number. The third column is the
// top of a range from 0: 8 gives Ratio nine positions.
const ParamSpec elDistParams[] = {
    { "Ratio",        ParamSpec::Int,   8,     0 },
    { "Detector",     ParamSpec::Int,   8,     0 },
    { "Audio",        ParamSpec::Int,   6,     0 },
    { "Input",        ParamSpec::Float, 1.0f,  0.25f },
    { "Link",         ParamSpec::Int,   1,     0 },
    { "Attack",       ParamSpec::Float, 1.0f,  0.5f },
    { "British Mode", ParamSpec::Int,   1,     0 },
    { "Release",      ParamSpec::Float, 1.0f,  0.5f },
    { "Output",       ParamSpec::Float, 1.0f,  0.75f },
};
} // namespace

void EL_DIST::createParameters (juce::AudioProcessorValueTreeState& store)
{
    // The count 2 repeats the nine rows for EL_DIST_1, then EL_DIST_2, giving 18 parameters.
    ParameterRegistry::createModelParameters (store, makeParamList ("EL_DIST", 2, elDistParams));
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

EL_DIST::EL_DIST (Session* session, std::shared_ptr<Equip> unit)
    : ModelPanel (session, std::move (unit), "EL_DIST/dist_bg.png", panelTable())
{
}

EL_DIST::~EL_DIST()
{
    EquipComp::detach();
}
