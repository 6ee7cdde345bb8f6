/*
 * Holds the DA_COMP2 parameter table, passes it to the registry for a single unit key, and
 * connects the panel to its plate and panel table. Both channels live in that one key, told apart
 * only by the parameter names.
 */
#include "equipment/a_to_e/DA_COMP2.h"

#include "params/ParameterRegistry.h"

namespace
{
// Counting from 0, rows 0 to 4 are the left channel, 5 and 6 the shared "Meter Select" and "Link",
// and 7 to 11 the right channel. A left row and its right twin are therefore 7 apart: "Output
// Left" is 1, "Output Right" 8.
const ParamSpec daComp2Params[] = {
    { "Comp Left",     ParamSpec::Float, 1.0f,  0.0f },
    { "Output Left",   ParamSpec::Float, 1.0f,  0.25f },
    { "Release Left",  ParamSpec::Int,   1,     0 },
    { "Attack Left",   ParamSpec::Int,   1,     0 },
    { "Ratio Left",    ParamSpec::Int,   1,     0 },
    { "Meter Select",  ParamSpec::Int,   1,     1 },
    { "Link",          ParamSpec::Int,   1,     0 },
    { "Comp Right",    ParamSpec::Float, 1.0f,  0.0f },
    { "Output Right",  ParamSpec::Float, 1.0f,  0.25f },
    { "Release Right", ParamSpec::Int,   1,     0 },
    { "Attack Right",  ParamSpec::Int,   1,     0 },
    { "Ratio Right",   ParamSpec::Int,   1,     0 },
};
} // namespace

void DA_COMP2::createParameters (juce::AudioProcessorValueTreeState& store)
{
    ParameterRegistry::createModelParameters (store, makeParamList ("DA_COMP2", 1, daComp2Params));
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

DA_COMP2::DA_COMP2 (Session* session, std::shared_ptr<Equip> unit)
    : ModelPanel (session, std::move (unit), "DA_COMP2/da_comp2_bg.jpg", panelTable())
{
}

DA_COMP2::~DA_COMP2()
{
    EquipComp::detach();
}
