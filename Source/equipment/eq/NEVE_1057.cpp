#include "equipment/eq/NEVE_1057.h"

#include "equipment/ModelDeclaration.h"

namespace
{
// clang-format off
const ParamSpec neve1057Params[] = {
    { "Gain",            ParamSpec::Int,   2,     0 },
    { "High Shelf Gain", ParamSpec::Float, 1.0f,  0.5f },
    { "High Freq",       ParamSpec::Int,   4,     2 },
    { "Mid Gain",        ParamSpec::Float, 1.0f,  0.5f },
    { "Mid Freq",        ParamSpec::Int,   5,     2 },
    { "Low Shelf Gain",  ParamSpec::Float, 1.0f,  0.5f },
    { "Low Freq",        ParamSpec::Int,   4,     2 },
};
// clang-format on
} // namespace

//==============================================================================
namespace
{
constexpr const char* gainKnob = "NEVE_1057/neve_1057_knob4_90f.png";
constexpr const char* fiveSteps = "NEVE_1057/neve_1057_knob3_5f.png";

/** Seven knobs, stepped and continuous; a dual-mono pair links every one with its twin. */
const ModelTable& panelTable()
{
    static const ModelTable table = [] {
        ModelTable m;
        m.controls = {
            ControlRow::stepped (0, "NEVE_1057/neve_1057_knob1_3f.png", 3, 50, 24),
            ControlRow::knob (1, gainKnob, 90, 777, 22),
            ControlRow::stepped (2, fiveSteps, 5, 172, 21),
            ControlRow::knob (3, gainKnob, 90, 534, 22),
            ControlRow::stepped (4, "NEVE_1057/neve_1057_knob2_6f.png", 6, 650, 21),
            ControlRow::knob (5, gainKnob, 90, 298, 22),
            ControlRow::stepped (6, fiveSteps, 5, 413, 21),
        };
        m.linkableSliders = { 0, 1, 2, 3, 4, 5, 6 };
        return m;
    }();
    return table;
}
} // namespace

NEVE_1057::NEVE_1057 (const PanelContext& context, std::shared_ptr<Equip> unit)
    : ModelPanel (context, std::move (unit), "NEVE_1057/neve_1057_bg.jpg", panelTable())
{
}

//==============================================================================
const ModelDeclaration ModelDeclarations::NEVE_1057 {
    "NEVE_1057",
    makeParamList ("NEVE_1057", 2, neve1057Params),
    nullptr,
    &makeModelPanel<::NEVE_1057>,
};
