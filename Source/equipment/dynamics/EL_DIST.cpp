#include <juce_audio_processors/juce_audio_processors.h>

#include "equipment/ModelDeclaration.h"
#include "panels/ModelPanel.h"

namespace
{
constexpr const char* plate = "EL_DIST/dist_bg.png";

// clang-format off
const ParamSpec elDistParams[] = {
    { "Ratio",        ParamSpec::Int,   8,     0 },
    { "Detector",     ParamSpec::Int,   8,     0 },
    { "Audio",        ParamSpec::Int,   6,     0 },
    { "Input",        ParamSpec::Float, 1.0f,  0.25f },
    { "Link",         ParamSpec::Int,   1,     0 },
    { "Attack",       ParamSpec::Float, 1.0f,  0.5f },
    { "British Mode", ParamSpec::Int,   1,     0 },
    { "Release",      ParamSpec::Float, 1.0f,  0.5f },
    { "Output",       ParamSpec::Float, 1.0f,  0.75f },
};
// clang-format on
} // namespace

//==============================================================================
namespace
{
constexpr const char* knob = "EL_DIST/dist_knob_90f.png";
constexpr const char* toggle = "EL_DIST/dist_switch_stack.png";
constexpr const char* redLamp = "EL_DIST/dist_red_led_stack.png";
constexpr const char* pushButton = "EL_DIST/dist_push_button_stack.png";

/** The Ratio, Detector and Audio selectors, which take no clicks and move only through their
    push buttons (placed when built, added first), linking, presets and the host; the four knobs
    and the Link and British Mode switches. The 16-bit LED ladder and the yellow and red lamps
    (bit 0 of indicator values 1 and 2) show the unit's values from construction; the Link and
    British Mode lamps follow their switches' parameters by themselves. A dual-mono pair links
    the selectors, knobs and switches with their twins. */
const ModelTable& panelTable()
{
    static const ModelTable table = [] {
        ModelTable m;
        m.controls = {
            ControlRow::stepped (0, "EL_DIST/dist_ratio_stack.png", 8, 95, 94).noClicks(),
            ControlRow::stepped (1, "EL_DIST/dist_detector_stack.png", 8, 364, 20).noClicks(),
            ControlRow::stepped (2, "EL_DIST/dist_audio_stack.png", 6, 412, 21).noClicks(),
            ControlRow::knob (3, knob, 90, 437, 20),
            ControlRow::toggle (4, toggle, 529, 72),
            ControlRow::knob (5, knob, 90, 540, 20),
            ControlRow::toggle (6, toggle, 633, 72),
            ControlRow::knob (7, knob, 90, 645, 20),
            ControlRow::knob (8, knob, 90, 745, 20),
        };
        m.meters = {
            MeterRow::strip (0, "EL_DIST/dist_meter_stack.png", 17, 71, 20, MeterRow::ladder).ladderOf (16).setFirst(),
            MeterRow::strip (1, "EL_DIST/dist_yellow_led_stack.png", 2, 279, 59, MeterRow::ladder).ladderOf (1).setFirst(),
            MeterRow::strip (2, redLamp, 2, 279, 42, MeterRow::ladder).ladderOf (1).setFirst(),
            MeterRow::strip (6, redLamp, 2, 520, 42, MeterRow::noEncoding).following (4), // Link
            MeterRow::strip (7, redLamp, 2, 624, 42, MeterRow::noEncoding).following (6), // British Mode
        };
        m.linkableSliders = { 0, 1, 2, 3, 5, 7, 8 };
        m.linkableButtons = { 4, 6 };
        m.steppers = {
            StepperRow::make ("Ratio", pushButton, 0, 286, 77).placedAtOnce().addAt (0),
            StepperRow::make ("Detector", pushButton, 1, 340, 76).placedAtOnce().addAt (0),
            StepperRow::make ("Audio", pushButton, 2, 388, 76).placedAtOnce().addAt (0),
        };
        return m;
    }();
    return table;
}
} // namespace

/** The EL_DIST model: a compressor with stepped ratio, detector and audio selectors.
    Gives the host parameters of "EL_DIST_1" and "EL_DIST_2". The parameters belong to the processor's
    parameter store. Its panel is built by the model panel engine from the model's table over the
    front plate "EL_DIST/dist_bg.png". */
class EL_DIST : public ModelPanel
{
public:
    /** The panel of a unit of this model: its front plate, and the controls and meters of the
        model's table, bound to the unit's parameters by control id. [message] */
    EL_DIST (const PanelContext& context, std::shared_ptr<Equip> unit);
};

EL_DIST::EL_DIST (const PanelContext& context, std::shared_ptr<Equip> unit)
    : ModelPanel (context, std::move (unit), plate, panelTable())
{
}

//==============================================================================
const ModelDeclaration ModelDeclarations::EL_DIST {
    "EL_DIST",
    makeParamList ("EL_DIST", 2, elDistParams),
    nullptr,
    &makeModelPanel<::EL_DIST>,
    plate,
    &panelTable,
};
