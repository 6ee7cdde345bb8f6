#include "equipment/n_to_r/NEVE_1064.h"

#include "params/ParameterRegistry.h"

namespace
{
const ParamSpec neve1064Params[] = {
    { "Gain",            ParamSpec::Int,   4,     0 },
    { "High Shelf Gain", ParamSpec::Float, 1.0f,  0.5f },
    { "Mid Gain",        ParamSpec::Float, 1.0f,  0.5f },
    { "Mid Freq",        ParamSpec::Int,   5,     0 },
    { "Low Shelf Gain",  ParamSpec::Float, 1.0f,  0.5f },
    { "Low Freq",        ParamSpec::Int,   4,     0 },
    { "HPF Freq",        ParamSpec::Int,   4,     0 },
};
} // namespace

void NEVE_1064::createParameters (juce::AudioProcessorValueTreeState& store)
{
    ParameterRegistry::createModelParameters (store, makeParamList ("NEVE_1064", 2, neve1064Params));
}
