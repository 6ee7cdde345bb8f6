#include <juce_audio_processors/juce_audio_processors.h>

#include "equipment/ModelDeclaration.h"
#include "panels/ModelPanel.h"

namespace
{
constexpr const char* plate = "NEVE_1057/neve_1057_bg.jpg";

// clang-format off
const ParamSpec neve1057Params[] = {
    { "Gain",            ParamSpec::Int,   2,     0 },
    { "High Shelf Gain", ParamSpec::Float, 1.0f,  0.5f },
    { "High Freq",       ParamSpec::Int,   4,     2 },
    { "Mid Gain",        ParamSpec::Float, 1.0f,  0.5f },
    { "Mid Freq",        ParamSpec::Int,   5,     2 },
    { "Low Shelf Gain",  ParamSpec::Float, 1.0f,  0.5f },
    { "Low Freq",        ParamSpec::Int,   4,     2 },
};
// clang-format on
} // namespace

//==============================================================================
namespace
{
constexpr const char* gainKnob = "NEVE_1057/neve_1057_knob4_90f.png";
constexpr const char* fiveSteps = "NEVE_1057/neve_1057_knob3_5f.png";

/** Seven knobs, stepped and continuous; a dual-mono pair links every one with its twin. */
const ModelTable& panelTable()
{
    static const ModelTable table = [] {
        ModelTable m;
        m.controls = {
            ControlRow::stepped (0, "NEVE_1057/neve_1057_knob1_3f.png", 3, 50, 24),
            ControlRow::knob (1, gainKnob, 90, 777, 22),
            ControlRow::stepped (2, fiveSteps, 5, 172, 21),
            ControlRow::knob (3, gainKnob, 90, 534, 22),
            ControlRow::stepped (4, "NEVE_1057/neve_1057_knob2_6f.png", 6, 650, 21),
            ControlRow::knob (5, gainKnob, 90, 298, 22),
            ControlRow::stepped (6, fiveSteps, 5, 413, 21),
        };
        m.linkableSliders = { 0, 1, 2, 3, 4, 5, 6 };
        return m;
    }();
    return table;
}
} // namespace

/** The NEVE_1057 model: an equaliser.
    Gives the host parameters of "NEVE_1057_1" and "NEVE_1057_2". The parameters belong to the processor's
    parameter store. Its panel is built by the model panel engine from the model's table over the
    front plate "NEVE_1057/neve_1057_bg.jpg". */
class NEVE_1057 : public ModelPanel
{
public:
    /** The panel of a unit of this model: its front plate, and the controls and meters of the
        model's table, bound to the unit's parameters by control id. [message] */
    NEVE_1057 (const PanelContext& context, std::shared_ptr<Equip> unit);
};

NEVE_1057::NEVE_1057 (const PanelContext& context, std::shared_ptr<Equip> unit)
    : ModelPanel (context, std::move (unit), plate, panelTable())
{
}

//==============================================================================
const ModelDeclaration ModelDeclarations::NEVE_1057 {
    "NEVE_1057",
    makeParamList ("NEVE_1057", 2, neve1057Params),
    nullptr,
    &makeModelPanel<::NEVE_1057>,
    plate,
    &panelTable,
};
