#include <juce_audio_processors/juce_audio_processors.h>

#include "equipment/ModelDeclaration.h"
#include "panels/ModelPanel.h"

namespace
{
constexpr const char* plate = "DA_COMP2/da_comp2_bg.jpg";

// clang-format off
const ParamSpec daComp2Params[] = {
    { "Comp Left",     ParamSpec::Float, 1.0f,  0.0f },
    { "Output Left",   ParamSpec::Float, 1.0f,  0.25f },
    { "Release Left",  ParamSpec::Int,   1,     0 },
    { "Attack Left",   ParamSpec::Int,   1,     0 },
    { "Ratio Left",    ParamSpec::Int,   1,     0 },
    { "Meter Select",  ParamSpec::Int,   1,     1 },
    { "Link",          ParamSpec::Int,   1,     0 },
    { "Comp Right",    ParamSpec::Float, 1.0f,  0.0f },
    { "Output Right",  ParamSpec::Float, 1.0f,  0.25f },
    { "Release Right", ParamSpec::Int,   1,     0 },
    { "Attack Right",  ParamSpec::Int,   1,     0 },
    { "Ratio Right",   ParamSpec::Int,   1,     0 },
};
// clang-format on
} // namespace

//==============================================================================
namespace
{
constexpr const char* knob = "DA_COMP2/da_comp2_knob_90f.png";
constexpr const char* orange = "DA_COMP2/da_comp2_button_orange.png";
constexpr const char* red = "DA_COMP2/da_comp2_button_red.png";
constexpr const char* meter = "DA_COMP2/da_comp2_meter_90f.png";

/** Each channel's Comp and Output knobs and Release, Attack and Ratio buttons, paired left with
    right; between them Meter Select and Link, ordinary controls in no pair that move no meter,
    and a level meter per channel, set when built. */
const ModelTable& panelTable()
{
    static const ModelTable table = []
    {
        ModelTable m;
        m.controls = {
            ControlRow::knob (0, knob, 90, 112, 42),
            ControlRow::knob (1, knob, 90, 173, 42),
            ControlRow::toggle (2, orange, 229, 59),
            ControlRow::toggle (3, red, 265, 59),
            ControlRow::toggle (4, orange, 300, 59),
            ControlRow::toggle (5, orange, 435, 59),   // Meter Select
            ControlRow::toggle (6, red, 471, 59),      // Link
            ControlRow::knob (7, knob, 90, 618, 42),
            ControlRow::knob (8, knob, 90, 677, 42),
            ControlRow::toggle (9, orange, 736, 59),
            ControlRow::toggle (10, red, 770, 59),
            ControlRow::toggle (11, orange, 805, 59),
        };
        m.meters = {
            MeterRow::strip (0, meter, 90, 332, 10, MeterRow::level).setFirst(),
            MeterRow::strip (1, meter, 90, 509, 10, MeterRow::level).setFirst(),
        };
        m.sliderPairs = { { 0, 7 }, { 1, 8 } };
        m.buttonPairs = { { 2, 9 }, { 3, 10 }, { 4, 11 } };
        return m;
    }();
    return table;
}
} // namespace

/** The DA_COMP2 model: a two-channel compressor.
    Gives the host parameters of "DA_COMP2_1". The parameters belong to the processor's
    parameter store. Its panel is built by the model panel engine from the model's table over the
    front plate "DA_COMP2/da_comp2_bg.jpg". */
class DA_COMP2 : public ModelPanel
{
public:
    /** The panel of a unit of this model: its front plate, and the controls and meters of the
        model's table, bound to the unit's parameters by control id. [message] */
    DA_COMP2 (const PanelContext& context, std::shared_ptr<Equip> unit);
};

DA_COMP2::DA_COMP2 (const PanelContext& context, std::shared_ptr<Equip> unit)
    : ModelPanel (context, std::move (unit), plate, panelTable())
{
}

//==============================================================================
const ModelDeclaration ModelDeclarations::DA_COMP2 {
    "DA_COMP2",
    makeParamList ("DA_COMP2", 1, daComp2Params),
    nullptr,
    &makeModelPanel<::DA_COMP2>,
    plate,
    &panelTable,
};
