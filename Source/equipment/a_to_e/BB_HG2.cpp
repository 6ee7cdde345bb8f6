/*
 * Supplies the BB_HG2 parameter rows to the registry and the plate and panel table to ModelPanel.
 * Parameter creation needs only the store, whereas building a panel needs a session and a unit.
 */
#include "equipment/a_to_e/BB_HG2.h"

#include "params/ParameterRegistry.h"

namespace
{
// The six Int rows are switches or selectors with a top value of 1 or 2, and the five Float rows
// all use 1.0. The last column stays between 0 and the number before it, a bound to keep when
// editing a row.
const ParamSpec bbHg2Params[] = {
    { "Saturation In/Out", ParamSpec::Int,   1,     0 },
    { "Saturation Freq",   ParamSpec::Int,   2,     1 },
    { "Saturation",        ParamSpec::Float, 1.0f,  0.0f },
    { "Alt Tube",          ParamSpec::Int,   1,     0 },
    { "Pentode",           ParamSpec::Float, 1.0f,  0.5f },
    { "Meter Select",      ParamSpec::Int,   2,     0 },
    { "Triode",            ParamSpec::Float, 1.0f,  0.4f },
    { "Air",               ParamSpec::Int,   1,     0 },
    { "Trim",              ParamSpec::Float, 1.0f,  0.5f },
    { "Output",            ParamSpec::Float, 1.0f,  0.7f },
    { "Bypass",            ParamSpec::Int,   1,     0 },
};
} // namespace

void BB_HG2::createParameters (juce::AudioProcessorValueTreeState& store)
{
    ParameterRegistry::createModelParameters (store, makeParamList ("BB_HG2", 1, bbHg2Params));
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

BB_HG2::BB_HG2 (Session* session, std::shared_ptr<Equip> unit)
    : ModelPanel (session, std::move (unit), "BB_HG2/hg2_bg.png", panelTable())
{
}

BB_HG2::~BB_HG2()
{
    // Placed in the most derived destructor so that it precedes the destruction of the ModelPanel
    // base.
    EquipComp::detach();
}
