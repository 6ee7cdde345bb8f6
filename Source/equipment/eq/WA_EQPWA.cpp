#include "equipment/ModelDeclaration.h"
#include "panels/ModelPanel.h"
#include "params/ParamSpec.h"

namespace
{
constexpr const char* plate = "WA_EQPWA/eqpwa_bg.png";
} // namespace

/** The WA_EQPWA model's panel, built by the model panel engine from the model's table over the
    front plate "WA_EQPWA/eqpwa_bg.png". Its host parameters ("WA_EQPWA_1") are the table `parameters` beside its panel table.
    Built by the panel factory; message thread only. */
class WA_EQPWA : public ModelPanel
{
public:
    // [message]
    WA_EQPWA (const PanelContext& context, std::shared_ptr<Equip> unit)
        : ModelPanel (context, std::move (unit), plate, table())
    {
    }

    /** The host parameters of each unit key, in control order. */
    // clang-format off
    static constexpr ParamSpec parameters[] = {
        { "Low Boost",       ParamSpec::Float, 1.0f,  0.0f },
        { "Low Freq",        ParamSpec::Int,   6,     3 },
        { "Low Atten",       ParamSpec::Float, 1.0f,  0.0f },
        { "Bandwidth",       ParamSpec::Float, 1.0f,  0.0f },
        { "High Boost",      ParamSpec::Float, 1.0f,  0.0f },
        { "High Boost Freq", ParamSpec::Int,   6,     3 },
        { "High Atten",      ParamSpec::Float, 1.0f,  0.0f },
        { "High Atten Freq", ParamSpec::Int,   4,     2 },
    };
    // clang-format on

    /** The eight knobs; the model has no meter. */
    static const ModelTable& table()
    {
        static const ModelTable t = [] {
            ModelTable m;
            m.controls = {
                ControlRow::knob (0, "WA_EQPWA/eqpwa_large_knob_90f.png", 90, 107, 31),
                ControlRow::stepped (1, "WA_EQPWA/eqpwa_small_knob_7f.png", 7, 199, 87),
                ControlRow::knob (2, "WA_EQPWA/eqpwa_large_knob_90f.png", 90, 278, 31),
                ControlRow::knob (3, "WA_EQPWA/eqpwa_large_knob_90f.png", 90, 373, 81),
                ControlRow::knob (4, "WA_EQPWA/eqpwa_large_knob_90f.png", 90, 466, 31),
                ControlRow::stepped (5, "WA_EQPWA/eqpwa_small_knob_7f.png", 7, 557, 87),
                ControlRow::knob (6, "WA_EQPWA/eqpwa_large_knob_90f.png", 90, 632, 31),
                ControlRow::stepped (7, "WA_EQPWA/eqpwa_small_knob_5f.png", 5, 741, 37),
            };
            return m;
        }();
        return t;
    }
};

//==============================================================================
const ModelDeclaration ModelDeclarations::WA_EQPWA {
    "WA_EQPWA",
    makeParamList ("WA_EQPWA", 1, ::WA_EQPWA::parameters),
    nullptr,
    &makeModelPanel<::WA_EQPWA>,
    plate,
    &::WA_EQPWA::table,
};
