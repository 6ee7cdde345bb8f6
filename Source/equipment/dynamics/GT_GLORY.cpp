#include "equipment/dynamics/GT_GLORY.h"

#include "equipment/ModelDeclaration.h"

namespace
{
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

GT_GLORY::GT_GLORY (const PanelContext& context, std::shared_ptr<Equip> unit)
    : ModelPanel (context, std::move (unit), "GT_GLORY/glory_bg.jpg", panelTable())
{
}

//==============================================================================
const ModelDeclaration ModelDeclarations::GT_GLORY {
    "GT_GLORY",
    makeParamList ("GT_GLORY", 1, gtGloryParams),
    nullptr,
    &makeModelPanel<::GT_GLORY>,
};
