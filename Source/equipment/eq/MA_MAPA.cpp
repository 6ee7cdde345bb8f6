#include <juce_audio_processors/juce_audio_processors.h>

#include "equipment/ModelDeclaration.h"
#include "panels/ModelPanel.h"

namespace
{
constexpr const char* plate = "MA_MAPA/mapa_bg.jpg";

// "Low Mid Freq R" is spelt with a blank, unlike its left twin "LowMid Freq L"; the id keeps it.
// clang-format off
const ParamSpec maMapaParams[] = {
    { "Low Boost/Cut L",     ParamSpec::Int,   2,     1 },
    { "Low Gain L",          ParamSpec::Float, 1.0f,  0.0f },
    { "Low Bandwidth L",     ParamSpec::Float, 1.0f,  0.5f },
    { "Low Freq L",          ParamSpec::Int,   10,    5 },
    { "Low Shelf/Bell L",    ParamSpec::Int,   1,     0 },
    { "LowMid Boost/Cut L",  ParamSpec::Int,   2,     1 },
    { "LowMid Gain L",       ParamSpec::Float, 1.0f,  0.0f },
    { "LowMid Bandwidth L",  ParamSpec::Float, 1.0f,  0.5f },
    { "LowMid Freq L",       ParamSpec::Int,   10,    5 },
    { "LowMid Shelf/Bell L", ParamSpec::Int,   1,     0 },
    { "HiMid Boost/Cut L",   ParamSpec::Int,   2,     1 },
    { "HiMid Gain L",        ParamSpec::Float, 1.0f,  0.0f },
    { "HiMid Bandwidth L",   ParamSpec::Float, 1.0f,  0.5f },
    { "HiMid Freq L",        ParamSpec::Int,   10,    5 },
    { "HiMid Shelf/Bell L",  ParamSpec::Int,   1,     0 },
    { "Hi Boost/Cut L",      ParamSpec::Int,   2,     1 },
    { "Hi Gain L",           ParamSpec::Float, 1.0f,  0.0f },
    { "Hi Bandwidth L",      ParamSpec::Float, 1.0f,  0.5f },
    { "Hi Freq L",           ParamSpec::Int,   10,    5 },
    { "Hi Shelf/Bell L",     ParamSpec::Int,   1,     0 },
    { "In L",                ParamSpec::Int,   1,     0 },
    { "Gain L",              ParamSpec::Float, 1.0f,  0.5f },
    { "Low Pass Freq L",     ParamSpec::Int,   5,     0 },
    { "High Pass Freq L",    ParamSpec::Int,   5,     0 },
    { "In R",                ParamSpec::Int,   1,     0 },
    { "Gain R",              ParamSpec::Float, 1.0f,  0.5f },
    { "Low Pass Freq R",     ParamSpec::Int,   5,     0 },
    { "High Pass Freq R",    ParamSpec::Int,   5,     0 },
    { "Low Boost/Cut R",     ParamSpec::Int,   2,     1 },
    { "Low Gain R",          ParamSpec::Float, 1.0f,  0.0f },
    { "Low Bandwidth R",     ParamSpec::Float, 1.0f,  0.5f },
    { "Low Freq R",          ParamSpec::Int,   10,    5 },
    { "Low Shelf/Bell R",    ParamSpec::Int,   1,     0 },
    { "LowMid Boost/Cut R",  ParamSpec::Int,   2,     1 },
    { "LowMid Gain R",       ParamSpec::Float, 1.0f,  0.0f },
    { "LowMid Bandwidth R",  ParamSpec::Float, 1.0f,  0.5f },
    { "Low Mid Freq R",      ParamSpec::Int,   10,    5 },
    { "LowMid Shelf/Bell R", ParamSpec::Int,   1,     0 },
    { "HiMid Boost/Cut R",   ParamSpec::Int,   2,     1 },
    { "HiMid Gain R",        ParamSpec::Float, 1.0f,  0.0f },
    { "HiMid Bandwidth R",   ParamSpec::Float, 1.0f,  0.5f },
    { "HiMid Freq R",        ParamSpec::Int,   10,    5 },
    { "HiMid Shelf/Bell R",  ParamSpec::Int,   1,     0 },
    { "Hi Boost/Cut R",      ParamSpec::Int,   2,     1 },
    { "Hi Gain R",           ParamSpec::Float, 1.0f,  0.0f },
    { "Hi Bandwidth R",      ParamSpec::Float, 1.0f,  0.5f },
    { "Hi Freq R",           ParamSpec::Int,   10,    5 },
    { "Hi Shelf/Bell R",     ParamSpec::Int,   1,     0 },
};
// clang-format on
} // namespace

//==============================================================================
namespace
{
constexpr const char* boostCut = "MA_MAPA/mapa_switch_3f.png";
constexpr const char* shelfBell = "MA_MAPA/mapa_switch_2f.png";
constexpr const char* inButton = "MA_MAPA/mapa_button_2f.png";
constexpr const char* gainKnob = "MA_MAPA/mapa_knob_large_90f.png";
constexpr const char* bandwidthKnob = "MA_MAPA/mapa_knob_small_90f.png";
constexpr const char* freqKnob = "MA_MAPA/mapa_knob_large_11f.png";
constexpr const char* channelGain = "MA_MAPA/mapa_knob_small2_90f.png";
constexpr const char* passKnob = "MA_MAPA/mapa_knob_small_6f.png";

/** A band strip placed from its Boost/Cut switch at (x, 28): Boost/Cut, Gain, Bandwidth, Freq
    and Shelf/Bell, with consecutive control ids from `firstId`. */
void addBand (std::vector<ControlRow>& rows, int firstId, int x)
{
    rows.push_back (ControlRow::threeWay (firstId, boostCut, x, 28));
    rows.push_back (ControlRow::knob (firstId + 1, gainKnob, 90, x + 17, 95));
    rows.push_back (ControlRow::knob (firstId + 2, bandwidthKnob, 90, x + 24, 159));
    rows.push_back (ControlRow::stepped (firstId + 3, freqKnob, 11, x + 16, 213));
    rows.push_back (ControlRow::toggle (firstId + 4, shelfBell, x + 49, 28));
}

/** A channel section from its In button at (x, 36): In, Gain, Low Pass Freq, High Pass Freq;
    the two pass knobs stand at `passX`. */
void addChannel (std::vector<ControlRow>& rows, int firstId, int x, int passX)
{
    rows.push_back (ControlRow::toggle (firstId, inButton, x, 36));
    rows.push_back (ControlRow::knob (firstId + 1, channelGain, 90, x + 2, 81));
    rows.push_back (ControlRow::stepped (firstId + 2, passKnob, 6, passX, 155));
    rows.push_back (ControlRow::stepped (firstId + 3, passKnob, 6, passX, 211));
}

// The bands' first control ids and their Boost/Cut switches' x, left Low to Hi, then right.
constexpr int bandIds[] = { 0, 5, 10, 15, 28, 33, 38, 43 };
constexpr int bandX[] = { 36, 123, 210, 297, 524, 611, 698, 785 };

const ModelTable& panelTable()
{
    static const ModelTable table = []
    {
        ModelTable m;
        for (int b = 0; b < 4; ++b)
            addBand (m.controls, bandIds[b], bandX[b]);
        addChannel (m.controls, 20, 391, 393);
        addChannel (m.controls, 24, 471, 471);
        for (int b = 4; b < 8; ++b)
            addBand (m.controls, bandIds[b], bandX[b]);

        // Rows are in control-id order, so a switch's member index is its control id. Each
        // band's boost lamp lights at 2, its cut lamp at 0; at 1 both are dark.
        for (int b = 0; b < 8; ++b)
        {
            const auto boost = (int) m.meters.size();
            m.meters.push_back (MeterRow::lamp (0, "MA_MAPA/mapa_boost_2f.png", bandX[b] - 2, 19, MeterRow::noEncoding));
            m.meters.push_back (MeterRow::lamp (0, "MA_MAPA/mapa_cut_2f.png", bandX[b] + 2, 52, MeterRow::noEncoding));
            m.lampRules.push_back ({ LampRule::sliderValue, bandIds[b], boost, 2 });
            m.lampRules.push_back ({ LampRule::sliderValue, bandIds[b], boost + 1, 0 });
        }

        // Left and right: each band's Boost/Cut, Gain, Bandwidth and Freq, then the channels'
        // Gain, Low Pass and High Pass; the Shelf/Bell switches and In buttons.
        for (int b = 0; b < 4; ++b)
            for (int k = 0; k < 4; ++k)
                m.sliderPairs.push_back ({ bandIds[b] + k, bandIds[b + 4] + k });
        m.sliderPairs.insert (m.sliderPairs.end(), { { 21, 25 }, { 22, 26 }, { 23, 27 } });
        m.buttonPairs = { { 4, 32 }, { 9, 37 }, { 14, 42 }, { 20, 24 }, { 19, 47 } };
        return m;
    }();
    return table;
}
} // namespace

/** The MA_MAPA model: a two-channel four-band equaliser.
    Gives the host parameters of "MA_MAPA_1". The parameters belong to the processor's
    parameter store. Its panel is built by the model panel engine from the model's table over the
    front plate "MA_MAPA/mapa_bg.jpg": 48 controls, a boost and a cut lamp per band that follow
    the band's three-position switch in every link mode, and the left and right channels' own
    pairs. */
class MA_MAPA : public ModelPanel
{
public:
    /** The panel of a unit of this model: its front plate, and the controls and meters of the
        model's table, bound to the unit's parameters by control id. [message] */
    MA_MAPA (const PanelContext& context, std::shared_ptr<Equip> unit);
};

MA_MAPA::MA_MAPA (const PanelContext& context, std::shared_ptr<Equip> unit)
    : ModelPanel (context, std::move (unit), plate, panelTable())
{
}

//==============================================================================
const ModelDeclaration ModelDeclarations::MA_MAPA {
    "MA_MAPA",
    makeParamList ("MA_MAPA", 1, maMapaParams),
    nullptr,
    &makeModelPanel<::MA_MAPA>,
    plate,
    &panelTable,
};
