#include <juce_audio_processors/juce_audio_processors.h>

#include "equipment/ModelDeclaration.h"
#include "panels/ModelPanel.h"

namespace
{
constexpr const char* plate = "NEVE_1064/neve_1064_bg.jpg";

// clang-format off
const ParamSpec neve1064Params[] = {
    { "Gain",            ParamSpec::Int,   4,     0 },
    { "High Shelf Gain", ParamSpec::Float, 1.0f,  0.5f },
    { "Mid Gain",        ParamSpec::Float, 1.0f,  0.5f },
    { "Mid Freq",        ParamSpec::Int,   5,     0 },
    { "Low Shelf Gain",  ParamSpec::Float, 1.0f,  0.5f },
    { "Low Freq",        ParamSpec::Int,   4,     0 },
    { "HPF Freq",        ParamSpec::Int,   4,     0 },
};
// clang-format on
} // namespace

//==============================================================================
namespace
{
constexpr const char* gainKnob = "NEVE_1064/neve_1064_knob2_90f.png";

/** Seven knobs, stepped and continuous; a dual-mono pair links every one with its twin. */
const ModelTable& panelTable()
{
    static const ModelTable table = [] {
        ModelTable m;
        m.controls = {
            ControlRow::stepped (0, "NEVE_1064/neve_1064_knob1_5f.png", 5, 23, 26),
            ControlRow::knob (1, gainKnob, 90, 772, 26),
            ControlRow::knob (2, gainKnob, 90, 521, 26),
            ControlRow::stepped (3, "NEVE_1064/neve_1064_knob3_6f.png", 6, 644, 25),
            ControlRow::knob (4, gainKnob, 90, 285, 26),
            ControlRow::stepped (5, "NEVE_1064/neve_1064_knob5_5f.png", 5, 398, 28),
            ControlRow::stepped (6, "NEVE_1064/neve_1064_knob4_5f.png", 5, 157, 26),
        };
        m.linkableSliders = { 0, 1, 2, 3, 4, 5, 6 };
        return m;
    }();
    return table;
}
} // namespace

/** The NEVE_1064 model: an equaliser.
    Gives the host parameters of "NEVE_1064_1" and "NEVE_1064_2". The parameters belong to the processor's
    parameter store. Its panel is built by the model panel engine from the model's table over the
    front plate "NEVE_1064/neve_1064_bg.jpg". */
class NEVE_1064 : public ModelPanel
{
public:
    /** The panel of a unit of this model: its front plate, and the controls and meters of the
        model's table, bound to the unit's parameters by control id. [message] */
    NEVE_1064 (const PanelContext& context, std::shared_ptr<Equip> unit);
};

NEVE_1064::NEVE_1064 (const PanelContext& context, std::shared_ptr<Equip> unit)
    : ModelPanel (context, std::move (unit), plate, panelTable())
{
}

//==============================================================================
const ModelDeclaration ModelDeclarations::NEVE_1064 {
    "NEVE_1064",
    makeParamList ("NEVE_1064", 2, neve1064Params),
    nullptr,
    &makeModelPanel<::NEVE_1064>,
    plate,
    &panelTable,
};
