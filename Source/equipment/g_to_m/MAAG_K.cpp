/*
 * Gives two units of a combined dynamics and equaliser model their host parameters, and builds a
 * panel for a unit. One table describes both units, so an edit to a row changes both. The registry
 * creates the parameters in the caller's store; the panel receives its unit and layout table
 * through ModelPanel.
 */
#include "equipment/g_to_m/MAAG_K.h"

#include "params/ParameterRegistry.h"

namespace
{
// Int rows hold the highest step, not the number of steps: Air Freq with 5 has six positions, 0 to
// 5. The Int rows start at 0 and the Float rows at 0.5.
const ParamSpec maagKParams[] = {
    { "Input Atten",   ParamSpec::Float, 1.0f,  0.5f },
    { "Input Gain",    ParamSpec::Float, 1.0f,  0.5f },
    { "Comp Range",    ParamSpec::Int,   3,     0 },
    { "Ratio",         ParamSpec::Float, 1.0f,  0.5f },
    { "Threshold",     ParamSpec::Float, 1.0f,  0.5f },
    { "Side Chain",    ParamSpec::Int,   5,     0 },
    { "Attack",        ParamSpec::Float, 1.0f,  0.5f },
    { "Release",       ParamSpec::Float, 1.0f,  0.5f },
    { "FB FF",         ParamSpec::Int,   1,     0 },
    { "K Comp In",     ParamSpec::Int,   1,     0 },
    { "K Comp Thresh", ParamSpec::Float, 1.0f,  0.5f },
    { "Gain Left",     ParamSpec::Float, 1.0f,  0.5f },
    { "LMF In",        ParamSpec::Int,   1,     0 },
    { "LMF Freq",      ParamSpec::Int,   5,     0 },
    { "LMF Q",         ParamSpec::Int,   1,     0 },
    { "Gain Right",    ParamSpec::Float, 1.0f,  0.5f },
    { "Air In",        ParamSpec::Int,   1,     0 },
    { "Air Freq",      ParamSpec::Int,   5,     0 },
    { "Makeup Gain",   ParamSpec::Float, 1.0f,  0.5f },
    { "Soft Limit",    ParamSpec::Int,   1,     0 },
    { "Engage",        ParamSpec::Int,   1,     0 },
};
} // namespace

void MAAG_K::createParameters (juce::AudioProcessorValueTreeState& store)
{
    // Two unit keys with 21 rows each make 42 parameters. Unit 2 follows unit 1, so Engage, row
    // 20, is at index 20 for unit 1 and 41 for unit 2.
    ParameterRegistry::createModelParameters (store, makeParamList ("MAAG_K", 2, maagKParams));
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

MAAG_K::MAAG_K (Session* session, std::shared_ptr<Equip> unit)
    : ModelPanel (session, std::move (unit), "MAAG_K/maag_k_bg.jpg", panelTable())
{
}

MAAG_K::~MAAG_K()
{
    EquipComp::detach();
}
