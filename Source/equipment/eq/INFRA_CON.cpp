#include <juce_audio_processors/juce_audio_processors.h>

#include "equipment/ModelDeclaration.h"
#include "panels/ModelPanel.h"

namespace
{
constexpr const char* plate = "INFRA_CON/infra_con_bg.jpg";

// clang-format off
const ParamSpec infraConParams[] = {
    { "Cut 1 Left",   ParamSpec::Int,   1,     0 },
    { "Gain 1 Left",  ParamSpec::Int,   22,    11 },
    { "Cut 1 Right",  ParamSpec::Int,   1,     0 },
    { "Gain 1 Right", ParamSpec::Int,   22,    11 },
    { "Insert 1",     ParamSpec::Int,   1,     1 },
    { "Insert 2",     ParamSpec::Int,   1,     1 },
    { "Insert 3",     ParamSpec::Int,   1,     1 },
    { "Cut 2 Left",   ParamSpec::Int,   1,     0 },
    { "Gain 2 Left",  ParamSpec::Int,   22,    11 },
    { "Cut 2 Right",  ParamSpec::Int,   1,     0 },
    { "Gain 2 Right", ParamSpec::Int,   22,    11 },
    { "Trans Left",   ParamSpec::Int,   1,     0 },
    { "Trans Right",  ParamSpec::Int,   1,     0 },
};
// clang-format on
} // namespace

//==============================================================================
namespace
{
constexpr const char* gain = "INFRA_CON/infra_con_knob_23f.png";
constexpr const char* cut = "INFRA_CON/infra_con_button_small_2f.png";
constexpr const char* trans = "INFRA_CON/infra_con_switch_2f.png";

/** Each channel's two 23-step gain knobs with their cut buttons and its Trans switch, paired
    left with right, and the three numbered Insert buttons, independent toggles in no pair and
    no radio group. No meter. */
const ModelTable& panelTable()
{
    static const ModelTable table = []
    {
        ModelTable m;
        m.controls = {
            ControlRow::toggle (0, cut, 85, 57),
            ControlRow::stepped (1, gain, 23, 40, 94),
            ControlRow::toggle (2, cut, 300, 57),
            ControlRow::stepped (3, gain, 23, 253, 94),
            ControlRow::toggle (4, "INFRA_CON/infra_con_button_1_2f.png", 448, 27),
            ControlRow::toggle (5, "INFRA_CON/infra_con_button_2_2f.png", 448, 101),
            ControlRow::toggle (6, "INFRA_CON/infra_con_button_3_2f.png", 448, 173),
            ControlRow::toggle (7, cut, 608, 57),
            ControlRow::stepped (8, gain, 23, 563, 95),
            ControlRow::toggle (9, cut, 815, 57),
            ControlRow::stepped (10, gain, 23, 769, 95),
            ControlRow::toggle (11, trans, 391, 34),
            ControlRow::toggle (12, trans, 521, 34),
        };
        m.sliderPairs = { { 1, 3 }, { 8, 10 } };
        m.buttonPairs = { { 0, 2 }, { 7, 9 }, { 11, 12 } };
        return m;
    }();
    return table;
}
} // namespace

/** The INFRA_CON model: a two-channel unit with two cut and gain sections, inserts and transformers.
    Gives the host parameters of "INFRA_CON_1". The parameters belong to the processor's
    parameter store. Its panel is built by the model panel engine from the model's table over the
    front plate "INFRA_CON/infra_con_bg.jpg". */
class INFRA_CON : public ModelPanel
{
public:
    /** The panel of a unit of this model: its front plate, and the controls and meters of the
        model's table, bound to the unit's parameters by control id. [message] */
    INFRA_CON (const PanelContext& context, std::shared_ptr<Equip> unit);
};

INFRA_CON::INFRA_CON (const PanelContext& context, std::shared_ptr<Equip> unit)
    : ModelPanel (context, std::move (unit), plate, panelTable())
{
}

//==============================================================================
const ModelDeclaration ModelDeclarations::INFRA_CON {
    "INFRA_CON",
    makeParamList ("INFRA_CON", 1, infraConParams),
    nullptr,
    &makeModelPanel<::INFRA_CON>,
    plate,
    &panelTable,
};
