#include <juce_audio_processors/juce_audio_processors.h>

#include "equipment/ModelDeclaration.h"
#include "panels/ModelPanel.h"

namespace
{
constexpr const char* plate = "MA_VAMSTR/ma_vamstr_bg.jpg";

// "link" is written in lower case; the id keeps it.
// clang-format off
const ParamSpec maVamstrParams[] = {
    { "Bypass L",         ParamSpec::Int,   1,     1 },
    { "Limit/Compress L", ParamSpec::Int,   1,     0 },
    { "Recovery L",       ParamSpec::Int,   4,     2 },
    { "Threshold L",      ParamSpec::Float, 1.0f,  0.5f },
    { "Output L",         ParamSpec::Float, 1.0f,  0.5f },
    { "Attack L",         ParamSpec::Int,   10,    5 },
    { "Mid Side In",      ParamSpec::Int,   1,     1 },
    { "Dual Input",       ParamSpec::Int,   4,     2 },
    { "link",             ParamSpec::Int,   1,     0 },
    { "Mid Side Out",     ParamSpec::Int,   1,     1 },
    { "Output R",         ParamSpec::Float, 1.0f,  0.5f },
    { "Attack R",         ParamSpec::Int,   10,    5 },
    { "Recovery R",       ParamSpec::Int,   4,     2 },
    { "Threshold R",      ParamSpec::Float, 1.0f,  0.5f },
    { "Limit/Compress R", ParamSpec::Int,   1,     0 },
    { "Bypass R",         ParamSpec::Int,   1,     1 },
};
// clang-format on
} // namespace

//==============================================================================
namespace
{
constexpr const char* upright = "MA_VAMSTR/ma_vamstr_switch_ver_2f.png";
constexpr const char* knob = "MA_VAMSTR/ma_vamstr_knob_90f.png";
constexpr const char* fiveSteps = "MA_VAMSTR/ma_vamstr_knob_5f.png";
constexpr const char* elevenSteps = "MA_VAMSTR/ma_vamstr_knob_11f.png";
constexpr const char* meter = "MA_VAMSTR/ma_vamstr_meter_90f.png";

/** Each channel's Bypass and Limit/Compress switches and Recovery, Threshold, Output and Attack
    knobs, paired left with right, the Mid Side In and Out switches, also a pair, Dual Input and
    the link switch, ordinary controls in no pair, and a level meter per channel, set when
    built. */
const ModelTable& panelTable()
{
    static const ModelTable table = []
    {
        ModelTable m;
        m.controls = {
            ControlRow::toggle (0, upright, 75, 158),
            ControlRow::toggle (1, upright, 210, 122),
            ControlRow::stepped (2, fiveSteps, 5, 274, 59),
            ControlRow::knob (3, knob, 90, 274, 138),
            ControlRow::knob (4, knob, 90, 350, 59),
            ControlRow::stepped (5, elevenSteps, 11, 349, 137),
            ControlRow::toggle (6, upright, 415, 139),
            ControlRow::stepped (7, fiveSteps, 5, 429, 59),   // Dual Input
            ControlRow::toggle (8, "MA_VAMSTR/ma_vamstr_switch_hor_2f.png", 431, 182),   // link
            ControlRow::toggle (9, upright, 461, 139),
            ControlRow::knob (10, knob, 90, 509, 59),
            ControlRow::stepped (11, elevenSteps, 11, 509, 137),
            ControlRow::stepped (12, fiveSteps, 5, 584, 59),
            ControlRow::knob (13, knob, 90, 584, 138),
            ControlRow::toggle (14, upright, 663, 122),
            ControlRow::toggle (15, upright, 800, 158),
        };
        m.meters = {
            MeterRow::strip (0, meter, 90, 51, 7, MeterRow::level).setFirst(),
            MeterRow::strip (1, meter, 90, 690, 7, MeterRow::level).setFirst(),
        };
        m.sliderPairs = { { 2, 12 }, { 3, 13 }, { 4, 10 }, { 5, 11 } };
        m.buttonPairs = { { 0, 15 }, { 1, 14 }, { 6, 9 } };
        return m;
    }();
    return table;
}
} // namespace

/** The MA_VAMSTR model: a stereo limiter and compressor with mid-side switching.
    Gives the host parameters of "MA_VAMSTR_1". The parameters belong to the processor's
    parameter store. Its panel is built by the model panel engine from the model's table over the
    front plate "MA_VAMSTR/ma_vamstr_bg.jpg". */
class MA_VAMSTR : public ModelPanel
{
public:
    /** The panel of a unit of this model: its front plate, and the controls and meters of the
        model's table, bound to the unit's parameters by control id. [message] */
    MA_VAMSTR (const PanelContext& context, std::shared_ptr<Equip> unit);
};

MA_VAMSTR::MA_VAMSTR (const PanelContext& context, std::shared_ptr<Equip> unit)
    : ModelPanel (context, std::move (unit), plate, panelTable())
{
}

//==============================================================================
const ModelDeclaration ModelDeclarations::MA_VAMSTR {
    "MA_VAMSTR",
    makeParamList ("MA_VAMSTR", 1, maVamstrParams),
    nullptr,
    &makeModelPanel<::MA_VAMSTR>,
    plate,
    &panelTable,
};
