#include <juce_audio_processors/juce_audio_processors.h>

#include "equipment/ModelDeclaration.h"
#include "panels/ModelPanel.h"

namespace
{
constexpr const char* plate = "UA_1176/ua1176_bg.png";

// clang-format off
const ParamSpec ua1176Params[] = {
    { "Input",     ParamSpec::Float, 1.0f,  0.28f },
    { "Output",    ParamSpec::Float, 1.0f,  0.28f },
    { "Attack",    ParamSpec::Float, 1.0f,  0.0f },
    { "Release",   ParamSpec::Float, 1.0f,  0.5f },
    { "Ratio 20",  ParamSpec::Int,   1,     0 },
    { "Ratio 12",  ParamSpec::Int,   1,     0 },
    { "Ratio 8",   ParamSpec::Int,   1,     1 },
    { "Ratio 4",   ParamSpec::Int,   1,     0 },
    { "Meter GR",  ParamSpec::Int,   1,     1 },
    { "Meter 8dB", ParamSpec::Int,   1,     0 },
    { "Meter 4dB", ParamSpec::Int,   1,     0 },
    { "Meter Off", ParamSpec::Int,   1,     0 },
};
// clang-format on
} // namespace

//==============================================================================
namespace
{
constexpr const char* largeKnob = "UA_1176/ua1176_knob_lg_90f.png";
constexpr const char* smallKnob = "UA_1176/ua1176_knob_sm_90f.png";
constexpr const char* button = "UA_1176/ua1176_button_stack.png";

/** The four knobs, the ratio switches (radio group 1) and the meter switches (radio group 2),
    and the level meter. A dual-mono pair links every knob and switch with its twin. */
const ModelTable& panelTable()
{
    static const ModelTable table = [] {
        ModelTable m;
        m.controls = {
            ControlRow::knob (0, largeKnob, 90, 75, 31),
            ControlRow::knob (1, largeKnob, 90, 263, 31),
            ControlRow::knob (2, smallKnob, 90, 439, 24),
            ControlRow::knob (3, smallKnob, 90, 439, 99),
            ControlRow::toggle (4, button, 557, 31).radio (1),
            ControlRow::toggle (5, button, 557, 60).radio (1),
            ControlRow::toggle (6, button, 557, 89).radio (1),
            ControlRow::toggle (7, button, 557, 118).radio (1),
            ControlRow::toggle (8, button, 794, 31).radio (2),
            ControlRow::toggle (9, button, 794, 60).radio (2),
            ControlRow::toggle (10, button, 794, 88).radio (2),
            ControlRow::toggle (11, button, 794, 118).radio (2),
        };
        m.meters = {
            MeterRow::strip (0, "UA_1176/ua1176_meter_90f.png", 90, 611, 51, MeterRow::level).setFirst().everyRefresh(),
        };
        m.linkableSliders = { 0, 1, 2, 3 };
        m.linkableButtons = { 4, 5, 6, 7, 8, 9, 10, 11 };
        return m;
    }();
    return table;
}
} // namespace

/** The UA_1176 model: a compressor with four ratio and four meter buttons.
    Gives the host parameters of "UA_1176_1" and "UA_1176_2". The parameters belong to the processor's
    parameter store. Its panel is built by the model panel engine from the model's table over the
    front plate "UA_1176/ua1176_bg.png". */
class UA_1176 : public ModelPanel
{
public:
    /** The panel of a unit of this model: its front plate, and the controls and meters of the
        model's table, bound to the unit's parameters by control id. [message] */
    UA_1176 (const PanelContext& context, std::shared_ptr<Equip> unit);
};

UA_1176::UA_1176 (const PanelContext& context, std::shared_ptr<Equip> unit)
    : ModelPanel (context, std::move (unit), plate, panelTable())
{
}

//==============================================================================
const ModelDeclaration ModelDeclarations::UA_1176 {
    "UA_1176",
    makeParamList ("UA_1176", 2, ua1176Params),
    nullptr,
    &makeModelPanel<::UA_1176>,
    plate,
    &panelTable,
};
