#include <juce_audio_processors/juce_audio_processors.h>

#include "equipment/ModelDeclaration.h"
#include "panels/ModelPanel.h"

namespace
{
constexpr const char* plate = "RND_MBP/rnd_mbp_bg.jpg";

// clang-format off
const ParamSpec rndMbpParams[] = {
    { "Gain Left",       ParamSpec::Float, 1.0f,  0.5f },
    { "Attack Left",     ParamSpec::Float, 1.0f,  0.5f },
    { "Feed F/B Left",   ParamSpec::Int,   1,     0 },
    { "Threshold Left",  ParamSpec::Float, 1.0f,  0.5f },
    { "Blend Left",      ParamSpec::Float, 1.0f,  0.5f },
    { "Rms/Peak Left",   ParamSpec::Int,   1,     0 },
    { "Comp In Left",    ParamSpec::Int,   1,     0 },
    { "Texture Left",    ParamSpec::Float, 1.0f,  0.5f },
    { "Release Left",    ParamSpec::Float, 1.0f,  0.5f },
    { "Silk Left",       ParamSpec::Int,   2,     0 },
    { "Ratio Left",      ParamSpec::Float, 1.0f,  0.5f },
    { "Limit Left",      ParamSpec::Float, 1.0f,  0.5f },
    { "Link",            ParamSpec::Int,   1,     0 },
    { "Gain Right",      ParamSpec::Float, 1.0f,  0.5f },
    { "Attack Right",    ParamSpec::Float, 1.0f,  0.5f },
    { "Feed F/B Right",  ParamSpec::Int,   1,     0 },
    { "Threshold Right", ParamSpec::Float, 1.0f,  0.5f },
    { "Blend Right",     ParamSpec::Float, 1.0f,  0.5f },
    { "Rms/Peak Right",  ParamSpec::Int,   1,     0 },
    { "Comp In Right",   ParamSpec::Int,   1,     0 },
    { "Texture Right",   ParamSpec::Float, 1.0f,  0.5f },
    { "Release Right",   ParamSpec::Float, 1.0f,  0.5f },
    { "Silk Right",      ParamSpec::Int,   2,     0 },
    { "Ratio Right",     ParamSpec::Float, 1.0f,  0.5f },
    { "Limit Right",     ParamSpec::Float, 1.0f,  0.5f },
    { "SFE To Comp",     ParamSpec::Int,   1,     0 },
    { "Depth In",        ParamSpec::Int,   1,     0 },
    { "Depth EQ",        ParamSpec::Int,   3,     0 },
    { "Depth",           ParamSpec::Float, 1.0f,  0.5f },
    { "Depth EQ In",     ParamSpec::Int,   1,     0 },
    { "Width In",        ParamSpec::Int,   1,     0 },
    { "Width EQ",        ParamSpec::Int,   3,     0 },
    { "Width",           ParamSpec::Float, 1.0f,  0.5f },
    { "Width EQ In",     ParamSpec::Int,   1,     0 },
};
// clang-format on
} // namespace

//==============================================================================
namespace
{
constexpr const char* white = "RND_MBP/rnd_mbp_knob_white_90f.png";
constexpr const char* black = "RND_MBP/rnd_mbp_knob_black_90f.png";
constexpr const char* red = "RND_MBP/rnd_mbp_knob_red_90f.png";
constexpr const char* eqSteps = "RND_MBP/rnd_mbp_knob_black_4f.png";
constexpr const char* yellow = "RND_MBP/rnd_mbp_button_yellow_2f.png";
constexpr const char* green = "RND_MBP/rnd_mbp_button_green_2f.png";
constexpr const char* blue = "RND_MBP/rnd_mbp_button_blue_2f.png";
constexpr const char* silk = "RND_MBP/rnd_mbp_button_silk_3f.png";
constexpr const char* meter = "RND_MBP/rnd_mbp_meter_17f.png";

/** The two channel strips, alike, the Link switch between them (an ordinary control), the
    Depth and Width section, and four 16-bit LED ladders of 17 frames, set when built and
    repainted on every refresh; meters 0 and 2 are drawn upside down in rows 88 to 88 + h beside
    the upright 1 and 3. No own pairs and no linkable lists: no link mode moves anything here. */
const ModelTable& panelTable()
{
    static const ModelTable table = []
    {
        ModelTable m;
        m.controls = {
            ControlRow::knob (0, white, 90, 19, 121),
            ControlRow::knob (1, black, 90, 52, 48),
            ControlRow::toggle (2, yellow, 68, 131),
            ControlRow::knob (3, red, 90, 55, 179),
            ControlRow::knob (4, white, 90, 96, 120),
            ControlRow::toggle (5, yellow, 130, 60),
            ControlRow::toggle (6, green, 160, 60),
            ControlRow::knob (7, white, 90, 159, 121),
            ControlRow::knob (8, black, 90, 202, 48),
            ControlRow::threeWay (9, silk, 211, 131),
            ControlRow::knob (10, red, 90, 204, 179),
            ControlRow::knob (11, white, 90, 247, 121),
            ControlRow::toggle (12, "RND_MBP/rnd_mbp_button_red_2f.png", 289, 185),   // Link
            ControlRow::knob (13, white, 90, 309, 121),
            ControlRow::knob (14, black, 90, 340, 48),
            ControlRow::toggle (15, yellow, 354, 131),
            ControlRow::knob (16, red, 90, 342, 179),
            ControlRow::knob (17, white, 90, 382, 121),
            ControlRow::toggle (18, yellow, 416, 60),
            ControlRow::toggle (19, green, 446, 60),
            ControlRow::knob (20, white, 90, 445, 120),
            ControlRow::knob (21, black, 90, 487, 48),
            ControlRow::threeWay (22, silk, 497, 131),
            ControlRow::knob (23, red, 90, 490, 179),
            ControlRow::knob (24, white, 90, 533, 121),
            ControlRow::toggle (25, yellow, 562, 190),
            ControlRow::toggle (26, green, 604, 133),
            ControlRow::stepped (27, eqSteps, 4, 609, 52),
            ControlRow::knob (28, black, 90, 607, 174),
            ControlRow::toggle (29, blue, 638, 133),
            ControlRow::toggle (30, green, 673, 133),
            ControlRow::stepped (31, eqSteps, 4, 687, 53),
            ControlRow::knob (32, black, 90, 678, 175),
            ControlRow::toggle (33, blue, 706, 133),
        };
        m.meters = {
            MeterRow::strip (0, meter, 17, 760, 88, MeterRow::ladder).ladderOf (16).setFirst().everyRefresh().upsideDown(),
            MeterRow::strip (1, meter, 17, 775, 90, MeterRow::ladder).ladderOf (16).setFirst().everyRefresh(),
            MeterRow::strip (2, meter, 17, 830, 88, MeterRow::ladder).ladderOf (16).setFirst().everyRefresh().upsideDown(),
            MeterRow::strip (3, meter, 17, 845, 90, MeterRow::ladder).ladderOf (16).setFirst().everyRefresh(),
        };
        return m;
    }();
    return table;
}
} // namespace

/** The RND_MBP model: a two-channel dynamics unit with depth and width sections.
    Gives the host parameters of "RND_MBP_1" and "RND_MBP_2". The parameters belong to the processor's
    parameter store. Its panel is built by the model panel engine from the model's table over the
    front plate "RND_MBP/rnd_mbp_bg.jpg". */
class RND_MBP : public ModelPanel
{
public:
    /** The panel of a unit of this model: its front plate, and the controls and meters of the
        model's table, bound to the unit's parameters by control id. [message] */
    RND_MBP (const PanelContext& context, std::shared_ptr<Equip> unit);
};

RND_MBP::RND_MBP (const PanelContext& context, std::shared_ptr<Equip> unit)
    : ModelPanel (context, std::move (unit), plate, panelTable())
{
}

//==============================================================================
const ModelDeclaration ModelDeclarations::RND_MBP {
    "RND_MBP",
    makeParamList ("RND_MBP", 2, rndMbpParams),
    nullptr,
    &makeModelPanel<::RND_MBP>,
    plate,
    &panelTable,
};
