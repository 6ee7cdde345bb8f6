#include "equipment/ModelDeclaration.h"
#include "panels/ModelPanel.h"
#include "params/ParamSpec.h"

namespace
{
constexpr const char* plate = "DBX_165A/dbx_165a_bg.jpg";
} // namespace

/** The DBX_165A model's panel, built by the model panel engine from the model's table over the
    front plate "DBX_165A/dbx_165a_bg.jpg". Its host parameters ("DBX_165A_1") are the table `parameters` beside its panel table.
    Built by the panel factory; message thread only. */
class DBX_165A : public ModelPanel
{
public:
    // [message]
    DBX_165A (const PanelContext& context, std::shared_ptr<Equip> unit)
        : ModelPanel (context, std::move (unit), plate, table())
    {
    }

    /** The host parameters of each unit key, in control order. */
    // clang-format off
    static constexpr ParamSpec parameters[] = {
        { "Threshold",           ParamSpec::Float, 1.0f,  0.6f },
        { "Compression",         ParamSpec::Float, 1.0f,  0.6f },
        { "Attack",              ParamSpec::Float, 1.0f,  0.5f },
        { "Auto Attack/Release", ParamSpec::Int,   1,     0 },
        { "Release",             ParamSpec::Float, 1.0f,  0.5f },
        { "Stop Level",          ParamSpec::Float, 1.0f,  0.5f },
        { "Output Gain",         ParamSpec::Float, 1.0f,  0.5f },
    };
    // clang-format on

    /** The panel's six knobs, its Auto Attack/Release button and its meter, which shows frame 0
        until the first refresh. */
    static const ModelTable& table()
    {
        static const ModelTable t = []
        {
            ModelTable m;
            m.controls = {
                ControlRow::knob (0, "DBX_165A/dbx_165a_knob2_90f.png", 90, 38, 85),   // Threshold
                ControlRow::knob (1, "DBX_165A/dbx_165a_knob1_90f.png", 90, 144, 73),  // Compression
                ControlRow::knob (2, "DBX_165A/dbx_165a_knob2_90f.png", 90, 280, 87),  // Attack
                ControlRow::toggle (3, "DBX_165A/dbx_165a_button_2f.png", 371, 146),   // Auto Attack/Release
                ControlRow::knob (4, "DBX_165A/dbx_165a_knob2_90f.png", 90, 418, 87),  // Release
                ControlRow::knob (5, "DBX_165A/dbx_165a_knob2_90f.png", 90, 525, 40),  // Stop Level
                ControlRow::knob (6, "DBX_165A/dbx_165a_knob2_90f.png", 90, 629, 40),  // Output Gain
            };
            m.meters = {
                MeterRow::strip (0, "DBX_165A/dbx_165a_meter_90f.png", 90, 725, 70, MeterRow::level),
            };
            return m;
        }();
        return t;
    }
};

//==============================================================================
const ModelDeclaration ModelDeclarations::DBX_165A {
    "DBX_165A",
    makeParamList ("DBX_165A", 1, ::DBX_165A::parameters),
    nullptr,
    &makeModelPanel<::DBX_165A>,
    plate,
    &::DBX_165A::table,
};
