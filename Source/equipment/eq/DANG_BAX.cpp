#include "equipment/ModelDeclaration.h"
#include "panels/ModelPanel.h"
#include "params/ParamSpec.h"

namespace
{
constexpr const char* plate = "DANG_BAX/bax_bg.jpg";
} // namespace

/** The DANG_BAX model's panel, built by the model panel engine from the model's table over the
    front plate "DANG_BAX/bax_bg.jpg". Its host parameters ("DANG_BAX_1") are the table `parameters` beside its panel table.
    Built by the panel factory; message thread only. */
class DANG_BAX : public ModelPanel
{
public:
    // [message]
    DANG_BAX (const PanelContext& context, std::shared_ptr<Equip> unit)
        : ModelPanel (context, std::move (unit), plate, table())
    {
    }

    /** The host parameters of each unit key, in control order. */
    // clang-format off
    static constexpr ParamSpec parameters[] = {
        { "Low Cut Freq",    ParamSpec::Int,   7,     0 },
        { "Low Shelf Freq",  ParamSpec::Int,   7,     1 },
        { "Low Gain Left",   ParamSpec::Float, 1.0f,  0.49f },
        { "Low Gain Right",  ParamSpec::Float, 1.0f,  0.49f },
        { "High Gain Left",  ParamSpec::Float, 1.0f,  0.49f },
        { "High Gain Right", ParamSpec::Float, 1.0f,  0.49f },
        { "High Shelf Freq", ParamSpec::Int,   7,     1 },
        { "High Cut Freq",   ParamSpec::Int,   7,     0 },
        { "Engage",          ParamSpec::Int,   1,     1 },
    };
    // clang-format on

    /** The four frequency selectors (one frame per position), the four gain knobs, whose left
        and right knobs the slot's link modes couple, and the Engage switch; no meter. */
    static const ModelTable& table()
    {
        static const ModelTable t = []
        {
            constexpr const char* selector = "DANG_BAX/knob_small_8f.png";
            constexpr const char* gain = "DANG_BAX/knob_large_90f.png";
            ModelTable m;
            m.controls = {
                ControlRow::stepped (0, selector, 8, 88, 49),    // Low Cut Freq
                ControlRow::stepped (1, selector, 8, 177, 49),   // Low Shelf Freq
                ControlRow::knob (2, gain, 90, 278, 41),         // Low Gain Left
                ControlRow::knob (3, gain, 90, 385, 41),         // Low Gain Right
                ControlRow::knob (4, gain, 90, 495, 41),         // High Gain Left
                ControlRow::knob (5, gain, 90, 604, 41),         // High Gain Right
                ControlRow::stepped (6, selector, 8, 711, 49),   // High Shelf Freq
                ControlRow::stepped (7, selector, 8, 805, 49),   // High Cut Freq
                ControlRow::toggle (8, "DANG_BAX/button_2f.png", 459, 114),   // Engage
            };
            m.sliderPairs = { { 2, 3 }, { 4, 5 } };
            return m;
        }();
        return t;
    }
};

//==============================================================================
const ModelDeclaration ModelDeclarations::DANG_BAX {
    "DANG_BAX",
    makeParamList ("DANG_BAX", 1, ::DANG_BAX::parameters),
    nullptr,
    &makeModelPanel<::DANG_BAX>,
    plate,
    &::DANG_BAX::table,
};
