#include "equipment/ModelDeclaration.h"
#include "panels/ModelPanel.h"
#include "params/ParamSpec.h"

namespace
{
constexpr const char* plate = "ALT_RS124/altec_rs124_bg.png";
} // namespace

/** The ALT_RS124 model's panel, built by the model panel engine from the model's table over the
    front plate "ALT_RS124/altec_rs124_bg.png". Its host parameters ("ALT_RS124_1") are the table `parameters` beside its panel table.
    Built by the panel factory; message thread only. */
class ALT_RS124 : public ModelPanel
{
public:
    // [message]
    ALT_RS124 (const PanelContext& context, std::shared_ptr<Equip> unit)
        : ModelPanel (context, std::move (unit), plate, table())
    {
    }

    /** The host parameters of each unit key, in control order. */
    // clang-format off
    static constexpr ParamSpec parameters[] = {
        { "Volume",         ParamSpec::Float, 1.0f,  0.5f },
        { "Attack/Release", ParamSpec::Float, 9.0f,  0.0f },
        { "Output",         ParamSpec::Int,   5,     2 },
    };
    // clang-format on

    /** The panel's three knobs and its meter. Attack/Release is continuous over 0..9 on ten
        frames, so it shows its value rounded to the nearest whole number. The meter shows frame
        0 until the first refresh. */
    static const ModelTable& table()
    {
        static const ModelTable t = []
        {
            ModelTable m;
            m.controls = {
                ControlRow::knob (0, "ALT_RS124/altec_rs124_knob1_90f.png", 90, 77, 76),   // Volume
                ControlRow::knob (1, "ALT_RS124/altec_rs124_knob2_10f.png", 10, 225, 83),  // Attack/Release
                ControlRow::stepped (2, "ALT_RS124/altec_rs124_knob3_6f.png", 6, 563, 80), // Output
            };
            m.meters = {
                MeterRow::strip (0, "ALT_RS124/altec_rs124_meter_90f.png", 90, 358, 20, MeterRow::level),
            };
            return m;
        }();
        return t;
    }
};

//==============================================================================
const ModelDeclaration ModelDeclarations::ALT_RS124 {
    "ALT_RS124",
    makeParamList ("ALT_RS124", 2, ::ALT_RS124::parameters),
    nullptr,
    &makeModelPanel<::ALT_RS124>,
    plate,
    &::ALT_RS124::table,
};
