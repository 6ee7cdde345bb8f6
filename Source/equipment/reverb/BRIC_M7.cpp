#include "equipment/reverb/BRIC_M7.h"

#include "params/ParameterRegistry.h"

namespace
{
// "Wet Mix    " and "Dry Mix    " end in four blanks, and so their ids in four underscores;
// saved projects and stored reverb settings find the parameters by these ids.
const ParamSpec bricM7Params[] = {
    { "Input Gain",     ParamSpec::Int,   10,    2 },
    { "Modulation",     ParamSpec::Int,   11,    0 },
    { "Diffusion",      ParamSpec::Int,   10,    3 },
    { "Density",        ParamSpec::Int,   10,    3 },
    { "VLF",            ParamSpec::Int,   20,    10 },
    { "Size",           ParamSpec::Int,   30,    15 },
    { "Rolloff",        ParamSpec::Int,   70,    29 },
    { "Early Rolloff",  ParamSpec::Int,   70,    40 },
    { "Early Select",   ParamSpec::Int,   31,    12 },
    { "Erly Rvb Mix",   ParamSpec::Int,   40,    30 },
    { "Delay Level",    ParamSpec::Int,   15,    0 },
    { "Delay Mod",      ParamSpec::Int,   11,    0 },
    { "HF RT Mult",     ParamSpec::Int,   16,    13 },
    { "HF RT Xover",    ParamSpec::Int,   36,    20 },
    { "LF RT Mult",     ParamSpec::Int,   56,    14 },
    { "LF RT Xover",    ParamSpec::Int,   26,    13 },
    { "Wet Mix    ",    ParamSpec::Int,   67,    67 },
    { "Dry Mix    ",    ParamSpec::Int,   67,    0 },
    { "Reverb Time",    ParamSpec::Int,   136,   12 },
    { "Pre Delay",      ParamSpec::Int,   85,    5 },
    { "Delay Time",     ParamSpec::Int,   112,   0 },
    { "Audio Format",   ParamSpec::Int,   2,     0 },
    { "Factory Preset", ParamSpec::Int,   235,   0 },
};
} // namespace

void BRIC_M7::createParameters (juce::AudioProcessorValueTreeState& store)
{
    ParameterRegistry::createModelParameters (store, makeParamList ("BRIC_M7", 1, bricM7Params));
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

BRIC_M7::BRIC_M7 (Session* session, std::shared_ptr<Equip> unit)
    : ModelPanel (session, std::move (unit), "BRIC_M7/bricasti_bg_midi.jpg", panelTable())
{
}

BRIC_M7::~BRIC_M7()
{
    EquipComp::detach();
}
