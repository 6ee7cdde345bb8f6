#include "equipment/ModelDeclaration.h"
#include "panels/ModelPanel.h"
#include "params/ParamSpec.h"

namespace
{
constexpr const char* plate = "OVER_3706/over_bg.jpg";
} // namespace

/** The OVER_3706 model's panel, built by the model panel engine from the model's table over the
    front plate "OVER_3706/over_bg.jpg": eight controls, an Engage lamp that follows the Engage
    switch from construction on, and two LED ladders of eight bits set from the unit's values
    when built and repainted on every refresh. Its host parameters ("OVER_3706_1") are the
    table `parameters` beside its panel table. Built by the panel factory; message thread only. */
class OVER_3706 : public ModelPanel
{
public:
    // [message]
    OVER_3706 (const PanelContext& context, std::shared_ptr<Equip> unit)
        : ModelPanel (context, std::move (unit), plate, table())
    {
    }

    /** The host parameters of each unit key, in control order. */
    // clang-format off
    static constexpr ParamSpec parameters[] = {
        { "Engage",     ParamSpec::Int,   1,     1 },
        { "Non Linear", ParamSpec::Int,   1,     0 },
        { "Input",      ParamSpec::Float, 1.0f,  0.25f },
        { "Output",     ParamSpec::Float, 1.0f,  0.25f },
        { "Blend",      ParamSpec::Float, 1.0f,  0.5f },
        { "Attack",     ParamSpec::Float, 1.0f,  0.5f },
        { "Release",    ParamSpec::Float, 1.0f,  0.5f },
        { "Ratio",      ParamSpec::Int,   4,     1 },
    };
    // clang-format on

    /** Meter indices of the table. */
    enum { engageLamp, upperLadder, lowerLadder };

    static const ModelTable& table()
    {
        static const ModelTable t = []
        {
            constexpr const char* button = "OVER_3706/button_2f.png";
            constexpr const char* large = "OVER_3706/over_knob_large_90f.png";
            constexpr const char* small = "OVER_3706/over_knob_small_90f.png";
            constexpr const char* ladder = "OVER_3706/over_meter_9f.png";
            ModelTable m;
            m.controls = {
                ControlRow::toggle (0, button, 115, 105),                               // Engage
                ControlRow::toggle (1, button, 152, 105),                               // Non Linear
                ControlRow::knob (2, large, 90, 218, 43),                               // Input
                ControlRow::knob (3, large, 90, 330, 43),                               // Output
                ControlRow::knob (4, large, 90, 443, 43),                               // Blend
                ControlRow::knob (5, small, 90, 554, 18),                               // Attack
                ControlRow::knob (6, small, 90, 554, 99),                               // Release
                ControlRow::stepped (7, "OVER_3706/over_knob_large_5f.png", 5, 641, 43),// Ratio
            };
            m.meters = {
                MeterRow::lamp (0, "OVER_3706/engage_led_2f.png", 128, 79, MeterRow::noEncoding),
                MeterRow::strip (0, ladder, 9, 746, 60, MeterRow::ladder).ladderOf (8).setFirst().everyRefresh(),
                MeterRow::strip (1, ladder, 9, 746, 75, MeterRow::ladder).ladderOf (8).setFirst().everyRefresh(),
            };
            m.lampRules = { { LampRule::switchState, 0, engageLamp, 1 } };
            return m;
        }();
        return t;
    }
};

//==============================================================================
const ModelDeclaration ModelDeclarations::OVER_3706 {
    "OVER_3706",
    makeParamList ("OVER_3706", 1, ::OVER_3706::parameters),
    nullptr,
    &makeModelPanel<::OVER_3706>,
    plate,
    &::OVER_3706::table,
};
