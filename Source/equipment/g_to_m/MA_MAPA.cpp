/*
 * Registers a two-channel, four-band equaliser as 48 host parameters under one unit key, and
 * builds its panel over a plate image. The table lists the left bands, the left channel controls,
 * the right channel controls and then the right bands. That order fixes the control positions, so
 * the two channels do not sit at one constant distance. The parameters live in the caller's store,
 * apart from any panel.
 */
#include "equipment/g_to_m/MA_MAPA.h"

#include "params/ParameterRegistry.h"

namespace
{
// "Low Mid Freq R" is spelt with a blank, unlike its left twin "LowMid Freq L"; the id keeps it.
const ParamSpec maMapaParams[] = {
    { "Low Boost/Cut L",     ParamSpec::Int,   2,     1 },
    { "Low Gain L",          ParamSpec::Float, 1.0f,  0.0f },
    { "Low Bandwidth L",     ParamSpec::Float, 1.0f,  0.5f },
    { "Low Freq L",          ParamSpec::Int,   10,    5 },
    { "Low Shelf/Bell L",    ParamSpec::Int,   1,     0 },
    { "LowMid Boost/Cut L",  ParamSpec::Int,   2,     1 },
    { "LowMid Gain L",       ParamSpec::Float, 1.0f,  0.0f },
    { "LowMid Bandwidth L",  ParamSpec::Float, 1.0f,  0.5f },
    { "LowMid Freq L",       ParamSpec::Int,   10,    5 },
    { "LowMid Shelf/Bell L", ParamSpec::Int,   1,     0 },
    { "HiMid Boost/Cut L",   ParamSpec::Int,   2,     1 },
    { "HiMid Gain L",        ParamSpec::Float, 1.0f,  0.0f },
    { "HiMid Bandwidth L",   ParamSpec::Float, 1.0f,  0.5f },
    { "HiMid Freq L",        ParamSpec::Int,   10,    5 },
    { "HiMid Shelf/Bell L",  ParamSpec::Int,   1,     0 },
    { "Hi Boost/Cut L",      ParamSpec::Int,   2,     1 },
    { "Hi Gain L",           ParamSpec::Float, 1.0f,  0.0f },
    { "Hi Bandwidth L",      ParamSpec::Float, 1.0f,  0.5f },
    { "Hi Freq L",           ParamSpec::Int,   10,    5 },
    { "Hi Shelf/Bell L",     ParamSpec::Int,   1,     0 },
    { "In L",                ParamSpec::Int,   1,     0 },
    { "Gain L",              ParamSpec::Float, 1.0f,  0.5f },
    { "Low Pass Freq L",     ParamSpec::Int,   5,     0 },
    { "High Pass Freq L",    ParamSpec::Int,   5,     0 },
    { "In R",                ParamSpec::Int,   1,     0 },
    { "Gain R",              ParamSpec::Float, 1.0f,  0.5f },
    { "Low Pass Freq R",     ParamSpec::Int,   5,     0 },
    { "High Pass Freq R",    ParamSpec::Int,   5,     0 },
    { "Low Boost/Cut R",     ParamSpec::Int,   2,     1 },
    { "Low Gain R",          ParamSpec::Float, 1.0f,  0.0f },
    { "Low Bandwidth R",     ParamSpec::Float, 1.0f,  0.5f },
    { "Low Freq R",          ParamSpec::Int,   10,    5 },
    { "Low Shelf/Bell R",    ParamSpec::Int,   1,     0 },
    { "LowMid Boost/Cut R",  ParamSpec::Int,   2,     1 },
    { "LowMid Gain R",       ParamSpec::Float, 1.0f,  0.0f },
    { "LowMid Bandwidth R",  ParamSpec::Float, 1.0f,  0.5f },
    { "Low Mid Freq R",      ParamSpec::Int,   10,    5 },
    { "LowMid Shelf/Bell R", ParamSpec::Int,   1,     0 },
    { "HiMid Boost/Cut R",   ParamSpec::Int,   2,     1 },
    { "HiMid Gain R",        ParamSpec::Float, 1.0f,  0.0f },
    { "HiMid Bandwidth R",   ParamSpec::Float, 1.0f,  0.5f },
    { "HiMid Freq R",        ParamSpec::Int,   10,    5 },
    { "HiMid Shelf/Bell R",  ParamSpec::Int,   1,     0 },
    { "Hi Boost/Cut R",      ParamSpec::Int,   2,     1 },
    { "Hi Gain R",           ParamSpec::Float, 1.0f,  0.0f },
    { "Hi Bandwidth R",      ParamSpec::Float, 1.0f,  0.5f },
    { "Hi Freq R",           ParamSpec::Int,   10,    5 },
    { "Hi Shelf/Bell R",     ParamSpec::Int,   1,     0 },
};
} // namespace

// Each band takes five rows: direction, gain, bandwidth, frequency, shape. On the left, HiMid is
// band 2, so its frequency is control 2 * 5 + 3 = 13. The right band twin is 28 further on, at 41,
// but the channel controls are only 4 apart: Gain L is 21 and Gain R 25.
void MA_MAPA::createParameters (juce::AudioProcessorValueTreeState& store)
{
    ParameterRegistry::createModelParameters (store, makeParamList ("MA_MAPA", 1, maMapaParams));
}

//==============================================================================
namespace
{
/** The panel's controls and meters; filled as the panel's layout is built. */
const ModelTable& panelTable()
{
    // Built once, on the first call, and shared by later calls; the returned reference does not
    // depend on any one panel's lifetime.
    static const ModelTable table {};
    return table;
}
} // namespace

// The shared pointer is moved into the base, so unit is empty by the time the constructor body
// runs.
MA_MAPA::MA_MAPA (Session* session, std::shared_ptr<Equip> unit)
    : ModelPanel (session, std::move (unit), "MA_MAPA/mapa_bg.jpg", panelTable())
{
}

MA_MAPA::~MA_MAPA()
{
    // The qualified name picks EquipComp's own detach, without virtual dispatch. It has to happen
    // in this body, since the base destructors follow as soon as it ends.
    EquipComp::detach();
}
