#include <juce_audio_processors/juce_audio_processors.h>

#include "equipment/ModelDeclaration.h"
#include "panels/ModelPanel.h"

namespace
{
constexpr const char* plate = "NEVE_33609N/neve33609n_bg.png";

// The names begin "NEVE_33609N: " without the unit number, although the key is "NEVE_33609N_1".
// Saved projects hold the ids made from these names, so they stay as they are.
// clang-format off
const ParamSpec neve33609nParams[] = {
    { "Limit Thresh L",   ParamSpec::Int,   22,    15 },
    { "Limit Thresh R",   ParamSpec::Int,   22,    15 },
    { "Limit Recovery L", ParamSpec::Int,   5,     2 },
    { "Limit Recovery R", ParamSpec::Int,   5,     2 },
    { "Limit On L",       ParamSpec::Int,   1,     0 },
    { "Limit On R",       ParamSpec::Int,   1,     0 },
    { "Limit Attack L",   ParamSpec::Int,   1,     0 },
    { "Limit Attack R",   ParamSpec::Int,   1,     0 },
    { "Comp Thresh L",    ParamSpec::Int,   15,    10 },
    { "Comp Thresh R",    ParamSpec::Int,   15,    10 },
    { "Comp Recovery L",  ParamSpec::Int,   5,     2 },
    { "Comp Recovery R",  ParamSpec::Int,   5,     2 },
    { "Comp Gain L",      ParamSpec::Int,   10,    2 },
    { "Comp Gain R",      ParamSpec::Int,   10,    2 },
    { "Comp Ratio L",     ParamSpec::Int,   4,     1 },
    { "Comp Ratio R",     ParamSpec::Int,   4,     1 },
    { "Comp On L",        ParamSpec::Int,   1,     1 },
    { "Comp On R",        ParamSpec::Int,   1,     1 },
    { "Comp Attack L",    ParamSpec::Int,   1,     0 },
    { "Comp Attack R",    ParamSpec::Int,   1,     0 },
    { "Bypass L",         ParamSpec::Int,   1,     0 },
    { "Bypass R",         ParamSpec::Int,   1,     0 },
    { "Stereo/Mono",      ParamSpec::Int,   1,     0 },
    { "Control",          ParamSpec::Int,   1,     0 },
};
// clang-format on
} // namespace

//==============================================================================
namespace
{
constexpr const char* knob2 = "NEVE_33609N/neve33609n_knob2_6f.png";
constexpr const char* toggle = "NEVE_33609N/neve33609n_switch.png";
constexpr const char* meter = "NEVE_33609N/neve33609n_meter_120f.png";
constexpr const char* lamp = "NEVE_33609N/neve33609n_led.png";

// Meter indices: the two level meters, then an on-lamp and an off-lamp per switch.
enum { meterLeft, meterRight, bypassLOn, bypassLOff, bypassROn, bypassROff, stereoOn, stereoOff };

/** Controls 0 to 22 in control-id order (Control, id 23, has none); two 120-frame level meters,
    set at construction and repainted every refresh; three lamp pairs over the Bypass and
    Stereo/Mono switches, added last; the left/right pairs. */
const ModelTable& panelTable()
{
    static const ModelTable table = []
    {
        const char* knob1 = "NEVE_33609N/neve33609n_knob1_23f.png";
        const char* knob3 = "NEVE_33609N/neve33609n_knob3_16f.png";
        const char* knob4 = "NEVE_33609N/neve33609n_knob4_11f.png";
        const char* knob5 = "NEVE_33609N/neve33609n_knob5_5f.png";
        ModelTable m;
        m.controls = {
            ControlRow::stepped (0, knob1, 23, 59, 42),   // Limit Thresh L
            ControlRow::stepped (1, knob1, 23, 59, 132),  // Limit Thresh R
            ControlRow::stepped (2, knob2, 6, 129, 43),   // Limit Recovery L
            ControlRow::stepped (3, knob2, 6, 129, 134),  // Limit Recovery R
            ControlRow::toggle (4, toggle, 189, 42),      // Limit On L
            ControlRow::toggle (5, toggle, 189, 133),     // Limit On R
            ControlRow::toggle (6, toggle, 212, 42),      // Limit Attack L
            ControlRow::toggle (7, toggle, 212, 133),     // Limit Attack R
            ControlRow::stepped (8, knob3, 16, 258, 42),  // Comp Thresh L
            ControlRow::stepped (9, knob3, 16, 258, 133), // Comp Thresh R
            ControlRow::stepped (10, knob2, 6, 324, 42),  // Comp Recovery L
            ControlRow::stepped (11, knob2, 6, 324, 133), // Comp Recovery R
            ControlRow::stepped (12, knob4, 11, 388, 42), // Comp Gain L
            ControlRow::stepped (13, knob4, 11, 388, 133),// Comp Gain R
            ControlRow::stepped (14, knob5, 5, 457, 43),  // Comp Ratio L
            ControlRow::stepped (15, knob5, 5, 457, 134), // Comp Ratio R
            ControlRow::toggle (16, toggle, 513, 42),     // Comp On L
            ControlRow::toggle (17, toggle, 513, 133),    // Comp On R
            ControlRow::toggle (18, toggle, 543, 42),     // Comp Attack L
            ControlRow::toggle (19, toggle, 543, 133),    // Comp Attack R
            ControlRow::toggle (20, toggle, 577, 38),     // Bypass L
            ControlRow::toggle (21, toggle, 577, 130),    // Bypass R
            ControlRow::toggle (22, toggle, 609, 38),     // Stereo/Mono
        };
        m.meters = {
            MeterRow::strip (0, meter, 120, 655, 43, MeterRow::level).setFirst().everyRefresh(),
            MeterRow::strip (1, meter, 120, 752, 78, MeterRow::level).setFirst().everyRefresh(),
            MeterRow::strip (2, lamp, 2, 596, 43, MeterRow::noEncoding),
            MeterRow::strip (3, lamp, 2, 596, 61, MeterRow::noEncoding),
            MeterRow::strip (4, lamp, 2, 596, 135, MeterRow::noEncoding),
            MeterRow::strip (5, lamp, 2, 596, 153, MeterRow::noEncoding),
            MeterRow::strip (6, lamp, 2, 628, 43, MeterRow::noEncoding),
            MeterRow::strip (7, lamp, 2, 628, 61, MeterRow::noEncoding),
        };
        m.sliderPairs = { { 0, 1 }, { 2, 3 }, { 8, 9 }, { 10, 11 }, { 12, 13 }, { 14, 15 } };
        m.buttonPairs = { { 4, 5 }, { 6, 7 }, { 16, 17 }, { 18, 19 }, { 20, 21 } };
        constexpr int bypassL = 20, bypassR = 21, stereo = 22;
        m.lampRules = {
            { LampRule::parameterValue, bypassL, bypassLOn, 1 },
            { LampRule::parameterValue, bypassL, bypassLOff, 0 },
            { LampRule::parameterValue, bypassR, bypassROn, 1 },
            { LampRule::parameterValue, bypassR, bypassROff, 0 },
            { LampRule::parameterValue, stereo, stereoOn, 1 },
            { LampRule::parameterValue, stereo, stereoOff, 0 },
        };
        return m;
    }();
    return table;
}
} // namespace

/** The NEVE_33609N model: a two-channel limiter and compressor.
    Gives the host parameters of "NEVE_33609N_1". The parameters belong to the processor's
    parameter store. Its panel is built by the model panel engine from the model's table over the
    front plate "NEVE_33609N/neve33609n_bg.png". */
class NEVE_33609N : public ModelPanel
{
public:
    /** The panel of a unit of this model: its front plate, and the controls and meters of the
        model's table, bound to the unit's parameters by control id. [message] */
    NEVE_33609N (const PanelContext& context, std::shared_ptr<Equip> unit);

    /** [any] Passes every change of the unit's parameters on to the engine, which shows it
        only through its parameter lamp rules. */
    void parameterChanged (const juce::String& parameterID, float newValue) override;
};

NEVE_33609N::NEVE_33609N (const PanelContext& context, std::shared_ptr<Equip> unit)
    : ModelPanel (context, std::move (unit), plate, panelTable())
{
}

void NEVE_33609N::parameterChanged (const juce::String& parameterID, float newValue)
{
    ModelPanel::parameterChanged (parameterID, newValue);
}

//==============================================================================
const ModelDeclaration ModelDeclarations::NEVE_33609N {
    "NEVE_33609N",
    makeParamList ("NEVE_33609N", 1, neve33609nParams, "NEVE_33609N"),
    nullptr,
    &makeModelPanel<::NEVE_33609N>,
    plate,
    &panelTable,
};
