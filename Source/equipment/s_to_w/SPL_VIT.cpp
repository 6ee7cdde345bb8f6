/*
 * Defines the SPL_VIT parameter table and the unit's panel. createParameters() turns the table
 * into entries of the given store through the registry; the constructor separately passes the
 * session, the unit and the background image on to ModelPanel.
 */
#include "equipment/s_to_w/SPL_VIT.h"

#include "params/ParameterRegistry.h"

namespace
{
// The Float rows share one pair of numbers, 1.0 and 0.5, and the Int rows another, 1 and 0, so a
// row that departs from its kind's pair would stand out.
const ParamSpec splVitParams[] = {
    { "Drive",             ParamSpec::Float, 1.0f,  0.5f },
    { "Bass",              ParamSpec::Float, 1.0f,  0.5f },
    { "LC Filter 1",       ParamSpec::Int,   1,     0 },
    { "High Comp",         ParamSpec::Float, 1.0f,  0.5f },
    { "Bass Comp",         ParamSpec::Float, 1.0f,  0.5f },
    { "High Freq",         ParamSpec::Float, 1.0f,  0.5f },
    { "Hi Mid Freq",       ParamSpec::Float, 1.0f,  0.5f },
    { "Intensity",         ParamSpec::Float, 1.0f,  0.5f },
    { "Process Level",     ParamSpec::Float, 1.0f,  0.5f },
    { "LC Filter 2",       ParamSpec::Int,   1,     0 },
    { "Tubes",             ParamSpec::Int,   1,     0 },
    { "Atten Left",        ParamSpec::Float, 1.0f,  0.5f },
    { "Limit/Atten Left",  ParamSpec::Int,   1,     0 },
    { "Atten Right",       ParamSpec::Float, 1.0f,  0.5f },
    { "Limit/Atten Right", ParamSpec::Int,   1,     0 },
};
} // namespace

void SPL_VIT::createParameters (juce::AudioProcessorValueTreeState& store)
{
    ParameterRegistry::createModelParameters (store, makeParamList ("SPL_VIT", 1, splVitParams));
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

SPL_VIT::SPL_VIT (Session* session, std::shared_ptr<Equip> unit)
    : ModelPanel (session, std::move (unit), "SPL_VIT/spl_vit_bg.jpg", panelTable())
{
}

SPL_VIT::~SPL_VIT()
{
    // Detaching here happens while the ModelPanel part still exists; its destructor runs after
    // this body.
    EquipComp::detach();
}
