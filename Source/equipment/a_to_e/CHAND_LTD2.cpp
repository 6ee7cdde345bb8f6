#include "equipment/a_to_e/CHAND_LTD2.h"

#include "params/ParameterRegistry.h"

namespace
{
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
    ParameterRegistry::createModelParameters (store, makeParamList ("CHAND_LTD2", 2, chandLtd2Params));
}
