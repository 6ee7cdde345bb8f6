/*
 * Declares the eight host parameters of a passive equaliser for each of two units, and hands its
 * panel's plate and table to ModelPanel. The creation of the parameters is static, so it does not
 * depend on a panel being open.
 */
#include "equipment/n_to_r/PU_EQP1A.h"

#include "params/ParameterRegistry.h"

namespace
{
// A row's position is its control id: High Boost Freq, the sixth row, is control 5. Insert no row
// in between.
const ParamSpec puEqp1aParams[] = {
    { "Low Boost",       ParamSpec::Float, 1.0f,  0.0f },
    { "Low Freq",        ParamSpec::Int,   3,     1 },
    { "Low Atten",       ParamSpec::Float, 1.0f,  0.0f },
    { "Bandwidth",       ParamSpec::Float, 1.0f,  0.0f },
    { "High Boost",      ParamSpec::Float, 1.0f,  0.0f },
    { "High Boost Freq", ParamSpec::Int,   6,     3 },
    { "High Atten",      ParamSpec::Float, 1.0f,  0.0f },
    { "High Atten Freq", ParamSpec::Int,   2,     1 },
};
} // namespace

void PU_EQP1A::createParameters (juce::AudioProcessorValueTreeState& store)
{
    ParameterRegistry::createModelParameters (store, makeParamList ("PU_EQP1A", 2, puEqp1aParams));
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

PU_EQP1A::PU_EQP1A (Session* session, std::shared_ptr<Equip> unit)
    : ModelPanel (session, std::move (unit), "PU_EQP1A/eqp1a_bg.png", panelTable())
{
}

PU_EQP1A::~PU_EQP1A()
{
    EquipComp::detach();
}
