#include "equipment/n_to_r/NEVE_1057.h"

#include "params/ParameterRegistry.h"

namespace
{
const ParamSpec neve1057Params[] = {
    { "Gain",            ParamSpec::Int,   2,     0 },
    { "High Shelf Gain", ParamSpec::Float, 1.0f,  0.5f },
    { "High Freq",       ParamSpec::Int,   4,     2 },
    { "Mid Gain",        ParamSpec::Float, 1.0f,  0.5f },
    { "Mid Freq",        ParamSpec::Int,   5,     2 },
    { "Low Shelf Gain",  ParamSpec::Float, 1.0f,  0.5f },
    { "Low Freq",        ParamSpec::Int,   4,     2 },
};
} // namespace

void NEVE_1057::createParameters (juce::AudioProcessorValueTreeState& store)
{
    ParameterRegistry::createModelParameters (store, makeParamList ("NEVE_1057", 2, neve1057Params));
}
