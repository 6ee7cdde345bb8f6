/*
 * Sets up a two-channel limiter and compressor: 24 whole-number host parameters for a single unit,
 * and a panel over the model's plate. Left and right settings are separate rows next to each
 * other, so a left control with id n has its right twin at n + 1, up to Bypass at 20 and 21. The
 * last two rows belong to no side.
 */
#include "equipment/n_to_r/NEVE_33609N.h"

#include "params/ParameterRegistry.h"

namespace
{
// The names begin "NEVE_33609N: " without the unit number, although the key is "NEVE_33609N_1".
// Saved projects hold the ids made from these names, so they stay as they are.
const ParamSpec neve33609nParams[] = {
    { "Limit Thresh L",   ParamSpec::Int,   22,    15 },
    { "Limit Thresh R",   ParamSpec::Int,   22,    15 },
    { "Limit Recovery L", ParamSpec::Int,   5,     2 },
    { "Limit Recovery R", ParamSpec::Int,   5,     2 },
    { "Limit On L",       ParamSpec::Int,   1,     0 },
    { "Limit On R",       ParamSpec::Int,   1,     0 },
    { "Limit Attack L",   ParamSpec::Int,   1,     0 },
    { "Limit Attack R",   ParamSpec::Int,   1,     0 },
    { "Comp Thresh L",    ParamSpec::Int,   15,    10 },
    { "Comp Thresh R",    ParamSpec::Int,   15,    10 },
    { "Comp Recovery L",  ParamSpec::Int,   5,     2 },
    { "Comp Recovery R",  ParamSpec::Int,   5,     2 },
    { "Comp Gain L",      ParamSpec::Int,   10,    2 },
    { "Comp Gain R",      ParamSpec::Int,   10,    2 },
    { "Comp Ratio L",     ParamSpec::Int,   4,     1 },
    { "Comp Ratio R",     ParamSpec::Int,   4,     1 },
    { "Comp On L",        ParamSpec::Int,   1,     1 },
    { "Comp On R",        ParamSpec::Int,   1,     1 },
    { "Comp Attack L",    ParamSpec::Int,   1,     0 },
    { "Comp Attack R",    ParamSpec::Int,   1,     0 },
    { "Bypass L",         ParamSpec::Int,   1,     0 },
    { "Bypass R",         ParamSpec::Int,   1,     0 },
    { "Stereo/Mono",      ParamSpec::Int,   1,     0 },
    { "Control",          ParamSpec::Int,   1,     0 },
};
} // namespace

void NEVE_33609N::createParameters (juce::AudioProcessorValueTreeState& store)
{
    // The fourth argument fixes how the names begin. Without it the names would follow the scheme
    // the other models use, and the ids in saved projects would no longer match.
    ParameterRegistry::createModelParameters (store, makeParamList ("NEVE_33609N", 1, neve33609nParams, "NEVE_33609N"));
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

NEVE_33609N::NEVE_33609N (Session* session, std::shared_ptr<Equip> unit)
    : ModelPanel (session, std::move (unit), "NEVE_33609N/neve33609n_bg.png", panelTable())
{
}

NEVE_33609N::~NEVE_33609N()
{
    EquipComp::detach();
}

void NEVE_33609N::parameterChanged (const juce::String& parameterID, float newValue)
{
    // Passes id and value on unchanged. JUCE may call parameter listeners on whichever thread
    // changed the value, so code added here must not block or touch components directly.
    ModelPanel::parameterChanged (parameterID, newValue);
}
