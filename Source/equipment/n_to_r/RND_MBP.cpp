/*
 * Sets up a two-channel dynamics unit with depth and width sections: 34 host parameters for each
 * of two units, and a panel over the model's plate. The parameters are created through the static
 * method, apart from any panel, while the constructor gives ModelPanel what it needs to draw one
 * unit.
 */
#include "equipment/n_to_r/RND_MBP.h"

#include "params/ParameterRegistry.h"

namespace
{
// Ids follow the row order. Left settings are 0 to 11, Link is 12 and right settings are 13 to 24,
// so a right twin lies 13 ids after its left one: Ratio Left is 10, Ratio Right 23. After SFE To
// Comp at 25 come depth at 26 to 29 and width at 30 to 33, in the same inner order.
const ParamSpec rndMbpParams[] = {
    { "Gain Left",       ParamSpec::Float, 1.0f,  0.5f },
    { "Attack Left",     ParamSpec::Float, 1.0f,  0.5f },
    { "Feed F/B Left",   ParamSpec::Int,   1,     0 },
    { "Threshold Left",  ParamSpec::Float, 1.0f,  0.5f },
    { "Blend Left",      ParamSpec::Float, 1.0f,  0.5f },
    { "Rms/Peak Left",   ParamSpec::Int,   1,     0 },
    { "Comp In Left",    ParamSpec::Int,   1,     0 },
    { "Texture Left",    ParamSpec::Float, 1.0f,  0.5f },
    { "Release Left",    ParamSpec::Float, 1.0f,  0.5f },
    { "Silk Left",       ParamSpec::Int,   2,     0 },
    { "Ratio Left",      ParamSpec::Float, 1.0f,  0.5f },
    { "Limit Left",      ParamSpec::Float, 1.0f,  0.5f },
    { "Link",            ParamSpec::Int,   1,     0 },
    { "Gain Right",      ParamSpec::Float, 1.0f,  0.5f },
    { "Attack Right",    ParamSpec::Float, 1.0f,  0.5f },
    { "Feed F/B Right",  ParamSpec::Int,   1,     0 },
    { "Threshold Right", ParamSpec::Float, 1.0f,  0.5f },
    { "Blend Right",     ParamSpec::Float, 1.0f,  0.5f },
    { "Rms/Peak Right",  ParamSpec::Int,   1,     0 },
    { "Comp In Right",   ParamSpec::Int,   1,     0 },
    { "Texture Right",   ParamSpec::Float, 1.0f,  0.5f },
    { "Release Right",   ParamSpec::Float, 1.0f,  0.5f },
    { "Silk Right",      ParamSpec::Int,   2,     0 },
    { "Ratio Right",     ParamSpec::Float, 1.0f,  0.5f },
    { "Limit Right",     ParamSpec::Float, 1.0f,  0.5f },
    { "SFE To Comp",     ParamSpec::Int,   1,     0 },
    { "Depth In",        ParamSpec::Int,   1,     0 },
    { "Depth EQ",        ParamSpec::Int,   3,     0 },
    { "Depth",           ParamSpec::Float, 1.0f,  0.5f },
    { "Depth EQ In",     ParamSpec::Int,   1,     0 },
    { "Width In",        ParamSpec::Int,   1,     0 },
    { "Width EQ",        ParamSpec::Int,   3,     0 },
    { "Width",           ParamSpec::Float, 1.0f,  0.5f },
    { "Width EQ In",     ParamSpec::Int,   1,     0 },
};
} // namespace

void RND_MBP::createParameters (juce::AudioProcessorValueTreeState& store)
{
    // Two units of 34 rows make 68 parameters, with unit 1 complete before unit 2 begins.
    ParameterRegistry::createModelParameters (store, makeParamList ("RND_MBP", 2, rndMbpParams));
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

RND_MBP::RND_MBP (Session* session, std::shared_ptr<Equip> unit)
    : ModelPanel (session, std::move (unit), "RND_MBP/rnd_mbp_bg.jpg", panelTable())
{
}

RND_MBP::~RND_MBP()
{
    EquipComp::detach();
}
