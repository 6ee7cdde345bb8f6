#include <juce_audio_processors/juce_audio_processors.h>

#include "equipment/ModelDeclaration.h"
#include "panels/ModelPanel.h"

namespace
{
constexpr const char* plate = "SSL_FUSION/fusion_bg.png";

// clang-format off
const ParamSpec sslFusionParams[] = {
    { "Input Trim",    ParamSpec::Float, 1.0f,  0.5f },
    { "HPF",           ParamSpec::Int,   3,     0 },
    { "Drive",         ParamSpec::Float, 1.0f,  0.4f },
    { "Vintage Drive", ParamSpec::Int,   1,     0 },
    { "Density",       ParamSpec::Float, 1.0f,  0.4f },
    { "Low Gain",      ParamSpec::Float, 1.0f,  0.5f },
    { "Low Freq",      ParamSpec::Int,   3,     0 },
    { "EQ",            ParamSpec::Int,   1,     0 },
    { "High Freq",     ParamSpec::Int,   3,     0 },
    { "High Gain",     ParamSpec::Float, 1.0f,  0.5f },
    { "Threshold",     ParamSpec::Float, 1.0f,  0.5f },
    { "Compressor",    ParamSpec::Int,   1,     0 },
    { "X-Over",        ParamSpec::Float, 1.0f,  0.5f },
    { "Space",         ParamSpec::Float, 1.0f,  0.5f },
    { "Stereo",        ParamSpec::Int,   1,     0 },
    { "Width",         ParamSpec::Float, 1.0f,  0.5f },
    { "Transformer",   ParamSpec::Int,   1,     0 },
    { "Output Trim",   ParamSpec::Float, 1.0f,  0.5f },
    { "Insert",        ParamSpec::Int,   1,     0 },
    { "Pre EQ",        ParamSpec::Int,   1,     0 },
};
// clang-format on
} // namespace

//==============================================================================
namespace
{
constexpr const char* blackKnob = "SSL_FUSION/fusion_black_90f.png";
constexpr const char* blackSteps = "SSL_FUSION/fusion_black_4f.png";
constexpr const char* greenKnob = "SSL_FUSION/fusion_green_90f.png";
constexpr const char* purpleKnob = "SSL_FUSION/fusion_purple_90f.png";
constexpr const char* purpleSteps = "SSL_FUSION/fusion_purple_4f.png";
constexpr const char* pinkSteps = "SSL_FUSION/fusion_pink_4f.png";
constexpr const char* pinkKnob = "SSL_FUSION/fusion_pink_90f.png";
constexpr const char* orangeKnob = "SSL_FUSION/fusion_orange_90f.png";
constexpr const char* blueKnob = "SSL_FUSION/fusion_blue_90f.png";
constexpr const char* inSwitch = "SSL_FUSION/fusion_in.png";
constexpr const char* greenLed = "SSL_FUSION/ssl_green_led.png";

/** The two LED columns: 15 LEDs of 16 x 4 from (6, 1), 7 px apart, top LED = bit 14; bits 0 to 6
    light green, 7 to 14 red, a clear bit leaves the plate showing. The columns are 16 px wide,
    so the right 6 px of every LED are cut off. */
const ledIndInfo& meterStyle()
{
    static const ledIndInfo info = []
    {
        ledIndInfo i;
        i.numLeds = 15;
        i.rounded = false;
        i.ledWidth = 16;
        i.ledHeight = 4;
        i.x = 6;
        i.y = 1;
        i.spacing = 7.0f;
        i.horizontal = false;
        i.reversed = false;
        i.offColour = juce::Colour (0x00000000);
        i.onColours.assign (7, juce::Colour (0xff60a229));
        i.onColours.resize (15, juce::Colour (0xffdc2718));
        return i;
    }();
    return info;
}

/** The two lamps over the LEDs: 13 x 7, square. */
const fillLedInfo& lampStyle()
{
    static const fillLedInfo info { false, 13, 7, juce::Colour (0xff34b95c) };
    return info;
}

/** Controls 0 to 19, the two LED columns, the two lamps and the two LEDs they lie over. Vintage
    Drive is added before Drive, and each lamp after its LED. */
const ModelTable& panelTable()
{
    static const ModelTable table = [] {
        ModelTable m;
        m.controls = {
            ControlRow::knob (0, blackKnob, 90, 42, 52),
            ControlRow::stepped (1, blackSteps, 4, 49, 150),
            ControlRow::knob (2, greenKnob, 90, 129, 82).addAt (3),
            ControlRow::toggle (3, inSwitch, 160, 150).addAt (2),
            ControlRow::knob (4, greenKnob, 90, 193, 82),
            ControlRow::knob (5, purpleKnob, 90, 263, 115),
            ControlRow::stepped (6, purpleSteps, 4, 282, 29),
            ControlRow::toggle (7, inSwitch, 318, 150),
            ControlRow::stepped (8, pinkSteps, 4, 352, 29),
            ControlRow::knob (9, pinkKnob, 90, 371, 115),
            ControlRow::knob (10, orangeKnob, 90, 441, 82),
            ControlRow::toggle (11, inSwitch, 475, 150),
            ControlRow::knob (12, orangeKnob, 90, 508, 82),
            ControlRow::knob (13, blueKnob, 90, 587, 82),
            ControlRow::toggle (14, inSwitch, 627, 150),
            ControlRow::knob (15, blueKnob, 90, 660, 82),
            ControlRow::toggle (16, "SSL_FUSION/fusion_transformer.png", 700, 150),
            ControlRow::knob (17, blackKnob, 90, 733, 76),
            ControlRow::toggle (18, "SSL_FUSION/fusion_insert.png", 742, 151),
            ControlRow::toggle (19, "SSL_FUSION/fusion_preeq.png", 784, 151),
        };
        m.meters = {
            MeterRow::bitmap (0, meterStyle(), 824, 23, 16, 105).setFirst().everyRefresh(),
            MeterRow::bitmap (1, meterStyle(), 849, 23, 16, 105).setFirst().everyRefresh(),
            MeterRow::fill (2, lampStyle(), 132, 35).addAt (23),
            MeterRow::fill (3, lampStyle(), 443, 34).addAt (25),
            MeterRow::lamp (0, greenLed, 442, 34, MeterRow::noEncoding).alwaysLit (0.4f).everyRefresh().addAt (24),
            MeterRow::lamp (0, greenLed, 131, 35, MeterRow::noEncoding).alwaysLit (0.4f).everyRefresh().addAt (22),
        };
        return m;
    }();
    return table;
}
} // namespace

/** The SSL_FUSION model: a stereo drive, equaliser, compressor and width unit.
    Gives the host parameters of "SSL_FUSION_1". The parameters belong to the processor's
    parameter store. Its panel is built by the model panel engine from the model's table over the
    front plate "SSL_FUSION/fusion_bg.png". */
class SSL_FUSION : public ModelPanel
{
public:
    /** The panel of a unit of this model: its front plate, and the controls and meters of the
        model's table, bound to the unit's parameters by control id. [message] */
    SSL_FUSION (const PanelContext& context, std::shared_ptr<Equip> unit);
};

SSL_FUSION::SSL_FUSION (const PanelContext& context, std::shared_ptr<Equip> unit)
    : ModelPanel (context, std::move (unit), plate, panelTable())
{
}

//==============================================================================
const ModelDeclaration ModelDeclarations::SSL_FUSION {
    "SSL_FUSION",
    makeParamList ("SSL_FUSION", 1, sslFusionParams),
    nullptr,
    &makeModelPanel<::SSL_FUSION>,
    plate,
    &panelTable,
};
