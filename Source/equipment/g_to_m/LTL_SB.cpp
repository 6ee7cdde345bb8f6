#include "equipment/g_to_m/LTL_SB.h"

#include "params/ParameterRegistry.h"

namespace
{
const ParamSpec ltlSbParams[] = {
    { "Mojo Type",    ParamSpec::Int,   3,     0 },
    { "Mojo In/Out",  ParamSpec::Int,   1,     0 },
    { "Gain A",       ParamSpec::Float, 1.0f,  0.5f },
    { "Output A",     ParamSpec::Float, 1.0f,  0.5f },
    { "Gain N",       ParamSpec::Float, 1.0f,  0.5f },
    { "Output N",     ParamSpec::Float, 1.0f,  0.5f },
    { "Tight",        ParamSpec::Int,   1,     0 },
    { "Tone",         ParamSpec::Int,   1,     0 },
    { "Low Freq",     ParamSpec::Float, 1.0f,  0.5f },
    { "Bass/Sub",     ParamSpec::Int,   1,     0 },
    { "Air/Presence", ParamSpec::Int,   1,     0 },
    { "High Freq",    ParamSpec::Float, 1.0f,  0.5f },
    { "Vintage",      ParamSpec::Int,   1,     0 },
};
} // namespace

void LTL_SB::createParameters (juce::AudioProcessorValueTreeState& store)
{
    ParameterRegistry::createModelParameters (store, makeParamList ("LTL_SB", 1, ltlSbParams));
}
