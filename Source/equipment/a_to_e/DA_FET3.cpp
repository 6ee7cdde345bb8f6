/*
 * Describes the DA_FET3 parameters as a table, creates them in the store on request, and builds
 * and takes down the panel. The table serves parameter creation only; the panel gets its own table
 * from panelTable().
 */
#include "equipment/a_to_e/DA_FET3.h"

#include "params/ParameterRegistry.h"

namespace
{
// The right channel does not mirror the left at one fixed distance. Counting from 0, rows 0 to 5
// have their right twins 9 rows later, so "Ratio Left" is 2 and "Ratio Right" 11, but the meter
// rows are 6 and 8 with "Link" between them.
const ParamSpec daFet3Params[] = {
    { "Threshold Left",      ParamSpec::Float, 1.0f,  0.5f },
    { "HPF Left",            ParamSpec::Float, 1.0f,  0.5f },
    { "Ratio Left",          ParamSpec::Int,   5,     2 },
    { "Attack Left",         ParamSpec::Float, 1.0f,  0.5f },
    { "Release Left",        ParamSpec::Float, 1.0f,  0.5f },
    { "Gain Left",           ParamSpec::Float, 1.0f,  0.5f },
    { "Meter Control Left",  ParamSpec::Int,   2,     1 },
    { "Link",                ParamSpec::Float, 1.0f,  0.5f },
    { "Meter Control Right", ParamSpec::Int,   2,     1 },
    { "Threshold Right",     ParamSpec::Float, 1.0f,  0.5f },
    { "HPF Right",           ParamSpec::Float, 1.0f,  0.5f },
    { "Ratio Right",         ParamSpec::Int,   5,     2 },
    { "Attack Right",        ParamSpec::Float, 1.0f,  0.5f },
    { "Release Right",       ParamSpec::Float, 1.0f,  0.5f },
    { "Gain Right",          ParamSpec::Float, 1.0f,  0.5f },
};
} // namespace

void DA_FET3::createParameters (juce::AudioProcessorValueTreeState& store)
{
    ParameterRegistry::createModelParameters (store, makeParamList ("DA_FET3", 1, daFet3Params));
}

//==============================================================================
namespace
{
/** The panel's controls and meters; filled as the panel's layout is built. */
const ModelTable& panelTable()
{
    // Built on the first call and kept until the program ends, so the reference given to each
    // panel stays valid.
    static const ModelTable table {};
    return table;
}
} // namespace

DA_FET3::DA_FET3 (Session* session, std::shared_ptr<Equip> unit)
    : ModelPanel (session, std::move (unit), "DA_FET3/fet3_bg.png", panelTable())
{
}

DA_FET3::~DA_FET3()
{
    EquipComp::detach();
}
