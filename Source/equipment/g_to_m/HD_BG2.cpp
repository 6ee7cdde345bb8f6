/*
 * Supplies a model that can exist as two units, with one parameter table serving both and one
 * panel class drawn over a plate image. Parameters are created in the processor's store, while
 * panels come and go separately. The table therefore has to be registered per processor, not per
 * panel.
 */
#include "equipment/g_to_m/HD_BG2.h"

#include "params/ParameterRegistry.h"

namespace
{
const ParamSpec hdBg2Params[] = {
    { "Input",       ParamSpec::Float, 1.0f,  0.5f },
    { "Impedance",   ParamSpec::Int,   1,     0 },
    { "Feedback",    ParamSpec::Int,   1,     0 },
    { "Output",      ParamSpec::Float, 1.0f,  0.5f },
    { "Attack",      ParamSpec::Int,   1,     0 },
    { "Compression", ParamSpec::Int,   1,     0 },
    { "Release",     ParamSpec::Int,   5,     1 },
    { "Link",        ParamSpec::Int,   1,     0 },
};
} // namespace

void HD_BG2::createParameters (juce::AudioProcessorValueTreeState& store)
{
    // The count 2 asks for two unit keys, so the 8 rows yield 16 parameters.
    ParameterRegistry::createModelParameters (store, makeParamList ("HD_BG2", 2, hdBg2Params));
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

HD_BG2::HD_BG2 (Session* session, std::shared_ptr<Equip> unit)
    : ModelPanel (session, std::move (unit), "HD_BG2/hd_bg2_bg.png", panelTable())
{
}

HD_BG2::~HD_BG2()
{
    // Runs before the ModelPanel part is destroyed, so detaching still works on a whole base
    // object.
    EquipComp::detach();
}
