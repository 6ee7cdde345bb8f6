#include "equipment/ModelDeclaration.h"
#include "panels/ModelPanel.h"
#include "params/ParamSpec.h"

namespace
{
constexpr const char* plate = "NEVE_1058/neve_1058_bg.jpg";
} // namespace

/** The NEVE_1058 model's panel, built by the model panel engine from the model's table over the
    front plate "NEVE_1058/neve_1058_bg.jpg". Its host parameters ("NEVE_1058_1") are the table `parameters` beside its panel table.
    Built by the panel factory; message thread only. */
class NEVE_1058 : public ModelPanel
{
public:
    // [message]
    NEVE_1058 (const PanelContext& context, std::shared_ptr<Equip> unit)
        : ModelPanel (context, std::move (unit), plate, table())
    {
    }

    /** The host parameters of each unit key, in control order. */
    // clang-format off
    static constexpr ParamSpec parameters[] = {
        { "Gain",            ParamSpec::Int,   2,     0 },
        { "High Shelf Gain", ParamSpec::Float, 1.0f,  0.5f },
        { "Mid Gain",        ParamSpec::Float, 1.0f,  0.5f },
        { "Mid Freq",        ParamSpec::Int,   5,     0 },
        { "Low Shelf Gain",  ParamSpec::Float, 1.0f,  0.5f },
    };
    // clang-format on

    /** Five knobs, stepped and continuous; a dual-mono pair links every one with its twin. */
    static const ModelTable& table()
    {
        static const ModelTable t = [] {
            ModelTable m;
            m.controls = {
                ControlRow::stepped (0, "NEVE_1058/neve_1058_knob1_3f.png", 3, 77, 14),
                ControlRow::knob (1, "NEVE_1058/neve_1058_knob2_90f.png", 90, 733, 22),
                ControlRow::knob (2, "NEVE_1058/neve_1058_knob2_90f.png", 90, 413, 22),
                ControlRow::stepped (3, "NEVE_1058/neve_1058_knob3_6f.png", 6, 555, 22),
                ControlRow::knob (4, "NEVE_1058/neve_1058_knob2_90f.png", 90, 257, 22),
            };
            m.linkableSliders = { 0, 1, 2, 3, 4 };
            return m;
        }();
        return t;
    }
};

//==============================================================================
const ModelDeclaration ModelDeclarations::NEVE_1058 {
    "NEVE_1058",
    makeParamList ("NEVE_1058", 2, ::NEVE_1058::parameters),
    nullptr,
    &makeModelPanel<::NEVE_1058>,
    plate,
    &::NEVE_1058::table,
};
