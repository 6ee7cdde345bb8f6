#include <juce_audio_processors/juce_audio_processors.h>

#include "equipment/ModelDeclaration.h"
#include "panels/ModelPanel.h"

namespace
{
constexpr const char* plate = "API_5500/api5500_bg.png";

// clang-format off
const ParamSpec api5500Params[] = {
    { "Lo Freq Left",      ParamSpec::Int,   6,     0 },
    { "Lo Gain Left",      ParamSpec::Int,   10,    5 },
    { "Lo Shelf Left",     ParamSpec::Int,   1,     0 },
    { "Lo Mid Freq Left",  ParamSpec::Int,   6,     0 },
    { "Lo Mid Gain Left",  ParamSpec::Int,   10,    5 },
    { "Hi Mid Freq Left",  ParamSpec::Int,   6,     0 },
    { "Hi Mid Gain Left",  ParamSpec::Int,   10,    5 },
    { "Hi Shelf Left",     ParamSpec::Int,   1,     0 },
    { "Hi Freq Left",      ParamSpec::Int,   6,     0 },
    { "Hi Gain Left",      ParamSpec::Int,   10,    5 },
    { "Range Left",        ParamSpec::Int,   2,     2 },
    { "Range Right",       ParamSpec::Int,   2,     2 },
    { "Lo Freq Right",     ParamSpec::Int,   6,     0 },
    { "Lo Gain Right",     ParamSpec::Int,   10,    5 },
    { "Lo Shelf Right",    ParamSpec::Int,   1,     0 },
    { "Lo Mid Freq Right", ParamSpec::Int,   6,     0 },
    { "Lo Mid Gain Right", ParamSpec::Int,   10,    5 },
    { "Hi Mid Freq Right", ParamSpec::Int,   6,     0 },
    { "Hi Mid Gain Right", ParamSpec::Int,   10,    5 },
    { "Hi Shelf Right",    ParamSpec::Int,   1,     0 },
    { "Hi Freq Right",     ParamSpec::Int,   6,     0 },
    { "Hi Gain Right",     ParamSpec::Int,   10,    5 },
};
// clang-format on
} // namespace

//==============================================================================
namespace
{
constexpr const char* freq = "API_5500/api5500_knob1_7f.png";
constexpr const char* gain = "API_5500/api5500_knob2_11f.png";
constexpr const char* range = "API_5500/api5500_knob3_3f.png";
constexpr const char* shelf = "API_5500/api5500_button.png";

/** Each channel's four bands, every frequency knob lying over its band's gain knob (added after
    it, so it takes the mouse where the two overlap), the shelf switches and the two Range knobs.
    Every left control is paired with its right twin, gains before frequencies, Range last. */
const ModelTable& panelTable()
{
    static const ModelTable table = []
    {
        ModelTable m;
        m.controls = {
            ControlRow::stepped (0, freq, 7, 35, 73).addAt (1),
            ControlRow::stepped (1, gain, 11, 12, 49).addAt (0),
            ControlRow::toggle (2, shelf, 96, 39),
            ControlRow::stepped (3, freq, 7, 142, 73).addAt (4),
            ControlRow::stepped (4, gain, 11, 119, 49).addAt (3),
            ControlRow::stepped (5, freq, 7, 249, 73).addAt (6),
            ControlRow::stepped (6, gain, 11, 226, 49).addAt (5),
            ControlRow::toggle (7, shelf, 312, 39),
            ControlRow::stepped (8, freq, 7, 356, 73).addAt (9),
            ControlRow::stepped (9, gain, 11, 333, 49).addAt (8),
            ControlRow::stepped (10, range, 3, 431, 13),
            ControlRow::stepped (11, range, 3, 433, 120),
            ControlRow::stepped (12, freq, 7, 502, 73).addAt (13),
            ControlRow::stepped (13, gain, 11, 479, 49).addAt (12),
            ControlRow::toggle (14, shelf, 565, 39),
            ControlRow::stepped (15, freq, 7, 609, 73).addAt (16),
            ControlRow::stepped (16, gain, 11, 586, 49).addAt (15),
            ControlRow::stepped (17, freq, 7, 716, 73).addAt (18),
            ControlRow::stepped (18, gain, 11, 693, 49).addAt (17),
            ControlRow::toggle (19, shelf, 781, 39),
            ControlRow::stepped (20, freq, 7, 823, 73).addAt (21),
            ControlRow::stepped (21, gain, 11, 800, 49).addAt (20),
        };
        m.sliderPairs = { { 1, 13 }, { 0, 12 }, { 4, 16 }, { 3, 15 }, { 6, 18 }, { 5, 17 }, { 9, 21 }, { 8, 20 }, { 10, 11 } };
        m.buttonPairs = { { 2, 14 }, { 7, 19 } };
        return m;
    }();
    return table;
}
} // namespace

/** The API_5500 model: a two-channel four-band equaliser with stepped knobs.
    Gives the host parameters of "API_5500_1". The parameters belong to the processor's
    parameter store. Its panel is built by the model panel engine from the model's table over the
    front plate "API_5500/api5500_bg.png". */
class API_5500 : public ModelPanel
{
public:
    /** The panel of a unit of this model: its front plate, and the controls and meters of the
        model's table, bound to the unit's parameters by control id. [message] */
    API_5500 (const PanelContext& context, std::shared_ptr<Equip> unit);
};

API_5500::API_5500 (const PanelContext& context, std::shared_ptr<Equip> unit)
    : ModelPanel (context, std::move (unit), plate, panelTable())
{
}

//==============================================================================
const ModelDeclaration ModelDeclarations::API_5500 {
    "API_5500",
    makeParamList ("API_5500", 1, api5500Params),
    nullptr,
    &makeModelPanel<::API_5500>,
    plate,
    &panelTable,
};
