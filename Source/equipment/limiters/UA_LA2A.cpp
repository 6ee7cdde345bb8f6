#include "equipment/ModelDeclaration.h"
#include "panels/ModelPanel.h"
#include "params/ParamSpec.h"

namespace
{
constexpr const char* plate = "UA_LA2A/la2a_bg.png";
} // namespace

/** The UA_LA2A model's panel, built by the model panel engine from the model's table over the
    front plate "UA_LA2A/la2a_bg.png". Its host parameters ("UA_LA2A_1") are the table `parameters` beside its panel table.
    Built by the panel factory; message thread only. */
class UA_LA2A : public ModelPanel
{
public:
    // [message]
    UA_LA2A (const PanelContext& context, std::shared_ptr<Equip> unit)
        : ModelPanel (context, std::move (unit), plate, table())
    {
    }

    /** The host parameters of each unit key, in control order. */
    // clang-format off
    static constexpr ParamSpec parameters[] = {
        { "Limit/Compress", ParamSpec::Int,   1,     0 },
        { "Gain",           ParamSpec::Float, 1.0f,  0.25f },
        { "Peak Reduction", ParamSpec::Float, 1.0f,  0.25f },
        { "Meter Select",   ParamSpec::Int,   2,     1 },
    };
    // clang-format on

    /** The Limit/Compress switch, the Gain and Peak Reduction knobs, the three-way meter
        selector and the 180-frame level meter. */
    static const ModelTable& table()
    {
        static const ModelTable t = [] {
            ModelTable m;
            m.controls = {
                ControlRow::toggle (0, "UA_LA2A/la2a_switch_stack.png", 90, 79),
                ControlRow::knob (1, "UA_LA2A/la2a_knob_90f.png", 90, 225, 51),
                ControlRow::knob (2, "UA_LA2A/la2a_knob_90f.png", 90, 605, 52),
                ControlRow::stepped (3, "UA_LA2A/la2a_knob_3f.png", 3, 732, 54),
            };
            m.meters = {
                MeterRow::strip (0, "UA_LA2A/la2a_meter_180f.png", 180, 396, 70, MeterRow::level).setFirst().everyRefresh(),
            };
            return m;
        }();
        return t;
    }
};

//==============================================================================
const ModelDeclaration ModelDeclarations::UA_LA2A {
    "UA_LA2A",
    makeParamList ("UA_LA2A", 1, ::UA_LA2A::parameters),
    nullptr,
    &makeModelPanel<::UA_LA2A>,
    plate,
    &::UA_LA2A::table,
};
