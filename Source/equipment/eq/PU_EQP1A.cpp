#include <juce_audio_processors/juce_audio_processors.h>

#include "equipment/ModelDeclaration.h"
#include "panels/ModelPanel.h"

namespace
{
constexpr const char* plate = "PU_EQP1A/eqp1a_bg.png";

// clang-format off
const ParamSpec puEqp1aParams[] = {
    { "Low Boost",       ParamSpec::Float, 1.0f,  0.0f },
    { "Low Freq",        ParamSpec::Int,   3,     1 },
    { "Low Atten",       ParamSpec::Float, 1.0f,  0.0f },
    { "Bandwidth",       ParamSpec::Float, 1.0f,  0.0f },
    { "High Boost",      ParamSpec::Float, 1.0f,  0.0f },
    { "High Boost Freq", ParamSpec::Int,   6,     3 },
    { "High Atten",      ParamSpec::Float, 1.0f,  0.0f },
    { "High Atten Freq", ParamSpec::Int,   2,     1 },
};
// clang-format on
} // namespace

//==============================================================================
namespace
{
constexpr const char* largeKnob = "PU_EQP1A/eqp1a_large_knob_90f.png";

/** Five large knobs and three frequency selectors; a dual-mono pair links every one with its
    twin. */
const ModelTable& panelTable()
{
    static const ModelTable table = [] {
        ModelTable m;
        m.controls = {
            ControlRow::knob (0, largeKnob, 90, 56, 48),
            ControlRow::stepped (1, "PU_EQP1A/eqp1a_cps_knob_4f.png", 4, 170, 97),
            ControlRow::knob (2, largeKnob, 90, 269, 48),
            ControlRow::knob (3, largeKnob, 90, 379, 86),
            ControlRow::knob (4, largeKnob, 90, 483, 48),
            ControlRow::stepped (5, "PU_EQP1A/eqp1a_kcs_knob_7f.png", 7, 582, 98),
            ControlRow::knob (6, largeKnob, 90, 684, 48),
            ControlRow::stepped (7, "PU_EQP1A/eqp1a_atten_knob_3f.png", 3, 804, 50),
        };
        m.linkableSliders = { 0, 1, 2, 3, 4, 5, 6, 7 };
        return m;
    }();
    return table;
}
} // namespace

/** The PU_EQP1A model: a passive equaliser.
    Gives the host parameters of "PU_EQP1A_1" and "PU_EQP1A_2". The parameters belong to the processor's
    parameter store. Its panel is built by the model panel engine from the model's table over the
    front plate "PU_EQP1A/eqp1a_bg.png". */
class PU_EQP1A : public ModelPanel
{
public:
    /** The panel of a unit of this model: its front plate, and the controls and meters of the
        model's table, bound to the unit's parameters by control id. [message] */
    PU_EQP1A (const PanelContext& context, std::shared_ptr<Equip> unit);
};

PU_EQP1A::PU_EQP1A (const PanelContext& context, std::shared_ptr<Equip> unit)
    : ModelPanel (context, std::move (unit), plate, panelTable())
{
}

//==============================================================================
const ModelDeclaration ModelDeclarations::PU_EQP1A {
    "PU_EQP1A",
    makeParamList ("PU_EQP1A", 2, puEqp1aParams),
    nullptr,
    &makeModelPanel<::PU_EQP1A>,
    plate,
    &panelTable,
};
