#include <juce_audio_processors/juce_audio_processors.h>

#include "equipment/ModelDeclaration.h"
#include "panels/ModelPanel.h"

namespace
{
constexpr const char* plate = "SM_C2/sm_c2_bg.jpg";

// clang-format off
const ParamSpec smC2Params[] = {
    { "Stereo",            ParamSpec::Int,   1,     0 },
    { "Crush",             ParamSpec::Int,   1,     0 },
    { "Threshold Left",    ParamSpec::Float, 1.0f,  0.75f },
    { "Ratio Left",        ParamSpec::Int,   5,     1 },
    { "Attack Left",       ParamSpec::Int,   6,     2 },
    { "Release Left",      ParamSpec::Int,   5,     4 },
    { "Makeup Gain Left",  ParamSpec::Float, 1.0f,  0.5f },
    { "Threshold Right",   ParamSpec::Float, 1.0f,  0.75f },
    { "Ratio Right",       ParamSpec::Int,   5,     1 },
    { "Attack Right",      ParamSpec::Int,   6,     2 },
    { "Release Right",     ParamSpec::Int,   5,     4 },
    { "Makeup Gain Right", ParamSpec::Float, 1.0f,  0.5f },
};
// clang-format on
} // namespace

//==============================================================================
namespace
{
constexpr const char* levelKnob = "SM_C2/sm_c2_knob3_90f.png";
constexpr const char* sixSteps = "SM_C2/sm_c2_knob1_6f.png";
constexpr const char* sevenSteps = "SM_C2/sm_c2_knob2_7f.png";
constexpr const char* meter = "SM_C2/sm_c2_meter_90f.png";

/** The two switches, each channel's row of knobs (Threshold, Ratio, Attack, Release, Makeup
    Gain) and its level meter. No pairs and no linkable lists: the slot's link modes move
    nothing here. */
const ModelTable& panelTable()
{
    static const ModelTable table = [] {
        ModelTable m;
        m.controls = {
            ControlRow::toggle (0, "SM_C2/sm_c2_stereo.png", 7, 22),
            ControlRow::toggle (1, "SM_C2/sm_c2_crush.png", 7, 57),
            ControlRow::knob (2, levelKnob, 90, 56, 26),
            ControlRow::stepped (3, sixSteps, 6, 120, 26),
            ControlRow::stepped (4, sevenSteps, 7, 179, 26),
            ControlRow::stepped (5, sixSteps, 6, 243, 26),
            ControlRow::knob (6, levelKnob, 90, 304, 24),
            ControlRow::knob (7, levelKnob, 90, 468, 26),
            ControlRow::stepped (8, sixSteps, 6, 531, 26),
            ControlRow::stepped (9, sevenSteps, 7, 591, 26),
            ControlRow::stepped (10, sixSteps, 6, 655, 26),
            ControlRow::knob (11, levelKnob, 90, 716, 24),
        };
        m.meters = {
            MeterRow::strip (0, meter, 90, 368, 2, MeterRow::level).setFirst().everyRefresh(),
            MeterRow::strip (1, meter, 90, 780, 2, MeterRow::level).setFirst().everyRefresh(),
        };
        return m;
    }();
    return table;
}
} // namespace

/** The SM_C2 model: a two-channel compressor.
    Gives the host parameters of "SM_C2_1". The parameters belong to the processor's
    parameter store. Its panel is built by the model panel engine from the model's table over the
    front plate "SM_C2/sm_c2_bg.jpg". */
class SM_C2 : public ModelPanel
{
public:
    /** The panel of a unit of this model: its front plate, and the controls and meters of the
        model's table, bound to the unit's parameters by control id. [message] */
    SM_C2 (const PanelContext& context, std::shared_ptr<Equip> unit);
};

SM_C2::SM_C2 (const PanelContext& context, std::shared_ptr<Equip> unit)
    : ModelPanel (context, std::move (unit), plate, panelTable())
{
}

//==============================================================================
const ModelDeclaration ModelDeclarations::SM_C2 {
    "SM_C2",
    makeParamList ("SM_C2", 1, smC2Params),
    nullptr,
    &makeModelPanel<::SM_C2>,
    plate,
    &panelTable,
};
