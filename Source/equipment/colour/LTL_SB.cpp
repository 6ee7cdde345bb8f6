#include "equipment/colour/LTL_SB.h"

#include "equipment/ModelDeclaration.h"

namespace
{
constexpr const char* plate = "LTL_SB/sb_bg.png";

// clang-format off
const ParamSpec ltlSbParams[] = {
    { "Mojo Type",    ParamSpec::Int,   3,     0 },
    { "Mojo In/Out",  ParamSpec::Int,   1,     0 },
    { "Gain A",       ParamSpec::Float, 1.0f,  0.5f },
    { "Output A",     ParamSpec::Float, 1.0f,  0.5f },
    { "Gain N",       ParamSpec::Float, 1.0f,  0.5f },
    { "Output N",     ParamSpec::Float, 1.0f,  0.5f },
    { "Tight",        ParamSpec::Int,   1,     0 },
    { "Tone",         ParamSpec::Int,   1,     0 },
    { "Low Freq",     ParamSpec::Float, 1.0f,  0.5f },
    { "Bass/Sub",     ParamSpec::Int,   1,     0 },
    { "Air/Presence", ParamSpec::Int,   1,     0 },
    { "High Freq",    ParamSpec::Float, 1.0f,  0.5f },
    { "Vintage",      ParamSpec::Int,   1,     0 },
};
// clang-format on
} // namespace

//==============================================================================
namespace
{
constexpr const char* knob1 = "LTL_SB/sb_knob1_90f.png";
constexpr const char* knob2 = "LTL_SB/sb_knob2_90f.png";
constexpr const char* button = "LTL_SB/sb_button.png";
constexpr const char* meter = "LTL_SB/sb_meter_stack.png";
constexpr const char* lamp = "LTL_SB/sb_blue_led.png";

// Meter indices: the two ladders, then the lamps that follow parameters.
enum { upperMeter, lowerMeter, mojoA, mojoB, mojoC, toneLamp };

/** The 13 controls in control-id order, the two 20-bit LED ladders (first frames at
    construction) and the four lamps: mojo lamps A to C show the Mojo Type while Mojo In/Out is
    on, the Tone lamp shows Tone, from construction on. */
const ModelTable& panelTable()
{
    static const ModelTable table = []
    {
        ModelTable m;
        m.controls = {
            ControlRow::stepped (0, "LTL_SB/sb_knob3_4f.png", 4, 126, 27), // Mojo Type
            ControlRow::toggle (1, button, 134, 109),                      // Mojo In/Out
            ControlRow::knob (2, knob1, 90, 220, 99),                      // Gain A
            ControlRow::knob (3, knob2, 90, 293, 99),                      // Output A
            ControlRow::knob (4, knob1, 90, 385, 99),                      // Gain N
            ControlRow::knob (5, knob2, 90, 458, 99),                      // Output N
            ControlRow::toggle (6, button, 523, 109),                      // Tight
            ControlRow::toggle (7, button, 552, 109),                      // Tone
            ControlRow::knob (8, knob2, 90, 596, 99),                      // Low Freq
            ControlRow::toggle (9, button, 651, 109),                      // Bass/Sub
            ControlRow::toggle (10, button, 686, 109),                     // Air/Presence
            ControlRow::knob (11, knob2, 90, 728, 99),                     // High Freq
            ControlRow::toggle (12, button, 785, 109),                     // Vintage
        };
        m.meters = {
            MeterRow::strip (0, meter, 20, 453, 27, MeterRow::ladder).ladderOf (20).setFirst(),
            MeterRow::strip (1, meter, 20, 453, 56, MeterRow::ladder).ladderOf (20).setFirst(),
            MeterRow::strip (2, lamp, 2, 276, 135, MeterRow::noEncoding),
            MeterRow::strip (3, lamp, 2, 359, 135, MeterRow::noEncoding),
            MeterRow::strip (4, lamp, 2, 442, 135, MeterRow::noEncoding),
            MeterRow::strip (5, lamp, 2, 679, 135, MeterRow::noEncoding),
        };
        constexpr int mojoType = 0, mojoInOut = 1, tone = 7;
        m.lampRules = {
            { LampRule::parameterValue, mojoType, mojoA, LampRule::any, LampRule::anyOf ({ 0, 2, 3 }), mojoInOut, 1 },
            { LampRule::parameterValue, mojoType, mojoB, LampRule::any, LampRule::anyOf ({ 3 }), mojoInOut, 1 },
            { LampRule::parameterValue, mojoType, mojoC, LampRule::any, LampRule::anyOf ({ 1, 2, 3 }), mojoInOut, 1 },
            { LampRule::parameterValue, tone, toneLamp, 1 },
        };
        return m;
    }();
    return table;
}
} // namespace

LTL_SB::LTL_SB (const PanelContext& context, std::shared_ptr<Equip> unit)
    : ModelPanel (context, std::move (unit), plate, panelTable())
{
}

void LTL_SB::parameterChanged (const juce::String& parameterID, float newValue)
{
    // On the thread that changed the parameter: the log takes the line without waiting on the disk.
    juce::Logger::writeToLog (juce::String (changeLogText) + parameterID + changeValueText + juce::String ((double) newValue));
    const auto& params = getUnitParams();
    if (params.size() > toneControl && parameterID == params[toneControl]->paramID)
        juce::Logger::writeToLog (juce::String (toneLogText) + juce::String ((double) newValue));
    ModelPanel::parameterChanged (parameterID, newValue);
}

//==============================================================================
const ModelDeclaration ModelDeclarations::LTL_SB {
    "LTL_SB",
    makeParamList ("LTL_SB", 1, ltlSbParams),
    nullptr,
    &makeModelPanel<::LTL_SB>,
    plate,
    &panelTable,
};
