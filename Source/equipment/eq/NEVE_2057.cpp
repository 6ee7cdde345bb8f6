#include "equipment/ModelDeclaration.h"
#include "panels/ModelPanel.h"
#include "params/ParamSpec.h"

namespace
{
constexpr const char* plate = "NEVE_2057/neve_2057_bg.jpg";
} // namespace

/** The NEVE_2057 model's panel, built by the model panel engine from the model's table over the
    front plate "NEVE_2057/neve_2057_bg.jpg". Its host parameters ("NEVE_2057_1") are the table `parameters` beside its panel table.
    Built by the panel factory; message thread only. */
class NEVE_2057 : public ModelPanel
{
public:
    // [message]
    NEVE_2057 (const PanelContext& context, std::shared_ptr<Equip> unit)
        : ModelPanel (context, std::move (unit), plate, table())
    {
    }

    /** The host parameters of each unit key, in control order. */
    // clang-format off
    static constexpr ParamSpec parameters[] = {
        { "Gain",           ParamSpec::Float, 1.0f,  0.5f },
        { "Presence Freq",  ParamSpec::Int,   4,     4 },
        { "Presence Gain",  ParamSpec::Float, 1.0f,  0.5f },
        { "Low Freq",       ParamSpec::Int,   3,     1 },
        { "Low Shelf Gain", ParamSpec::Float, 1.0f,  0.5f },
    };
    // clang-format on

    /** Five knobs, stepped and continuous (Gain, control 0, at the far right); a dual-mono pair
        links every one with its twin. */
    static const ModelTable& table()
    {
        static const ModelTable t = [] {
            ModelTable m;
            m.controls = {
                ControlRow::knob (0, "NEVE_2057/neve_2057_knob1_90f.png", 90, 715, 34),
                ControlRow::stepped (1, "NEVE_2057/neve_2057_knob2_5f.png", 5, 374, 32),
                ControlRow::knob (2, "NEVE_2057/neve_2057_knob1_90f.png", 90, 526, 34),
                ControlRow::stepped (3, "NEVE_2057/neve_2057_knob3_4f.png", 4, 48, 28),
                ControlRow::knob (4, "NEVE_2057/neve_2057_knob1_90f.png", 90, 195, 34),
            };
            m.linkableSliders = { 0, 1, 2, 3, 4 };
            return m;
        }();
        return t;
    }
};

//==============================================================================
const ModelDeclaration ModelDeclarations::NEVE_2057 {
    "NEVE_2057",
    makeParamList ("NEVE_2057", 2, ::NEVE_2057::parameters),
    nullptr,
    &makeModelPanel<::NEVE_2057>,
    plate,
    &::NEVE_2057::table,
};
