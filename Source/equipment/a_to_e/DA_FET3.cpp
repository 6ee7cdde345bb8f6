#include "equipment/a_to_e/DA_FET3.h"

#include "params/ParameterRegistry.h"

namespace
{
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
