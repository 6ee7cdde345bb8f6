/*
 * Describes a two-channel stepped equaliser as one flat parameter table and builds its panel over
 * a plate image. Both channels share a single unit key, so left and right are told apart by
 * parameter name and control position alone. The table feeds the registry; the panel gets its
 * layout table separately.
 */
#include "equipment/g_to_m/IA_LH95.h"

#include "params/ParameterRegistry.h"

namespace
{
// The right channel repeats the left one 6 rows later: Mid Freq Left is control 4, Mid Freq Right
// control 10. Keep both halves in the same order and with equal ranges, or the twins stop
// matching.
const ParamSpec iaLh95Params[] = {
    { "Low Gain Left",   ParamSpec::Int,   10,    5 },
    { "Mid Gain Left",   ParamSpec::Int,   8,     4 },
    { "Low Pass Left",   ParamSpec::Int,   1,     0 },
    { "High Pass Left",  ParamSpec::Int,   1,     0 },
    { "Mid Freq Left",   ParamSpec::Int,   5,     2 },
    { "High Gain Left",  ParamSpec::Int,   10,    5 },
    { "Low Gain Right",  ParamSpec::Int,   10,    5 },
    { "Mid Gain Right",  ParamSpec::Int,   8,     4 },
    { "Low Pass Right",  ParamSpec::Int,   1,     0 },
    { "High Pass Right", ParamSpec::Int,   1,     0 },
    { "Mid Freq Right",  ParamSpec::Int,   5,     2 },
    { "High Gain Right", ParamSpec::Int,   10,    5 },
};
} // namespace

void IA_LH95::createParameters (juce::AudioProcessorValueTreeState& store)
{
    ParameterRegistry::createModelParameters (store, makeParamList ("IA_LH95", 1, iaLh95Params));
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

IA_LH95::IA_LH95 (Session* session, std::shared_ptr<Equip> unit)
    : ModelPanel (session, std::move (unit), "IA_LH95/ia_lh95_bg.jpg", panelTable())
{
}

IA_LH95::~IA_LH95()
{
    EquipComp::detach();
}
