#include <juce_audio_processors/juce_audio_processors.h>

#include "equipment/ModelDeclaration.h"
#include "panels/ModelPanel.h"
#include "ui/UiTexts.h"

namespace
{
constexpr const char* plate = "MA_VAMU/vamu_bg.jpg";

// "Unused" has no control on the panel but is still a host parameter with its control id.
// clang-format off
const ParamSpec maVamuParams[] = {
    { "Bypass Left",          ParamSpec::Int,   1,     1 },
    { "Limit/Compress Left",  ParamSpec::Int,   1,     0 },
    { "Recovery Left",        ParamSpec::Int,   4,     2 },
    { "Threshold Left",       ParamSpec::Float, 1.0f,  0.5f },
    { "Output Left",          ParamSpec::Float, 1.0f,  0.5f },
    { "Attack Left",          ParamSpec::Float, 1.0f,  0.5f },
    { "Dual Input",           ParamSpec::Float, 1.0f,  0.7f },
    { "Link",                 ParamSpec::Int,   1,     0 },
    { "Unused",               ParamSpec::Int,   1,     0 },
    { "Output Right",         ParamSpec::Float, 1.0f,  0.5f },
    { "Attack Right",         ParamSpec::Float, 1.0f,  0.5f },
    { "Recovery Right",       ParamSpec::Int,   4,     2 },
    { "Threshold Right",      ParamSpec::Float, 1.0f,  0.5f },
    { "Limit/Compress Right", ParamSpec::Int,   1,     0 },
    { "Bypass Right",         ParamSpec::Int,   1,     1 },
};
// clang-format on
} // namespace

//==============================================================================
namespace
{
/** The 14 controls (none for "Unused", id 8), laid out knobs first, then switches, then the
    meters; two 90-frame level meters set at construction and repainted every refresh; the
    left/right pairs; the "?" button, which opens the maker's page on the unit. Its colours are
    used as written (alpha 0xA9 and 0x0C). */
const ModelTable& panelTable()
{
    static const ModelTable table = []
    {
        const char* toggle = "MA_VAMU/vamu_switch_stack.png";
        const char* knob = "MA_VAMU/vamu_knob_90f.png";
        const char* stepped = "MA_VAMU/vamu_knob_5f.png";
        const char* meter = "MA_VAMU/vamu_meter_90f.png";
        ModelTable m;
        m.controls = {
            ControlRow::toggle (0, toggle, 101, 131).layoutAt (9),                               // Bypass Left
            ControlRow::toggle (1, toggle, 237, 100).layoutAt (10),                              // Limit/Compress Left
            ControlRow::stepped (2, stepped, 5, 286, 45).layoutAt (0),                           // Recovery Left
            ControlRow::knob (3, knob, 90, 286, 106).layoutAt (1),                               // Threshold Left
            ControlRow::knob (4, knob, 90, 358, 45).layoutAt (2),                                // Output Left
            ControlRow::knob (5, knob, 90, 358, 106).layoutAt (3),                               // Attack Left
            ControlRow::knob (6, knob, 90, 429, 45).layoutAt (4),                                // Dual Input
            ControlRow::toggle (7, "MA_VAMU/vamu_switch_stack2.png", 436, 104).layoutAt (13),    // Link
            ControlRow::knob (9, knob, 90, 501, 45).layoutAt (5),                                // Output Right
            ControlRow::knob (10, knob, 90, 501, 106).layoutAt (6),                              // Attack Right
            ControlRow::stepped (11, stepped, 5, 573, 45).layoutAt (7),                          // Recovery Right
            ControlRow::knob (12, knob, 90, 573, 106).layoutAt (8),                              // Threshold Right
            ControlRow::toggle (13, toggle, 654, 99).layoutAt (12),                              // Limit/Compress Right
            ControlRow::toggle (14, toggle, 792, 132).layoutAt (11),                             // Bypass Right
        };
        m.meters = {
            MeterRow::strip (0, meter, 90, 66, 2, MeterRow::level).setFirst().everyRefresh().layoutAt (14),
            MeterRow::strip (1, meter, 90, 675, 2, MeterRow::level).setFirst().everyRefresh().layoutAt (15),
        };
        m.buttonPairs = { { 0, 14 }, { 1, 13 } };
        m.sliderPairs = { { 2, 11 }, { 3, 12 }, { 4, 9 }, { 5, 10 } };
        m.linkButton = LinkButtonRow::make ("?", UiTexts::maVamuTipsLink, 440, 137, 18, 18)
                           .textIn (0xA9A9A900)
                           .colour (0x0C0C0C00)
                           .tip ("Compression\nLink Tips");
        return m;
    }();
    return table;
}
} // namespace

/** The MA_VAMU model: a two-channel limiter and compressor.
    Gives the host parameters of "MA_VAMU_1". The parameters belong to the processor's
    parameter store. Its panel is built by the model panel engine from the model's table over the
    front plate "MA_VAMU/vamu_bg.jpg". */
class MA_VAMU : public ModelPanel
{
public:
    /** The panel of a unit of this model: its front plate, and the controls and meters of the
        model's table, bound to the unit's parameters by control id. [message] */
    MA_VAMU (const PanelContext& context, std::shared_ptr<Equip> unit);
};

MA_VAMU::MA_VAMU (const PanelContext& context, std::shared_ptr<Equip> unit)
    : ModelPanel (context, std::move (unit), plate, panelTable())
{
}

//==============================================================================
const ModelDeclaration ModelDeclarations::MA_VAMU {
    "MA_VAMU",
    makeParamList ("MA_VAMU", 1, maVamuParams),
    nullptr,
    &makeModelPanel<::MA_VAMU>,
    plate,
    &panelTable,
};
