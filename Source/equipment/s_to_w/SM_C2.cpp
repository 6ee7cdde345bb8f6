/*
 * Defines the SM_C2 parameter table and the panel that shows the unit. createParameters() passes
 * the table to the registry, while the constructor hands session, unit, background image and
 * control table to ModelPanel.
 */
#include "equipment/s_to_w/SM_C2.h"

#include "params/ParameterRegistry.h"

namespace
{
// Left and right rows carry the same numbers, for example 0.75 for both thresholds, so a change to
// one side needs the same change on the other.
const ParamSpec smC2Params[] = {
    { "Stereo",            ParamSpec::Int,   1,     0 },
    { "Crush",             ParamSpec::Int,   1,     0 },
    { "Threshold Left",    ParamSpec::Float, 1.0f,  0.75f },
    { "Ratio Left",        ParamSpec::Int,   5,     1 },
    { "Attack Left",       ParamSpec::Int,   6,     2 },
    { "Release Left",      ParamSpec::Int,   5,     4 },
    { "Makeup Gain Left",  ParamSpec::Float, 1.0f,  0.5f },
    { "Threshold Right",   ParamSpec::Float, 1.0f,  0.75f },
    { "Ratio Right",       ParamSpec::Int,   5,     1 },
    { "Attack Right",      ParamSpec::Int,   6,     2 },
    { "Release Right",     ParamSpec::Int,   5,     4 },
    { "Makeup Gain Right", ParamSpec::Float, 1.0f,  0.5f },
};
} // namespace

void SM_C2::createParameters (juce::AudioProcessorValueTreeState& store)
{
    ParameterRegistry::createModelParameters (store, makeParamList ("SM_C2", 1, smC2Params));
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

SM_C2::SM_C2 (Session* session, std::shared_ptr<Equip> unit)
    : ModelPanel (session, std::move (unit), "SM_C2/sm_c2_bg.jpg", panelTable())
{
}

SM_C2::~SM_C2()
{
    // Runs before the ModelPanel base is destroyed, since base destructors follow this body.
    EquipComp::detach();
}
