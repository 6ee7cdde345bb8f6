/*
 * Defines the ELY_ALPHA parameter table, the largest part here, and the panel's construction and
 * teardown. createParameters() wraps the table in a parameter list and gives it to the registry,
 * which works on the store passed in. The panel takes a separate route: its constructor passes the
 * session, the unit, the plate path and the panel table to ModelPanel, and its destructor detaches
 * before the bases go.
 */
#include "equipment/a_to_e/ELY_ALPHA.h"

#include "params/ParameterRegistry.h"

namespace
{
// The 45 rows are 21 for the left channel, three shared ones and 21 for the right. Counting from
// 0, the shared rows are 21 to 23, so each left row has its right twin 24 rows later: "Ratio Left"
// is 18 and "Ratio Right" 42. Adding a control to one channel only would break that distance. All
// Int rows are 1 and 0, and all Float rows 1.0 and 0.5.
const ParamSpec elyAlphaParams[] = {
    { "Threshold Left",     ParamSpec::Float, 1.0f,  0.5f },
    { "EQ Gain Left",       ParamSpec::Float, 1.0f,  0.5f },
    { "Direct Left",        ParamSpec::Int,   1,     0 },
    { "Feed Fwd Left",      ParamSpec::Int,   1,     0 },
    { "EQ On Left",         ParamSpec::Int,   1,     0 },
    { "Mix Left",           ParamSpec::Float, 1.0f,  0.5f },
    { "Attack Left",        ParamSpec::Float, 1.0f,  0.5f },
    { "EQ Freq Left",       ParamSpec::Float, 1.0f,  0.5f },
    { "Compressed Left",    ParamSpec::Int,   1,     0 },
    { "Attack Auto Left",   ParamSpec::Int,   1,     0 },
    { "EQ x10 Left",        ParamSpec::Int,   1,     0 },
    { "Gain Left",          ParamSpec::Float, 1.0f,  0.5f },
    { "Release Left",       ParamSpec::Float, 1.0f,  0.5f },
    { "SC Gain Left",       ParamSpec::Float, 1.0f,  0.5f },
    { "Trans Left",         ParamSpec::Int,   1,     0 },
    { "Release Auto Left",  ParamSpec::Int,   1,     0 },
    { "SC On Left",         ParamSpec::Int,   1,     0 },
    { "Soft Clip Left",     ParamSpec::Float, 1.0f,  0.5f },
    { "Ratio Left",         ParamSpec::Float, 1.0f,  0.5f },
    { "SC Freq Left",       ParamSpec::Float, 1.0f,  0.5f },
    { "Soft Clip On Left",  ParamSpec::Int,   1,     0 },
    { "Mid Side",           ParamSpec::Int,   1,     0 },
    { "Active",             ParamSpec::Int,   1,     0 },
    { "Link",               ParamSpec::Int,   1,     0 },
    { "Threshold Right",    ParamSpec::Float, 1.0f,  0.5f },
    { "EQ Gain Right",      ParamSpec::Float, 1.0f,  0.5f },
    { "Direct Right",       ParamSpec::Int,   1,     0 },
    { "Feed Fwd Right",     ParamSpec::Int,   1,     0 },
    { "EQ On Right",        ParamSpec::Int,   1,     0 },
    { "Mix Right",          ParamSpec::Float, 1.0f,  0.5f },
    { "Attack Right",       ParamSpec::Float, 1.0f,  0.5f },
    { "EQ Freq Right",      ParamSpec::Float, 1.0f,  0.5f },
    { "Compressed Right",   ParamSpec::Int,   1,     0 },
    { "Attack Auto Right",  ParamSpec::Int,   1,     0 },
    { "EQ x10 Right",       ParamSpec::Int,   1,     0 },
    { "Gain Right",         ParamSpec::Float, 1.0f,  0.5f },
    { "Release Right",      ParamSpec::Float, 1.0f,  0.5f },
    { "SC Gain Right",      ParamSpec::Float, 1.0f,  0.5f },
    { "Trans Right",        ParamSpec::Int,   1,     0 },
    { "Release Auto Right", ParamSpec::Int,   1,     0 },
    { "SC On Right",        ParamSpec::Int,   1,     0 },
    { "Soft Clip Right",    ParamSpec::Float, 1.0f,  0.5f },
    { "Ratio Right",        ParamSpec::Float, 1.0f,  0.5f },
    { "SC Freq Right",      ParamSpec::Float, 1.0f,  0.5f },
    { "Soft Clip On Right", ParamSpec::Int,   1,     0 },
};
} // namespace

void ELY_ALPHA::createParameters (juce::AudioProcessorValueTreeState& store)
{
    // With a count of 1, each row yields one parameter, 45 in total, under a single unit key.
    ParameterRegistry::createModelParameters (store, makeParamList ("ELY_ALPHA", 1, elyAlphaParams));
}

//==============================================================================
namespace
{
/** The panel's controls and meters; filled as the panel's layout is built. */
const ModelTable& panelTable()
{
    // All panels of this model share this one const instance, so nothing specific to a unit can be
    // kept in it.
    static const ModelTable table {};
    return table;
}
} // namespace

ELY_ALPHA::ELY_ALPHA (Session* session, std::shared_ptr<Equip> unit)
    : ModelPanel (session, std::move (unit), "ELY_ALPHA/alpha_bg.jpg", panelTable())
{
}

ELY_ALPHA::~ELY_ALPHA()
{
    // The qualified name selects EquipComp's own version, with no virtual dispatch, while the
    // derived object is still whole.
    EquipComp::detach();
}
