#include <juce_audio_processors/juce_audio_processors.h>

#include "equipment/ModelDeclaration.h"
#include "panels/ModelPanel.h"
#include "ui/UiTexts.h"

namespace
{
constexpr const char* plate = "IA_LH95/ia_lh95_bg.jpg";

// clang-format off
const ParamSpec iaLh95Params[] = {
    { "Low Gain Left",   ParamSpec::Int,   10,    5 },
    { "Mid Gain Left",   ParamSpec::Int,   8,     4 },
    { "Low Pass Left",   ParamSpec::Int,   1,     0 },
    { "High Pass Left",  ParamSpec::Int,   1,     0 },
    { "Mid Freq Left",   ParamSpec::Int,   5,     2 },
    { "High Gain Left",  ParamSpec::Int,   10,    5 },
    { "Low Gain Right",  ParamSpec::Int,   10,    5 },
    { "Mid Gain Right",  ParamSpec::Int,   8,     4 },
    { "Low Pass Right",  ParamSpec::Int,   1,     0 },
    { "High Pass Right", ParamSpec::Int,   1,     0 },
    { "Mid Freq Right",  ParamSpec::Int,   5,     2 },
    { "High Gain Right", ParamSpec::Int,   10,    5 },
};
// clang-format on
} // namespace

//==============================================================================
namespace
{
/** The 12 stepped knobs and switches in control-id order, the left/right pairs and the "Buy"
    button, which opens the equipment maker's site; no meters. */
const ModelTable& panelTable()
{
    static const ModelTable table = []
    {
        const char* knob1 = "IA_LH95/ia_lh95_knob1_11f.png";
        const char* knob2 = "IA_LH95/ia_lh95_knob2_9f.png";
        const char* knob3 = "IA_LH95/ia_lh95_knob3_6f.png";
        const char* toggle = "IA_LH95/ia_lh95_switch_2f.png";
        ModelTable m;
        m.controls = {
            ControlRow::stepped (0, knob1, 11, 24, 83),   // Low Gain Left
            ControlRow::stepped (1, knob2, 9, 137, 84),   // Mid Gain Left
            ControlRow::toggle (2, toggle, 172, 179),     // Low Pass Left
            ControlRow::toggle (3, toggle, 220, 179),     // High Pass Left
            ControlRow::stepped (4, knob3, 6, 243, 83),   // Mid Freq Left
            ControlRow::stepped (5, knob1, 11, 353, 83),  // High Gain Left
            ControlRow::stepped (6, knob1, 11, 479, 83),  // Low Gain Right
            ControlRow::stepped (7, knob2, 9, 594, 84),   // Mid Gain Right
            ControlRow::toggle (8, toggle, 622, 179),     // Low Pass Right
            ControlRow::toggle (9, toggle, 670, 179),     // High Pass Right
            ControlRow::stepped (10, knob3, 6, 699, 83),  // Mid Freq Right
            ControlRow::stepped (11, knob1, 11, 808, 83), // High Gain Right
        };
        m.sliderPairs = { { 0, 6 }, { 1, 7 }, { 4, 10 }, { 5, 11 } };
        m.buttonPairs = { { 2, 8 }, { 3, 9 } };
        m.linkButton = LinkButtonRow::make ("Buy", UiTexts::iaLh95BuyLink, 740, 8, 45, 20).colour (0xff610000);
        return m;
    }();
    return table;
}
} // namespace

/** The IA_LH95 model: a two-channel equaliser with stepped knobs.
    Gives the host parameters of "IA_LH95_1". The parameters belong to the processor's
    parameter store. Its panel is built by the model panel engine from the model's table over the
    front plate "IA_LH95/ia_lh95_bg.jpg". */
class IA_LH95 : public ModelPanel
{
public:
    /** The panel of a unit of this model: its front plate, and the controls and meters of the
        model's table, bound to the unit's parameters by control id. [message] */
    IA_LH95 (const PanelContext& context, std::shared_ptr<Equip> unit);
};

IA_LH95::IA_LH95 (const PanelContext& context, std::shared_ptr<Equip> unit)
    : ModelPanel (context, std::move (unit), plate, panelTable())
{
}

//==============================================================================
const ModelDeclaration ModelDeclarations::IA_LH95 {
    "IA_LH95",
    makeParamList ("IA_LH95", 1, iaLh95Params),
    nullptr,
    &makeModelPanel<::IA_LH95>,
    plate,
    &panelTable,
};
