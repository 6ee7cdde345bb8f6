/*
 * Defines the API_5500 parameter table and the panel that goes with it. createParameters() turns
 * the table into host parameters in the given store, while the constructor hands the session,
 * unit, plate path and panel table to ModelPanel. The two paths share no data within these
 * definitions.
 */
#include "equipment/a_to_e/API_5500.h"

#include "params/ParameterRegistry.h"

namespace
{
// Row order is the order of creation, so inserting or moving a row shifts the parameters after it.
// Counting from 0, the ten left band rows 0 to 9 have their right twins 12 rows later: "Lo Gain
// Left" is 1, "Lo Gain Right" 13. The two Range rows sit side by side at 10 and 11, outside that
// pattern.
const ParamSpec api5500Params[] = {
    { "Lo Freq Left",      ParamSpec::Int,   6,     0 },
    { "Lo Gain Left",      ParamSpec::Int,   10,    5 },
    { "Lo Shelf Left",     ParamSpec::Int,   1,     0 },
    { "Lo Mid Freq Left",  ParamSpec::Int,   6,     0 },
    { "Lo Mid Gain Left",  ParamSpec::Int,   10,    5 },
    { "Hi Mid Freq Left",  ParamSpec::Int,   6,     0 },
    { "Hi Mid Gain Left",  ParamSpec::Int,   10,    5 },
    { "Hi Shelf Left",     ParamSpec::Int,   1,     0 },
    { "Hi Freq Left",      ParamSpec::Int,   6,     0 },
    { "Hi Gain Left",      ParamSpec::Int,   10,    5 },
    { "Range Left",        ParamSpec::Int,   2,     2 },
    { "Range Right",       ParamSpec::Int,   2,     2 },
    { "Lo Freq Right",     ParamSpec::Int,   6,     0 },
    { "Lo Gain Right",     ParamSpec::Int,   10,    5 },
    { "Lo Shelf Right",    ParamSpec::Int,   1,     0 },
    { "Lo Mid Freq Right", ParamSpec::Int,   6,     0 },
    { "Lo Mid Gain Right", ParamSpec::Int,   10,    5 },
    { "Hi Mid Freq Right", ParamSpec::Int,   6,     0 },
    { "Hi Mid Gain Right", ParamSpec::Int,   10,    5 },
    { "Hi Shelf Right",    ParamSpec::Int,   1,     0 },
    { "Hi Freq Right",     ParamSpec::Int,   6,     0 },
    { "Hi Gain Right",     ParamSpec::Int,   10,    5 },
};
} // namespace

void API_5500::createParameters (juce::AudioProcessorValueTreeState& store)
{
    ParameterRegistry::createModelParameters (store, makeParamList ("API_5500", 1, api5500Params));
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

API_5500::API_5500 (Session* session, std::shared_ptr<Equip> unit)
    : ModelPanel (session, std::move (unit), "API_5500/api5500_bg.png", panelTable())
{
}

API_5500::~API_5500()
{
    // Runs while the object is still a complete API_5500; the base class destructors follow this
    // body.
    EquipComp::detach();
}
