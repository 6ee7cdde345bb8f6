/*
 * Creates the CHAND_LTD2 host parameters for two units from one shared table and sets up the
 * model's panel over its front plate.
 */
#include "equipment/a_to_e/CHAND_LTD2.h"

#include "params/ParameterRegistry.h"

namespace
{
// Every row is an Int, including Gain and Threshold. A change here affects both units, since
// neither has rows of its own.
const ParamSpec chandLtd2Params[] = {
    { "Link",      ParamSpec::Int,   1,     0 },
    { "Compress",  ParamSpec::Int,   1,     1 },
    { "Gain",      ParamSpec::Int,   20,    2 },
    { "Threshold", ParamSpec::Int,   15,    12 },
    { "Attack",    ParamSpec::Int,   5,     2 },
    { "Release",   ParamSpec::Int,   5,     2 },
};
} // namespace

void CHAND_LTD2::createParameters (juce::AudioProcessorValueTreeState& store)
{
    // The count of 2 applies the six rows to each unit key, giving 12 parameters in all.
    ParameterRegistry::createModelParameters (store, makeParamList ("CHAND_LTD2", 2, chandLtd2Params));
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

CHAND_LTD2::CHAND_LTD2 (Session* session, std::shared_ptr<Equip> unit)
    : ModelPanel (session, std::move (unit), "CHAND_LTD2/ch_ltd2_bg.png", panelTable())
{
}

CHAND_LTD2::~CHAND_LTD2()
{
    EquipComp::detach();
}
