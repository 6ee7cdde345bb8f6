/*
 * Registers a two-channel dynamics unit's 15 parameters under one unit key and builds its panel
 * over a plate image. The table order sets the control ids, with shared controls between the left
 * and right groups. The registry puts the parameters in the caller's store, while the panel gets
 * its unit and layout table through ModelPanel.
 */
#include "equipment/g_to_m/MA_VAMU.h"

#include "params/ParameterRegistry.h"

namespace
{
// "Unused" has no control on the panel but is still a host parameter with its control id.
const ParamSpec maVamuParams[] = {
    { "Bypass Left",          ParamSpec::Int,   1,     1 },
    { "Limit/Compress Left",  ParamSpec::Int,   1,     0 },
    { "Recovery Left",        ParamSpec::Int,   4,     2 },
    { "Threshold Left",       ParamSpec::Float, 1.0f,  0.5f },
    { "Output Left",          ParamSpec::Float, 1.0f,  0.5f },
    { "Attack Left",          ParamSpec::Float, 1.0f,  0.5f },
    { "Dual Input",           ParamSpec::Float, 1.0f,  0.7f },
    { "Link",                 ParamSpec::Int,   1,     0 },
    { "Unused",               ParamSpec::Int,   1,     0 },
    { "Output Right",         ParamSpec::Float, 1.0f,  0.5f },
    { "Attack Right",         ParamSpec::Float, 1.0f,  0.5f },
    { "Recovery Right",       ParamSpec::Int,   4,     2 },
    { "Threshold Right",      ParamSpec::Float, 1.0f,  0.5f },
    { "Limit/Compress Right", ParamSpec::Int,   1,     0 },
    { "Bypass Right",         ParamSpec::Int,   1,     1 },
};
} // namespace

void MA_VAMU::createParameters (juce::AudioProcessorValueTreeState& store)
{
    ParameterRegistry::createModelParameters (store, makeParamList ("MA_VAMU", 1, maVamuParams));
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

MA_VAMU::MA_VAMU (Session* session, std::shared_ptr<Equip> unit)
    : ModelPanel (session, std::move (unit), "MA_VAMU/vamu_bg.jpg", panelTable())
{
}

MA_VAMU::~MA_VAMU()
{
    EquipComp::detach();
}
