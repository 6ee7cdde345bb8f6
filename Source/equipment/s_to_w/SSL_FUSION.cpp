/*
 * Defines the SSL_FUSION parameter table and the unit's panel. createParameters() gives the table
 * to the registry together with the store it should fill; the constructor builds the panel through
 * ModelPanel from the session, the unit, a background image and the control table.
 */
#include "equipment/s_to_w/SSL_FUSION.h"

#include "params/ParameterRegistry.h"

namespace
{
// Two groups depart from the common numbers: "HPF", "Low Freq" and "High Freq" are Int rows with 3
// where the other Int rows have 1, and "Drive" and "Density" end in 0.4 where the other Float rows
// end in 0.5.
const ParamSpec sslFusionParams[] = {
    { "Input Trim",    ParamSpec::Float, 1.0f,  0.5f },
    { "HPF",           ParamSpec::Int,   3,     0 },
    { "Drive",         ParamSpec::Float, 1.0f,  0.4f },
    { "Vintage Drive", ParamSpec::Int,   1,     0 },
    { "Density",       ParamSpec::Float, 1.0f,  0.4f },
    { "Low Gain",      ParamSpec::Float, 1.0f,  0.5f },
    { "Low Freq",      ParamSpec::Int,   3,     0 },
    { "EQ",            ParamSpec::Int,   1,     0 },
    { "High Freq",     ParamSpec::Int,   3,     0 },
    { "High Gain",     ParamSpec::Float, 1.0f,  0.5f },
    { "Threshold",     ParamSpec::Float, 1.0f,  0.5f },
    { "Compressor",    ParamSpec::Int,   1,     0 },
    { "X-Over",        ParamSpec::Float, 1.0f,  0.5f },
    { "Space",         ParamSpec::Float, 1.0f,  0.5f },
    { "Stereo",        ParamSpec::Int,   1,     0 },
    { "Width",         ParamSpec::Float, 1.0f,  0.5f },
    { "Transformer",   ParamSpec::Int,   1,     0 },
    { "Output Trim",   ParamSpec::Float, 1.0f,  0.5f },
    { "Insert",        ParamSpec::Int,   1,     0 },
    { "Pre EQ",        ParamSpec::Int,   1,     0 },
};
} // namespace

void SSL_FUSION::createParameters (juce::AudioProcessorValueTreeState& store)
{
    ParameterRegistry::createModelParameters (store, makeParamList ("SSL_FUSION", 1, sslFusionParams));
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

SSL_FUSION::SSL_FUSION (Session* session, std::shared_ptr<Equip> unit)
    : ModelPanel (session, std::move (unit), "SSL_FUSION/fusion_bg.png", panelTable())
{
}

SSL_FUSION::~SSL_FUSION()
{
    // Must come before the base class teardown, which starts when this body ends.
    EquipComp::detach();
}
