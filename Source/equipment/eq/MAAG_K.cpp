#include <juce_audio_processors/juce_audio_processors.h>

#include "equipment/ModelDeclaration.h"
#include "panels/ModelPanel.h"

namespace
{
constexpr const char* plate = "MAAG_K/maag_k_bg.jpg";

// clang-format off
const ParamSpec maagKParams[] = {
    { "Input Atten",   ParamSpec::Float, 1.0f,  0.5f },
    { "Input Gain",    ParamSpec::Float, 1.0f,  0.5f },
    { "Comp Range",    ParamSpec::Int,   3,     0 },
    { "Ratio",         ParamSpec::Float, 1.0f,  0.5f },
    { "Threshold",     ParamSpec::Float, 1.0f,  0.5f },
    { "Side Chain",    ParamSpec::Int,   5,     0 },
    { "Attack",        ParamSpec::Float, 1.0f,  0.5f },
    { "Release",       ParamSpec::Float, 1.0f,  0.5f },
    { "FB FF",         ParamSpec::Int,   1,     0 },
    { "K Comp In",     ParamSpec::Int,   1,     0 },
    { "K Comp Thresh", ParamSpec::Float, 1.0f,  0.5f },
    { "Gain Left",     ParamSpec::Float, 1.0f,  0.5f },
    { "LMF In",        ParamSpec::Int,   1,     0 },
    { "LMF Freq",      ParamSpec::Int,   5,     0 },
    { "LMF Q",         ParamSpec::Int,   1,     0 },
    { "Gain Right",    ParamSpec::Float, 1.0f,  0.5f },
    { "Air In",        ParamSpec::Int,   1,     0 },
    { "Air Freq",      ParamSpec::Int,   5,     0 },
    { "Makeup Gain",   ParamSpec::Float, 1.0f,  0.5f },
    { "Soft Limit",    ParamSpec::Int,   1,     0 },
    { "Engage",        ParamSpec::Int,   1,     0 },
};
// clang-format on
} // namespace

//==============================================================================
namespace
{
constexpr const char* button = "MAAG_K/maag_k_button_2f.png";
constexpr const char* black90 = "MAAG_K/maag_k_knob_black_90f.png";
constexpr const char* white90 = "MAAG_K/maag_k_knob_white_90f.png";
constexpr const char* green90 = "MAAG_K/maag_k_knob_green_90f.png";
constexpr const char* orange90 = "MAAG_K/maag_k_knob_orange_90f.png";
constexpr const char* yellow90 = "MAAG_K/maag_k_knob_yellow_90f.png";
constexpr const char* red6 = "MAAG_K/maag_k_knob_red_6f.png";
constexpr const char* redLed = "MAAG_K/maag_k_red_led.png";
constexpr const char* greenLed = "MAAG_K/maag_k_green_led.png";
constexpr const char* blueLed = "MAAG_K/maag_k_blue_led.png";
constexpr const char* orangeLed = "MAAG_K/maag_k_orange_led.png";

// The discs whose opacity shows an indicator value, 6 pixels across.
const fillLedInfo redDisc { true, 6, 6, juce::Colour (0xffff0015) };
const fillLedInfo greenDisc { true, 6, 6, juce::Colour (0xff0ffa4e) };
const fillLedInfo blueDisc { true, 6, 6, juce::Colour (0xff9feefa) };

// Meter indices: the fourteen lamps (the plate's numbering less one), then the five discs.
enum
{
    lamp1, lamp2, lamp3, lamp4, lamp5, lamp6, lamp7, lamp8, lamp9, lamp10, lamp11, lamp12, lamp13, lamp14,
    disc0, disc1, disc2, disc3, disc4,
};
constexpr int firstDiscMember = 21 + disc0;   // after the 21 controls

const ModelTable& panelTable()
{
    static const ModelTable table = []
    {
        ModelTable m;
        m.controls = {
            ControlRow::knob (0, black90, 90, 7, 70),                                   // Input Atten
            ControlRow::knob (1, white90, 90, 59, 70),                                  // Input Gain
            ControlRow::stepped (2, "MAAG_K/maag_k_knob_black_4f.png", 4, 115, 64),     // Comp Range
            ControlRow::knob (3, green90, 90, 159, 72),                                 // Ratio
            ControlRow::knob (4, orange90, 90, 207, 72),                                // Threshold
            ControlRow::stepped (5, red6, 6, 255, 64),                                  // Side Chain
            ControlRow::knob (6, green90, 90, 306, 72),                                 // Attack
            ControlRow::knob (7, green90, 90, 350, 72),                                 // Release
            ControlRow::toggle (8, button, 393, 87),                                    // FB FF
            ControlRow::toggle (9, button, 430, 103),                                   // K Comp In
            ControlRow::knob (10, orange90, 90, 436, 34),                               // K Comp Thresh
            ControlRow::knob (11, yellow90, 90, 495, 71),                               // Gain Left
            ControlRow::toggle (12, button, 541, 87),                                   // LMF In
            ControlRow::stepped (13, red6, 6, 580, 64),                                 // LMF Freq
            ControlRow::toggle (14, button, 638, 87),                                   // LMF Q
            ControlRow::knob (15, yellow90, 90, 670, 71),                               // Gain Right
            ControlRow::toggle (16, button, 718, 87),                                   // Air In
            ControlRow::stepped (17, "MAAG_K/maag_k_knob_blue_6f.png", 6, 751, 65),     // Air Freq
            ControlRow::knob (18, white90, 90, 813, 71),                                // Makeup Gain
            ControlRow::toggle (19, button, 864, 48),                                   // Soft Limit
            ControlRow::toggle (20, button, 864, 99),                                   // Engage
        };
        const auto lamp = [] (const char* image, int x, int y) { return MeterRow::lamp (0, image, x, y, MeterRow::noEncoding); };
        m.meters = {
            lamp (redLed, 47, 68),      // under disc 1
            lamp (greenLed, 47, 103),   // under disc 0
            lamp (blueLed, 196, 67),    // under disc 4
            lamp (orangeLed, 392, 118),
            lamp (orangeLed, 410, 118),
            lamp (greenLed, 436, 125),
            lamp (blueLed, 464, 88),    // under disc 2
            lamp (greenLed, 548, 111),
            lamp (orangeLed, 635, 118),
            lamp (orangeLed, 653, 118),
            lamp (greenLed, 725, 111),
            lamp (redLed, 826, 44),     // under disc 3
            lamp (greenLed, 871, 70),
            lamp (greenLed, 871, 121),
            // Opaque until the first refresh, and for good on a unit that reports no values;
            // stacked in the order of indices 0, 1, 4, 2, 3.
            MeterRow::fill (0, greenDisc, 50, 105).startingAt (255),
            MeterRow::fill (1, redDisc, 50, 70).startingAt (255),
            MeterRow::fill (2, blueDisc, 468, 91).startingAt (255).addAt (firstDiscMember + 3),
            MeterRow::fill (3, redDisc, 829, 46).startingAt (255).addAt (firstDiscMember + 4),
            MeterRow::fill (4, blueDisc, 200, 70).startingAt (255).addAt (firstDiscMember + 2),
        };
        m.linkableSliders = { 0, 1, 2, 3, 4, 5, 6, 7, 10, 11, 13, 15, 17, 18 };
        m.linkableButtons = { 8, 9, 12, 14, 16, 19, 20 };
        // The lamp lit while a two-lamp switch is off comes first.
        m.lampRules = {
            { LampRule::switchState, 8, lamp4, 0 },     // FB FF
            { LampRule::switchState, 8, lamp5, 1 },
            { LampRule::switchState, 9, lamp6, 1 },     // K Comp In
            { LampRule::switchState, 12, lamp8, 1 },    // LMF In
            { LampRule::switchState, 14, lamp9, 0 },    // LMF Q
            { LampRule::switchState, 14, lamp10, 1 },
            { LampRule::switchState, 16, lamp11, 1 },   // Air In
            { LampRule::switchState, 19, lamp13, 1 },   // Soft Limit
            { LampRule::switchState, 20, lamp14, 1 },   // Engage
        };
        return m;
    }();
    return table;
}
} // namespace

/** The MAAG_K model: a compressor and equaliser.
    Gives the host parameters of "MAAG_K_1" and "MAAG_K_2". The parameters belong to the processor's
    parameter store. Its panel is built by the model panel engine from the model's table over the
    front plate "MAAG_K/maag_k_bg.jpg": 21 controls, nine lamps that follow their switches
    however the switches change, from construction on, and five discs whose opacity shows the
    unit's values, opaque until the first refresh (for good on a unit that reports none). Its
    knobs and switches link to the other unit's in a dual-mono strip. */
class MAAG_K : public ModelPanel
{
public:
    /** The panel of a unit of this model: its front plate, and the controls and meters of the
        model's table, bound to the unit's parameters by control id. [message] */
    MAAG_K (const PanelContext& context, std::shared_ptr<Equip> unit);
};

MAAG_K::MAAG_K (const PanelContext& context, std::shared_ptr<Equip> unit)
    : ModelPanel (context, std::move (unit), plate, panelTable())
{
}

//==============================================================================
const ModelDeclaration ModelDeclarations::MAAG_K {
    "MAAG_K",
    makeParamList ("MAAG_K", 2, maagKParams),
    nullptr,
    &makeModelPanel<::MAAG_K>,
    plate,
    &panelTable,
};
