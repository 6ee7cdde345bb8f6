#include <juce_audio_processors/juce_audio_processors.h>

#include "equipment/ModelDeclaration.h"
#include "panels/ModelPanel.h"

namespace
{
constexpr const char* plate = "BB_HG2/hg2_bg.png";

// clang-format off
const ParamSpec bbHg2Params[] = {
    { "Saturation In/Out", ParamSpec::Int,   1,     0 },
    { "Saturation Freq",   ParamSpec::Int,   2,     1 },
    { "Saturation",        ParamSpec::Float, 1.0f,  0.0f },
    { "Alt Tube",          ParamSpec::Int,   1,     0 },
    { "Pentode",           ParamSpec::Float, 1.0f,  0.5f },
    { "Meter Select",      ParamSpec::Int,   2,     0 },
    { "Triode",            ParamSpec::Float, 1.0f,  0.4f },
    { "Air",               ParamSpec::Int,   1,     0 },
    { "Trim",              ParamSpec::Float, 1.0f,  0.5f },
    { "Output",            ParamSpec::Float, 1.0f,  0.7f },
    { "Bypass",            ParamSpec::Int,   1,     0 },
};
// clang-format on
} // namespace

//==============================================================================
namespace
{
constexpr const char* button = "BB_HG2/hg2_button_2f.png";
constexpr const char* steps = "BB_HG2/hg2_knob1_3f.png";
constexpr const char* knob3 = "BB_HG2/hg2_knob3_90f.png";

/** The two LED bars: 30 LEDs of 13 x 3 from (2, 1), 4 px apart downwards, the top LED showing
    bit 29 and the bottom one bit 0; lit blue, unlit grey. The bars are 13 px wide, so the right
    2 px of every LED are cut off. */
const ledIndInfo& barStyle()
{
    static const ledIndInfo info = []
    {
        ledIndInfo i;
        i.numLeds = 30;
        i.rounded = false;
        i.ledWidth = 13;
        i.ledHeight = 3;
        i.x = 2;
        i.y = 1;
        i.spacing = 4.0f;
        i.horizontal = false;
        i.reversed = false;
        i.offColour = juce::Colour (0xc0555555);
        i.onColours.assign (30, juce::Colour (0xff3f97f0));
        return i;
    }();
    return info;
}

/** Controls 0 to 10; Meter Select (id 5) is built and bound but never shown: its push button,
    added after control 4, steps it through its three values. The two bars show their masks from
    construction and are repainted on every refresh. No pairs and no linkable lists. */
const ModelTable& panelTable()
{
    static const ModelTable table = [] {
        ModelTable m;
        m.controls = {
            ControlRow::toggle (0, button, 56, 141),
            ControlRow::stepped (1, steps, 3, 56, 20),
            ControlRow::knob (2, "BB_HG2/hg2_knob2_90f.png", 90, 110, 87),
            ControlRow::toggle (3, button, 204, 141),
            ControlRow::knob (4, knob3, 90, 208, 27),
            ControlRow::stepped (5, steps, 3, 0, 0).notAdded(),
            ControlRow::knob (6, knob3, 90, 609, 27),
            ControlRow::toggle (7, button, 634, 141),
            ControlRow::knob (8, "BB_HG2/hg2_knob4_90f.png", 90, 695, 113),
            ControlRow::knob (9, knob3, 90, 756, 27),
            ControlRow::toggle (10, button, 778, 141),
        };
        m.meters = {
            MeterRow::bitmap (0, barStyle(), 432, 16, 13, 120).setFirst().everyRefresh(),
            MeterRow::bitmap (1, barStyle(), 453, 16, 13, 120).setFirst().everyRefresh(),
        };
        m.steppers = {
            StepperRow::make ("Meter Select", "BB_HG2/hg2_push_button_2f.png", 5, 432, 141).addAt (5),
        };
        return m;
    }();
    return table;
}
} // namespace

/** The BB_HG2 model: a saturation unit.
    Gives the host parameters of "BB_HG2_1". The parameters belong to the processor's
    parameter store. Its panel is built by the model panel engine from the model's table over the
    front plate "BB_HG2/hg2_bg.png". */
class BB_HG2 : public ModelPanel
{
public:
    /** The panel of a unit of this model: its front plate, and the controls and meters of the
        model's table, bound to the unit's parameters by control id. [message] */
    BB_HG2 (const PanelContext& context, std::shared_ptr<Equip> unit);
};

BB_HG2::BB_HG2 (const PanelContext& context, std::shared_ptr<Equip> unit)
    : ModelPanel (context, std::move (unit), plate, panelTable())
{
}

//==============================================================================
const ModelDeclaration ModelDeclarations::BB_HG2 {
    "BB_HG2",
    makeParamList ("BB_HG2", 1, bbHg2Params),
    nullptr,
    &makeModelPanel<::BB_HG2>,
    plate,
    &panelTable,
};
