#include "equipment/ModelDeclaration.h"
#include "panels/ModelPanel.h"
#include "params/ParamSpec.h"

namespace
{
constexpr const char* plate = "ALT_1567A/altec_1567a_bg.jpg";
} // namespace

/** The ALT_1567A model's panel, built by the model panel engine from the model's table over the
    front plate "ALT_1567A/altec_1567a_bg.jpg". Its host parameters ("ALT_1567A_1") are the table `parameters` beside its panel table.
    Built by the panel factory; message thread only. */
class ALT_1567A : public ModelPanel
{
public:
    // [message]
    ALT_1567A (const PanelContext& context, std::shared_ptr<Equip> unit)
        : ModelPanel (context, std::move (unit), plate, table())
    {
    }

    /** The host parameters of each unit key, in control order. */
    // clang-format off
    static constexpr ParamSpec parameters[] = {
        { "Mix 1",  ParamSpec::Float, 1.0f,  0.2f },
        { "Mix 2",  ParamSpec::Float, 1.0f,  0.2f },
        { "Bass",   ParamSpec::Float, 1.0f,  0.5f },
        { "Treble", ParamSpec::Float, 1.0f,  0.5f },
        { "Master", ParamSpec::Float, 1.0f,  0.2f },
    };
    // clang-format on

    /** The panel's five knobs, in control-id order; no meter. */
    static const ModelTable& table()
    {
        static const ModelTable t = [] {
            ModelTable m;
            m.controls = {
                ControlRow::knob (0, "ALT_1567A/altec_1567a_knob1_90f.png", 90, 251, 151), // Mix 1
                ControlRow::knob (1, "ALT_1567A/altec_1567a_knob1_90f.png", 90, 361, 151), // Mix 2
                ControlRow::knob (2, "ALT_1567A/altec_1567a_knob2_90f.png", 90, 370, 36),  // Bass
                ControlRow::knob (3, "ALT_1567A/altec_1567a_knob2_90f.png", 90, 473, 36),  // Treble
                ControlRow::knob (4, "ALT_1567A/altec_1567a_knob1_90f.png", 90, 559, 151), // Master
            };
            return m;
        }();
        return t;
    }
};

//==============================================================================
const ModelDeclaration ModelDeclarations::ALT_1567A {
    "ALT_1567A",
    makeParamList ("ALT_1567A", 1, ::ALT_1567A::parameters),
    nullptr,
    &makeModelPanel<::ALT_1567A>,
    plate,
    &::ALT_1567A::table,
};
