#include "equipment/ModelDeclaration.h"
#include "panels/ModelPanel.h"
#include "params/ParamSpec.h"

namespace
{
constexpr const char* plate = "TT_CL1B/tt_cl1b_bg.jpg";
} // namespace

/** The TT_CL1B model's panel, built by the model panel engine from the model's table over the
    front plate "TT_CL1B/tt_cl1b_bg.jpg". Its host parameters ("TT_CL1B_1") are the table `parameters` beside its panel table.
    Built by the panel factory; message thread only. */
class TT_CL1B : public ModelPanel
{
public:
    // [message]
    TT_CL1B (const PanelContext& context, std::shared_ptr<Equip> unit)
        : ModelPanel (context, std::move (unit), plate, table())
    {
    }

    /** The host parameters of each unit key, in control order. */
    // clang-format off
    static constexpr ParamSpec parameters[] = {
        { "Gain",         ParamSpec::Float, 1.0f,  0.4f },
        { "Attack",       ParamSpec::Float, 1.0f,  0.0f },
        { "Ratio",        ParamSpec::Float, 1.0f,  0.0f },
        { "Release",      ParamSpec::Float, 1.0f,  0.0f },
        { "Threshold",    ParamSpec::Float, 1.0f,  0.0f },
        { "Select",       ParamSpec::Int,   2,     1 },
        { "Meter Select", ParamSpec::Int,   2,     1 },
    };
    // clang-format on

    /** The five knobs, the mode and meter selectors and the level meter. */
    static const ModelTable& table()
    {
        static const ModelTable t = [] {
            ModelTable m;
            m.controls = {
                ControlRow::knob (0, "TT_CL1B/tt_cl1b_knob1_90f.png", 90, 152, 30),
                ControlRow::knob (1, "TT_CL1B/tt_cl1b_knob1_90f.png", 90, 152, 145),
                ControlRow::knob (2, "TT_CL1B/tt_cl1b_knob1_90f.png", 90, 294, 30),
                ControlRow::knob (3, "TT_CL1B/tt_cl1b_knob1_90f.png", 90, 294, 145),
                ControlRow::knob (4, "TT_CL1B/tt_cl1b_knob1_90f.png", 90, 433, 30),
                ControlRow::stepped (5, "TT_CL1B/tt_cl1b_knob2_3f.png", 3, 445, 143),
                ControlRow::stepped (6, "TT_CL1B/tt_cl1b_knob2_3f.png", 3, 557, 35),
            };
            m.meters = {
                MeterRow::strip (0, "TT_CL1B/tt_cl1b_meter_90f.png", 90, 642, 28, MeterRow::level).setFirst().everyRefresh(),
            };
            return m;
        }();
        return t;
    }
};

//==============================================================================
const ModelDeclaration ModelDeclarations::TT_CL1B {
    "TT_CL1B",
    makeParamList ("TT_CL1B", 1, ::TT_CL1B::parameters),
    nullptr,
    &makeModelPanel<::TT_CL1B>,
    plate,
    &::TT_CL1B::table,
};
