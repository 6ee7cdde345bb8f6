#include <juce_audio_processors/juce_audio_processors.h>

#include "equipment/ModelDeclaration.h"
#include "panels/ModelPanel.h"

namespace
{
constexpr const char* plate = "DA_FET3/fet3_bg.png";

// clang-format off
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
// clang-format on
} // namespace

//==============================================================================
namespace
{
constexpr const char* knob = "DA_FET3/fet3_knob1_90f.png";
constexpr const char* ratio = "DA_FET3/fet3_knob2_6f.png";
constexpr const char* meterControl = "DA_FET3/fet3_switch_3f.png";
constexpr const char* meter = "DA_FET3/fet3_meter_90f.png";

/** Each channel's knobs and six-step ratio, paired left with right, the two three-position
    meter controls, also a pair and moving no meter, the Link knob between them in no pair, and
    a level meter per channel, set when built. */
const ModelTable& panelTable()
{
    static const ModelTable table = []
    {
        ModelTable m;
        m.controls = {
            ControlRow::knob (0, knob, 90, 66, 55),
            ControlRow::knob (1, knob, 90, 98, 133),
            ControlRow::stepped (2, ratio, 6, 144, 55),
            ControlRow::knob (3, knob, 90, 174, 133),
            ControlRow::knob (4, knob, 90, 217, 55),
            ControlRow::knob (5, knob, 90, 248, 133),
            ControlRow::stepped (6, meterControl, 3, 338, 145),
            ControlRow::knob (7, knob, 90, 411, 133),   // Link
            ControlRow::stepped (8, meterControl, 3, 499, 145),
            ControlRow::knob (9, knob, 90, 602, 55),
            ControlRow::knob (10, knob, 90, 636, 133),
            ControlRow::stepped (11, ratio, 6, 680, 55),
            ControlRow::knob (12, knob, 90, 712, 133),
            ControlRow::knob (13, knob, 90, 752, 55),
            ControlRow::knob (14, knob, 90, 782, 133),
        };
        m.meters = {
            MeterRow::strip (0, meter, 90, 280, 10, MeterRow::level).setFirst(),
            MeterRow::strip (1, meter, 90, 443, 10, MeterRow::level).setFirst(),
        };
        m.sliderPairs = { { 0, 9 }, { 1, 10 }, { 2, 11 }, { 3, 12 }, { 4, 13 }, { 5, 14 }, { 6, 8 } };
        return m;
    }();
    return table;
}
} // namespace

/** The DA_FET3 model: a two-channel FET compressor.
    Gives the host parameters of "DA_FET3_1". The parameters belong to the processor's
    parameter store. Its panel is built by the model panel engine from the model's table over the
    front plate "DA_FET3/fet3_bg.png". */
class DA_FET3 : public ModelPanel
{
public:
    /** The panel of a unit of this model: its front plate, and the controls and meters of the
        model's table, bound to the unit's parameters by control id. [message] */
    DA_FET3 (const PanelContext& context, std::shared_ptr<Equip> unit);
};

DA_FET3::DA_FET3 (const PanelContext& context, std::shared_ptr<Equip> unit)
    : ModelPanel (context, std::move (unit), plate, panelTable())
{
}

//==============================================================================
const ModelDeclaration ModelDeclarations::DA_FET3 {
    "DA_FET3",
    makeParamList ("DA_FET3", 1, daFet3Params),
    nullptr,
    &makeModelPanel<::DA_FET3>,
    plate,
    &panelTable,
};
