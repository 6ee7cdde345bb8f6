#include "equipment/ModelDeclaration.h"
#include "panels/ModelPanel.h"
#include "params/ParamSpec.h"

namespace
{
constexpr const char* plate = "ETEC_DK/etec_bg.jpg";
} // namespace

/** The ETEC_DK model's panel, built by the model panel engine from the model's table over the
    front plate "ETEC_DK/etec_bg.jpg". Its host parameters ("ETEC_DK_1") are the table `parameters` beside its panel table.
    Built by the panel factory; message thread only. */
class ETEC_DK : public ModelPanel
{
public:
    // [message]
    ETEC_DK (const PanelContext& context, std::shared_ptr<Equip> unit)
        : ModelPanel (context, std::move (unit), plate, table())
    {
    }

    /** The host parameters of each unit key, in control order. */
    // clang-format off
    static constexpr ParamSpec parameters[] = {
        { "Attack Left",   ParamSpec::Int,   5,     0 },
        { "Level Left",    ParamSpec::Int,   11,    0 },
        { "Release Left",  ParamSpec::Int,   5,     0 },
        { "Attack Right",  ParamSpec::Int,   5,     0 },
        { "Level Right",   ParamSpec::Int,   11,    0 },
        { "Release Right", ParamSpec::Int,   5,     0 },
        { "Limit",         ParamSpec::Int,   1,     0 },
    };
    // clang-format on

    /** Each channel's attack, level and release selectors (one frame per value), whose left and
        right selectors the slot's link modes couple, the Limit switch both channels share, and a
        highest-bit meter per channel, set when built. */
    static const ModelTable& table()
    {
        static const ModelTable t = []
        {
            constexpr const char* attack = "ETEC_DK/etec_knob_black_6f.png";
            constexpr const char* level = "ETEC_DK/etec_knob_grey_12f.png";
            constexpr const char* release = "ETEC_DK/etec_knob_red_6f.png";
            ModelTable m;
            m.controls = {
                ControlRow::stepped (0, attack, 6, 85, 40),
                ControlRow::stepped (1, level, 12, 174, 40),
                ControlRow::stepped (2, release, 6, 258, 39),
                ControlRow::stepped (3, attack, 6, 495, 40),
                ControlRow::stepped (4, level, 12, 581, 40),
                ControlRow::stepped (5, release, 6, 664, 39),
                ControlRow::toggle (6, "ETEC_DK/etec_switch_2f.png", 747, 57),   // Limit
            };
            m.meters = {
                MeterRow::strip (0, "ETEC_DK/etec_meter_left_5f.png", 5, 340, 25, MeterRow::highestBit).setFirst(),
                MeterRow::strip (1, "ETEC_DK/etec_meter_right_5f.png", 5, 415, 25, MeterRow::highestBit).setFirst(),
            };
            m.sliderPairs = { { 0, 3 }, { 1, 4 }, { 2, 5 } };
            return m;
        }();
        return t;
    }
};

//==============================================================================
const ModelDeclaration ModelDeclarations::ETEC_DK {
    "ETEC_DK",
    makeParamList ("ETEC_DK", 1, ::ETEC_DK::parameters),
    nullptr,
    &makeModelPanel<::ETEC_DK>,
    plate,
    &::ETEC_DK::table,
};
