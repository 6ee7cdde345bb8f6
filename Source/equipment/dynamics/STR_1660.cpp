#include <juce_audio_processors/juce_audio_processors.h>

#include "equipment/ModelDeclaration.h"
#include "panels/ModelPanel.h"

namespace
{
constexpr const char* plate = "STR_1660/strohm_bg.jpg";

// clang-format off
const ParamSpec str1660Params[] = {
    { "Sensitivity Left",  ParamSpec::Float, 1.0f,  0.2f },
    { "Threshold Left",    ParamSpec::Float, 1.0f,  0.5f },
    { "Overdrive Left",    ParamSpec::Float, 1.0f,  0.5f },
    { "Time Left",         ParamSpec::Int,   5,     0 },
    { "Ratio Left",        ParamSpec::Int,   11,    2 },
    { "Attack Left",       ParamSpec::Float, 1.0f,  0.5f },
    { "Time Right",        ParamSpec::Int,   5,     0 },
    { "Ratio Right",       ParamSpec::Int,   11,    2 },
    { "Attack Right",      ParamSpec::Float, 1.0f,  0.5f },
    { "Sensitivity Right", ParamSpec::Float, 1.0f,  0.2f },
    { "Threshold Right",   ParamSpec::Float, 1.0f,  0.5f },
    { "Overdrive Right",   ParamSpec::Float, 1.0f,  0.5f },
};
// clang-format on
} // namespace

//==============================================================================
namespace
{
constexpr const char* knob = "STR_1660/strohm_knob1_90f.png";
constexpr const char* timeSteps = "STR_1660/strohm_knob2_6f.png";
constexpr const char* ratioSteps = "STR_1660/strohm_knob3_12f.png";
constexpr const char* meter = "STR_1660/strohm_meter_90f.png";

/** The two channels' knobs, the right channel's added in the left channel's order (Sensitivity,
    Threshold, Overdrive, Time, Ratio, Attack), and one level meter per channel. The slot's link
    modes couple each left knob with its right twin. */
const ModelTable& panelTable()
{
    static const ModelTable table = [] {
        ModelTable m;
        m.controls = {
            ControlRow::knob (0, knob, 90, 85, 15),
            ControlRow::knob (1, knob, 90, 85, 98),
            ControlRow::knob (2, knob, 90, 85, 185),
            ControlRow::stepped (3, timeSteps, 6, 181, 15),
            ControlRow::stepped (4, ratioSteps, 12, 181, 98),
            ControlRow::knob (5, knob, 90, 184, 185),
            ControlRow::stepped (6, timeSteps, 6, 644, 15).addAt (9),
            ControlRow::stepped (7, ratioSteps, 12, 644, 98).addAt (10),
            ControlRow::knob (8, knob, 90, 644, 185).addAt (11),
            ControlRow::knob (9, knob, 90, 752, 15).addAt (6),
            ControlRow::knob (10, knob, 90, 752, 98).addAt (7),
            ControlRow::knob (11, knob, 90, 752, 185).addAt (8),
        };
        m.meters = {
            MeterRow::strip (0, meter, 90, 285, 40, MeterRow::level).setFirst().everyRefresh(),
            MeterRow::strip (1, meter, 90, 465, 40, MeterRow::level).setFirst().everyRefresh(),
        };
        m.sliderPairs = { { 0, 9 }, { 1, 10 }, { 2, 11 }, { 3, 6 }, { 4, 7 }, { 5, 8 } };
        return m;
    }();
    return table;
}
} // namespace

/** The STR_1660 model: a two-channel compressor.
    Gives the host parameters of "STR_1660_1". The parameters belong to the processor's
    parameter store. Its panel is built by the model panel engine from the model's table over the
    front plate "STR_1660/strohm_bg.jpg". */
class STR_1660 : public ModelPanel
{
public:
    /** The panel of a unit of this model: its front plate, and the controls and meters of the
        model's table, bound to the unit's parameters by control id. [message] */
    STR_1660 (const PanelContext& context, std::shared_ptr<Equip> unit);
};

STR_1660::STR_1660 (const PanelContext& context, std::shared_ptr<Equip> unit)
    : ModelPanel (context, std::move (unit), plate, panelTable())
{
}

//==============================================================================
const ModelDeclaration ModelDeclarations::STR_1660 {
    "STR_1660",
    makeParamList ("STR_1660", 1, str1660Params),
    nullptr,
    &makeModelPanel<::STR_1660>,
    plate,
    &panelTable,
};
