#include <juce_audio_processors/juce_audio_processors.h>

#include "equipment/ModelDeclaration.h"
#include "panels/ModelPanel.h"

namespace
{
constexpr const char* plate = "SPL_VIT/spl_vit_bg.jpg";

// clang-format off
const ParamSpec splVitParams[] = {
    { "Drive",             ParamSpec::Float, 1.0f,  0.5f },
    { "Bass",              ParamSpec::Float, 1.0f,  0.5f },
    { "LC Filter 1",       ParamSpec::Int,   1,     0 },
    { "High Comp",         ParamSpec::Float, 1.0f,  0.5f },
    { "Bass Comp",         ParamSpec::Float, 1.0f,  0.5f },
    { "High Freq",         ParamSpec::Float, 1.0f,  0.5f },
    { "Hi Mid Freq",       ParamSpec::Float, 1.0f,  0.5f },
    { "Intensity",         ParamSpec::Float, 1.0f,  0.5f },
    { "Process Level",     ParamSpec::Float, 1.0f,  0.5f },
    { "LC Filter 2",       ParamSpec::Int,   1,     0 },
    { "Tubes",             ParamSpec::Int,   1,     0 },
    { "Atten Left",        ParamSpec::Float, 1.0f,  0.5f },
    { "Limit/Atten Left",  ParamSpec::Int,   1,     0 },
    { "Atten Right",       ParamSpec::Float, 1.0f,  0.5f },
    { "Limit/Atten Right", ParamSpec::Int,   1,     0 },
};
// clang-format on
} // namespace

//==============================================================================
namespace
{
constexpr const char* knob = "SPL_VIT/spl_vit_knob1_90f.png";
constexpr const char* attenKnob = "SPL_VIT/spl_vit_knob2_90f.png";
constexpr const char* button = "SPL_VIT/spl_vit_button_2f.png";
constexpr const char* limitSwitch = "SPL_VIT/spl_vit_switch_2f.png";
constexpr const char* meter = "SPL_VIT/spl_vit_meter_180f.png";

/** The knobs, then the three buttons (added after the knobs), then the two 180-frame level
    meters. No pairs: each channel's attenuator and switch move alone. */
const ModelTable& panelTable()
{
    static const ModelTable table = [] {
        ModelTable m;
        m.controls = {
            ControlRow::knob (0, knob, 90, 14, 130),
            ControlRow::knob (1, knob, 90, 96, 130),
            ControlRow::toggle (2, button, 162, 191).addAt (15),
            ControlRow::knob (3, knob, 90, 180, 33),
            ControlRow::knob (4, knob, 90, 180, 130),
            ControlRow::knob (5, knob, 90, 269, 33),
            ControlRow::knob (6, knob, 90, 267, 130),
            ControlRow::knob (7, knob, 90, 355, 33),
            ControlRow::knob (8, knob, 90, 355, 130),
            ControlRow::toggle (9, button, 432, 79).addAt (15),
            ControlRow::toggle (10, button, 459, 190).addAt (15),
            ControlRow::knob (11, attenKnob, 90, 535, 125),
            ControlRow::toggle (12, limitSwitch, 636, 163),
            ControlRow::knob (13, attenKnob, 90, 694, 125),
            ControlRow::toggle (14, limitSwitch, 792, 163),
        };
        m.meters = {
            MeterRow::strip (0, meter, 180, 520, 20, MeterRow::level).setFirst().everyRefresh(),
            MeterRow::strip (1, meter, 180, 681, 20, MeterRow::level).setFirst().everyRefresh(),
        };
        return m;
    }();
    return table;
}
} // namespace

/** The SPL_VIT model: a two-channel enhancer.
    Gives the host parameters of "SPL_VIT_1". The parameters belong to the processor's
    parameter store. Its panel is built by the model panel engine from the model's table over the
    front plate "SPL_VIT/spl_vit_bg.jpg". */
class SPL_VIT : public ModelPanel
{
public:
    /** The panel of a unit of this model: its front plate, and the controls and meters of the
        model's table, bound to the unit's parameters by control id. [message] */
    SPL_VIT (const PanelContext& context, std::shared_ptr<Equip> unit);
};

SPL_VIT::SPL_VIT (const PanelContext& context, std::shared_ptr<Equip> unit)
    : ModelPanel (context, std::move (unit), plate, panelTable())
{
}

//==============================================================================
const ModelDeclaration ModelDeclarations::SPL_VIT {
    "SPL_VIT",
    makeParamList ("SPL_VIT", 1, splVitParams),
    nullptr,
    &makeModelPanel<::SPL_VIT>,
    plate,
    &panelTable,
};
