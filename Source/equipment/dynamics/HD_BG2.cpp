#include <juce_audio_processors/juce_audio_processors.h>

#include "equipment/ModelDeclaration.h"
#include "panels/ModelPanel.h"

namespace
{
constexpr const char* plate = "HD_BG2/hd_bg2_bg.png";

// clang-format off
const ParamSpec hdBg2Params[] = {
    { "Input",       ParamSpec::Float, 1.0f,  0.5f },
    { "Impedance",   ParamSpec::Int,   1,     0 },
    { "Feedback",    ParamSpec::Int,   1,     0 },
    { "Output",      ParamSpec::Float, 1.0f,  0.5f },
    { "Attack",      ParamSpec::Int,   1,     0 },
    { "Compression", ParamSpec::Int,   1,     0 },
    { "Release",     ParamSpec::Int,   5,     1 },
    { "Link",        ParamSpec::Int,   1,     0 },
};
// clang-format on
} // namespace

//==============================================================================
namespace
{
constexpr const char* knob = "HD_BG2/hd_bg2_knob_90f.png";
constexpr const char* horizontal = "HD_BG2/hd_bg2_hor_switch.png";
constexpr const char* vertical = "HD_BG2/hd_bg2_vert_switch.png";

/** Input and Output, five switches (Link is a control of the unit, never the slot's link mode),
    the stepped Release knob and the level meter, set when built. A dual-mono pair links the
    three knobs and the five switches with their twins. */
const ModelTable& panelTable()
{
    static const ModelTable table = [] {
        ModelTable m;
        m.controls = {
            ControlRow::knob (0, knob, 90, 64, 22),
            ControlRow::toggle (1, horizontal, 78, 149),
            ControlRow::toggle (2, horizontal, 170, 149),
            ControlRow::knob (3, knob, 90, 185, 22),
            ControlRow::toggle (4, horizontal, 253, 149),
            ControlRow::toggle (5, vertical, 337, 21),
            ControlRow::stepped (6, "HD_BG2/hd_bg2_knob_6f.png", 6, 308, 79),
            ControlRow::toggle (7, vertical, 728, 22),
        };
        m.meters = {
            MeterRow::strip (0, "HD_BG2/hd_bg2_meter_160f.png", 160, 532, 6, MeterRow::level).setFirst(),
        };
        m.linkableSliders = { 0, 3, 6 };
        m.linkableButtons = { 1, 2, 4, 5, 7 };
        return m;
    }();
    return table;
}
} // namespace

/** The HD_BG2 model: a compressor with input and output knobs and a stepped release.
    Gives the host parameters of "HD_BG2_1" and "HD_BG2_2". The parameters belong to the processor's
    parameter store. Its panel is built by the model panel engine from the model's table over the
    front plate "HD_BG2/hd_bg2_bg.png". */
class HD_BG2 : public ModelPanel
{
public:
    /** The panel of a unit of this model: its front plate, and the controls and meters of the
        model's table, bound to the unit's parameters by control id. [message] */
    HD_BG2 (const PanelContext& context, std::shared_ptr<Equip> unit);
};

HD_BG2::HD_BG2 (const PanelContext& context, std::shared_ptr<Equip> unit)
    : ModelPanel (context, std::move (unit), plate, panelTable())
{
}

//==============================================================================
const ModelDeclaration ModelDeclarations::HD_BG2 {
    "HD_BG2",
    makeParamList ("HD_BG2", 2, hdBg2Params),
    nullptr,
    &makeModelPanel<::HD_BG2>,
    plate,
    &panelTable,
};
