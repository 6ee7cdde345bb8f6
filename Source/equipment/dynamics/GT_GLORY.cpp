#include <juce_audio_processors/juce_audio_processors.h>

#include "equipment/ModelDeclaration.h"
#include "panels/ModelPanel.h"

namespace
{
constexpr const char* plate = "GT_GLORY/glory_bg.jpg";

// clang-format off
const ParamSpec gtGloryParams[] = {
    { "Input",        ParamSpec::Float, 1.0f,  0.5f },
    { "Threshold",    ParamSpec::Int,   10,    5 },
    { "SideChainLF",  ParamSpec::Int,   10,    5 },
    { "Attack",       ParamSpec::Int,   10,    5 },
    { "SideChainHF",  ParamSpec::Int,   10,    5 },
    { "Release",      ParamSpec::Int,   10,    5 },
    { "Release Mode", ParamSpec::Int,   1,     0 },
    { "Ratio",        ParamSpec::Int,   10,    5 },
    { "Glory",        ParamSpec::Float, 1.0f,  0.5f },
    { "Output",       ParamSpec::Float, 1.0f,  0.5f },
    { "Meter Select", ParamSpec::Int,   8,     4 },
};
// clang-format on
} // namespace

//==============================================================================
namespace
{
constexpr const char* large = "GT_GLORY/knob_cont_large_90f.png";
constexpr const char* steps = "GT_GLORY/knob_small_11f.png";

/** One set of controls: Input and Output, the six eleven-step knobs, Release Mode, Glory and
    the nine-position Meter Select (an ordinary control that moves no meter), and one level
    meter, set when built. No own pairs. */
const ModelTable& panelTable()
{
    static const ModelTable table = []
    {
        ModelTable m;
        m.controls = {
            ControlRow::knob (0, large, 90, 44, 24),
            ControlRow::stepped (1, steps, 11, 166, 40),
            ControlRow::stepped (2, steps, 11, 167, 158),
            ControlRow::stepped (3, steps, 11, 256, 40),
            ControlRow::stepped (4, steps, 11, 257, 158),
            ControlRow::stepped (5, steps, 11, 361, 40),
            ControlRow::toggle (6, "GT_GLORY/switch_2f.png", 375, 150),
            ControlRow::stepped (7, steps, 11, 451, 40),
            ControlRow::knob (8, "GT_GLORY/knob_cont_small_90f.png", 90, 451, 162),
            ControlRow::knob (9, large, 90, 690, 25),
            ControlRow::stepped (10, "GT_GLORY/knob_meter_9f.png", 9, 693, 158),
        };
        m.meters = {
            MeterRow::strip (0, "GT_GLORY/meter_90f.png", 90, 542, 40, MeterRow::level).setFirst(),
        };
        return m;
    }();
    return table;
}
} // namespace

/** The GT_GLORY model: a compressor.
    Gives the host parameters of "GT_GLORY_1". The parameters belong to the processor's
    parameter store. Its panel is built by the model panel engine from the model's table over the
    front plate "GT_GLORY/glory_bg.jpg". */
class GT_GLORY : public ModelPanel
{
public:
    /** The panel of a unit of this model: its front plate, and the controls and meters of the
        model's table, bound to the unit's parameters by control id. [message] */
    GT_GLORY (const PanelContext& context, std::shared_ptr<Equip> unit);
};

GT_GLORY::GT_GLORY (const PanelContext& context, std::shared_ptr<Equip> unit)
    : ModelPanel (context, std::move (unit), plate, panelTable())
{
}

//==============================================================================
const ModelDeclaration ModelDeclarations::GT_GLORY {
    "GT_GLORY",
    makeParamList ("GT_GLORY", 1, gtGloryParams),
    nullptr,
    &makeModelPanel<::GT_GLORY>,
    plate,
    &panelTable,
};
