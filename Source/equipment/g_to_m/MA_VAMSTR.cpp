/*
 * Registers a two-channel dynamics unit under one unit key and builds its panel over a plate
 * image. Left controls come first, then the shared input, link and mid/side controls, then the
 * right ones in a different order. Parameter creation and panel construction are separate paths
 * that meet only through the unit's model.
 */
#include "equipment/g_to_m/MA_VAMSTR.h"

#include "params/ParameterRegistry.h"

namespace
{
// "link" is written in lower case; the id keeps it.
const ParamSpec maVamstrParams[] = {
    { "Bypass L",         ParamSpec::Int,   1,     1 },
    { "Limit/Compress L", ParamSpec::Int,   1,     0 },
    { "Recovery L",       ParamSpec::Int,   4,     2 },
    { "Threshold L",      ParamSpec::Float, 1.0f,  0.5f },
    { "Output L",         ParamSpec::Float, 1.0f,  0.5f },
    { "Attack L",         ParamSpec::Int,   10,    5 },
    { "Mid Side In",      ParamSpec::Int,   1,     1 },
    { "Dual Input",       ParamSpec::Int,   4,     2 },
    { "link",             ParamSpec::Int,   1,     0 },
    { "Mid Side Out",     ParamSpec::Int,   1,     1 },
    { "Output R",         ParamSpec::Float, 1.0f,  0.5f },
    { "Attack R",         ParamSpec::Int,   10,    5 },
    { "Recovery R",       ParamSpec::Int,   4,     2 },
    { "Threshold R",      ParamSpec::Float, 1.0f,  0.5f },
    { "Limit/Compress R", ParamSpec::Int,   1,     0 },
    { "Bypass R",         ParamSpec::Int,   1,     1 },
};
} // namespace

// The right side is no fixed offset from the left: Output moves from control 4 to 10, Threshold
// from 3 to 13 and Bypass from 0 to 15. Code that pairs the channels needs an explicit mapping.
void MA_VAMSTR::createParameters (juce::AudioProcessorValueTreeState& store)
{
    ParameterRegistry::createModelParameters (store, makeParamList ("MA_VAMSTR", 1, maVamstrParams));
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

MA_VAMSTR::MA_VAMSTR (Session* session, std::shared_ptr<Equip> unit)
    : ModelPanel (session, std::move (unit), "MA_VAMSTR/ma_vamstr_bg.jpg", panelTable())
{
}

MA_VAMSTR::~MA_VAMSTR()
{
    EquipComp::detach();
}
