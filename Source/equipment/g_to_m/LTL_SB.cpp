/*
 * Registers one unit's switches and continuous controls as host parameters and builds its panel
 * over a plate image. Creation runs from the table through makeParamList to the registry; later
 * value changes reach the panel through parameterChanged, which leaves the handling to ModelPanel.
 */
#include "equipment/g_to_m/LTL_SB.h"

#include "params/ParameterRegistry.h"

namespace
{
// Mojo Type has four choices, 0 to 3, while the other Int rows are two-way switches. All of them
// start at 0.
const ParamSpec ltlSbParams[] = {
    { "Mojo Type",    ParamSpec::Int,   3,     0 },
    { "Mojo In/Out",  ParamSpec::Int,   1,     0 },
    { "Gain A",       ParamSpec::Float, 1.0f,  0.5f },
    { "Output A",     ParamSpec::Float, 1.0f,  0.5f },
    { "Gain N",       ParamSpec::Float, 1.0f,  0.5f },
    { "Output N",     ParamSpec::Float, 1.0f,  0.5f },
    { "Tight",        ParamSpec::Int,   1,     0 },
    { "Tone",         ParamSpec::Int,   1,     0 },
    { "Low Freq",     ParamSpec::Float, 1.0f,  0.5f },
    { "Bass/Sub",     ParamSpec::Int,   1,     0 },
    { "Air/Presence", ParamSpec::Int,   1,     0 },
    { "High Freq",    ParamSpec::Float, 1.0f,  0.5f },
    { "Vintage",      ParamSpec::Int,   1,     0 },
};
} // namespace

void LTL_SB::createParameters (juce::AudioProcessorValueTreeState& store)
{
    ParameterRegistry::createModelParameters (store, makeParamList ("LTL_SB", 1, ltlSbParams));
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

LTL_SB::LTL_SB (Session* session, std::shared_ptr<Equip> unit)
    : ModelPanel (session, std::move (unit), "LTL_SB/sb_bg.png", panelTable())
{
}

LTL_SB::~LTL_SB()
{
    EquipComp::detach();
}

// JUCE can deliver parameter callbacks on the thread that set the value, the audio thread
// included. Code added here must not block or touch components directly.
void LTL_SB::parameterChanged (const juce::String& parameterID, float newValue)
{
    ModelPanel::parameterChanged (parameterID, newValue);
}
