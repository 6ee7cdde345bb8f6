/*
 * Defines the STR_1660 parameter table and the unit's panel. createParameters() sends the table to
 * the registry for the given store; the constructor passes session, unit, background image and
 * control table to ModelPanel.
 */
#include "equipment/s_to_w/STR_1660.h"

#include "params/ParameterRegistry.h"

namespace
{
// The right channel does not repeat the left one's order, so no fixed offset pairs them:
// "Sensitivity" is at rows 0 and 9, "Time" at rows 3 and 6. Paired rows do carry equal numbers.
const ParamSpec str1660Params[] = {
    { "Sensitivity Left",  ParamSpec::Float, 1.0f,  0.2f },
    { "Threshold Left",    ParamSpec::Float, 1.0f,  0.5f },
    { "Overdrive Left",    ParamSpec::Float, 1.0f,  0.5f },
    { "Time Left",         ParamSpec::Int,   5,     0 },
    { "Ratio Left",        ParamSpec::Int,   11,    2 },
    { "Attack Left",       ParamSpec::Float, 1.0f,  0.5f },
    { "Time Right",        ParamSpec::Int,   5,     0 },
    { "Ratio Right",       ParamSpec::Int,   11,    2 },
    { "Attack Right",      ParamSpec::Float, 1.0f,  0.5f },
    { "Sensitivity Right", ParamSpec::Float, 1.0f,  0.2f },
    { "Threshold Right",   ParamSpec::Float, 1.0f,  0.5f },
    { "Overdrive Right",   ParamSpec::Float, 1.0f,  0.5f },
};
} // namespace

void STR_1660::createParameters (juce::AudioProcessorValueTreeState& store)
{
    ParameterRegistry::createModelParameters (store, makeParamList ("STR_1660", 1, str1660Params));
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

STR_1660::STR_1660 (Session* session, std::shared_ptr<Equip> unit)
    : ModelPanel (session, std::move (unit), "STR_1660/strohm_bg.jpg", panelTable())
{
}

STR_1660::~STR_1660()
{
    // Detaches while the base class part is still alive.
    EquipComp::detach();
}
