#include <juce_audio_processors/juce_audio_processors.h>

#include "equipment/ModelDeclaration.h"
#include "panels/ModelPanel.h"

namespace
{
constexpr const char* plate = "CHAND_LTD2/ch_ltd2_bg.png";

// clang-format off
const ParamSpec chandLtd2Params[] = {
    { "Link",      ParamSpec::Int,   1,     0 },
    { "Compress",  ParamSpec::Int,   1,     1 },
    { "Gain",      ParamSpec::Int,   20,    2 },
    { "Threshold", ParamSpec::Int,   15,    12 },
    { "Attack",    ParamSpec::Int,   5,     2 },
    { "Release",   ParamSpec::Int,   5,     2 },
};
// clang-format on
} // namespace

//==============================================================================
namespace
{
constexpr const char* toggleSwitch = "CHAND_LTD2/ch_ltd2_switch_2f.png";
constexpr const char* sixSteps = "CHAND_LTD2/ch_ltd2_knob1_6f.png";

/** The Link and Compress switches (Link is a control of the unit, never the slot's link mode),
    the four stepped knobs and the level meter, set when built. A dual-mono pair links the knobs
    and the switches with their twins. */
const ModelTable& panelTable()
{
    static const ModelTable table = [] {
        ModelTable m;
        m.controls = {
            ControlRow::toggle (0, toggleSwitch, 78, 40),
            ControlRow::toggle (1, toggleSwitch, 275, 40),
            ControlRow::stepped (2, "CHAND_LTD2/ch_ltd2_knob2_21f.png", 21, 346, 47),
            ControlRow::stepped (3, "CHAND_LTD2/ch_ltd2_knob3_16f.png", 16, 431, 46),
            ControlRow::stepped (4, sixSteps, 6, 508, 47),
            ControlRow::stepped (5, sixSteps, 6, 596, 47),
        };
        m.meters = {
            MeterRow::strip (0, "CHAND_LTD2/ch_ltd2_meter_90f.png", 90, 128, 0, MeterRow::level).setFirst(),
        };
        m.linkableSliders = { 2, 3, 4, 5 };
        m.linkableButtons = { 0, 1 };
        return m;
    }();
    return table;
}
} // namespace

/** The CHAND_LTD2 model: a compressor with stepped knobs.
    Gives the host parameters of "CHAND_LTD2_1" and "CHAND_LTD2_2". The parameters belong to the processor's
    parameter store. Its panel is built by the model panel engine from the model's table over the
    front plate "CHAND_LTD2/ch_ltd2_bg.png". */
class CHAND_LTD2 : public ModelPanel
{
public:
    /** The panel of a unit of this model: its front plate, and the controls and meters of the
        model's table, bound to the unit's parameters by control id. [message] */
    CHAND_LTD2 (const PanelContext& context, std::shared_ptr<Equip> unit);
};

CHAND_LTD2::CHAND_LTD2 (const PanelContext& context, std::shared_ptr<Equip> unit)
    : ModelPanel (context, std::move (unit), plate, panelTable())
{
}

//==============================================================================
const ModelDeclaration ModelDeclarations::CHAND_LTD2 {
    "CHAND_LTD2",
    makeParamList ("CHAND_LTD2", 2, chandLtd2Params),
    nullptr,
    &makeModelPanel<::CHAND_LTD2>,
    plate,
    &panelTable,
};
