/*
 * Defines the UA_1176 parameter table and the panel shown for a unit. createParameters() feeds the
 * registry, and the constructor feeds ModelPanel.
 */
#include "equipment/s_to_w/UA_1176.h"

#include "params/ParameterRegistry.h"

namespace
{
// Each ratio and meter choice is an Int row of its own; in either group of four just one ends in
// 1, "Ratio 8" and "Meter GR".
const ParamSpec ua1176Params[] = {
    { "Input",     ParamSpec::Float, 1.0f,  0.28f },
    { "Output",    ParamSpec::Float, 1.0f,  0.28f },
    { "Attack",    ParamSpec::Float, 1.0f,  0.0f },
    { "Release",   ParamSpec::Float, 1.0f,  0.5f },
    { "Ratio 20",  ParamSpec::Int,   1,     0 },
    { "Ratio 12",  ParamSpec::Int,   1,     0 },
    { "Ratio 8",   ParamSpec::Int,   1,     1 },
    { "Ratio 4",   ParamSpec::Int,   1,     0 },
    { "Meter GR",  ParamSpec::Int,   1,     1 },
    { "Meter 8dB", ParamSpec::Int,   1,     0 },
    { "Meter 4dB", ParamSpec::Int,   1,     0 },
    { "Meter Off", ParamSpec::Int,   1,     0 },
};
} // namespace

void UA_1176::createParameters (juce::AudioProcessorValueTreeState& store)
{
    // The count 2 makes this one table serve both units, so an edited row changes both.
    ParameterRegistry::createModelParameters (store, makeParamList ("UA_1176", 2, ua1176Params));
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

UA_1176::UA_1176 (Session* session, std::shared_ptr<Equip> unit)
    : ModelPanel (session, std::move (unit), "UA_1176/ua1176_bg.png", panelTable())
{
}

UA_1176::~UA_1176()
{
    EquipComp::detach();
}
