/*
 * Sets up a two-channel compressor with 15 host parameters for one unit, and its panel over the
 * model's plate. The table runs in three blocks of five: left side, shared controls, right side. A
 * left control therefore has its right twin ten ids later, as with freqLeft at 1 and freqRight at
 * 11.
 */
#include "equipment/n_to_r/RND_MBC.h"

#include "params/ParameterRegistry.h"

namespace
{
// The knob names are written as one word each ("freqLeft"); the ids keep them.
const ParamSpec rndMbcParams[] = {
    { "SC HPF Left",    ParamSpec::Int,   1,     0 },
    { "freqLeft",       ParamSpec::Float, 1.0f,  0.49f },
    { "gainLeft",       ParamSpec::Float, 1.0f,  0.49f },
    { "thresholdLeft",  ParamSpec::Float, 1.0f,  0.49f },
    { "releaseLeft",    ParamSpec::Float, 1.0f,  0.49f },
    { "Limiter",        ParamSpec::Int,   1,     0 },
    { "Transformer",    ParamSpec::Int,   1,     0 },
    { "Link",           ParamSpec::Int,   1,     0 },
    { "Silk",           ParamSpec::Int,   2,     0 },
    { "Texture",        ParamSpec::Float, 1.0f,  0.49f },
    { "SC HPF Right",   ParamSpec::Int,   1,     0 },
    { "freqRight",      ParamSpec::Float, 1.0f,  0.49f },
    { "gainRight",      ParamSpec::Float, 1.0f,  0.49f },
    { "thresholdRight", ParamSpec::Float, 1.0f,  0.49f },
    { "releaseRight",   ParamSpec::Float, 1.0f,  0.49f },
};
} // namespace

void RND_MBC::createParameters (juce::AudioProcessorValueTreeState& store)
{
    ParameterRegistry::createModelParameters (store, makeParamList ("RND_MBC", 1, rndMbcParams));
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

RND_MBC::RND_MBC (Session* session, std::shared_ptr<Equip> unit)
    : ModelPanel (session, std::move (unit), "RND_MBC/mbc_bg.jpg", panelTable())
{
}

RND_MBC::~RND_MBC()
{
    // A destructor's body runs before the base class is destroyed, so ModelPanel and its members
    // are still whole when the panel detaches.
    EquipComp::detach();
}
