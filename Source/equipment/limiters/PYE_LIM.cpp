#include "equipment/ModelDeclaration.h"
#include "panels/ModelPanel.h"
#include "params/ParamSpec.h"

namespace
{
constexpr const char* plate = "PYE_LIM/pye_lim_bg.png";
} // namespace

/** The PYE_LIM model's panel, built by the model panel engine from the model's table over the
    front plate "PYE_LIM/pye_lim_bg.png". Its host parameters ("PYE_LIM_1") are the table `parameters` beside its panel table.
    Built by the panel factory; message thread only. */
class PYE_LIM : public ModelPanel
{
public:
    // [message]
    PYE_LIM (const PanelContext& context, std::shared_ptr<Equip> unit)
        : ModelPanel (context, std::move (unit), plate, table())
    {
    }

    /** The host parameters of each unit key, in control order. */
    // clang-format off
    static constexpr ParamSpec parameters[] = {
        { "Noise Thresh Left",  ParamSpec::Float, 1.0f,  0.5f },
        { "Decay Time Left",    ParamSpec::Int,   5,     2 },
        { "Threshold Left",     ParamSpec::Int,   20,    10 },
        { "Ratio Left",         ParamSpec::Int,   4,     1 },
        { "Link",               ParamSpec::Int,   1,     0 },
        { "Noise Thresh Right", ParamSpec::Float, 1.0f,  0.5f },
        { "Decay Time Right",   ParamSpec::Int,   5,     2 },
        { "Threshold Right",    ParamSpec::Int,   20,    10 },
        { "Ratio Right",        ParamSpec::Int,   4,     1 },
    };
    // clang-format on

    /** Each channel's Noise Thresh knob and Decay Time, Threshold and Ratio steps (one frame per
        value), whose left and right knobs the slot's link modes couple, the Link switch (an
        ordinary control in no pair) and a level meter per channel, set when built and repainted
        on every refresh. */
    static const ModelTable& table()
    {
        static const ModelTable t = []
        {
            constexpr const char* noise = "PYE_LIM/pye_lim_knob1_90f.png";
            constexpr const char* decay = "PYE_LIM/pye_lim_knob2_6f.png";
            constexpr const char* threshold = "PYE_LIM/pye_lim_knob3_21f.png";
            constexpr const char* ratio = "PYE_LIM/pye_lim_knob4_5f.png";
            constexpr const char* meter = "PYE_LIM/pye_lim_meter_90f.png";
            ModelTable m;
            m.controls = {
                ControlRow::knob (0, noise, 90, 101, 46),
                ControlRow::stepped (1, decay, 6, 100, 136),
                ControlRow::stepped (2, threshold, 21, 178, 44),
                ControlRow::stepped (3, ratio, 5, 178, 135),
                ControlRow::toggle (4, "PYE_LIM/pye_lim_link.png", 430, 103),   // Link
                ControlRow::knob (5, noise, 90, 661, 46),
                ControlRow::stepped (6, decay, 6, 660, 136),
                ControlRow::stepped (7, threshold, 21, 738, 44),
                ControlRow::stepped (8, ratio, 5, 738, 135),
            };
            m.meters = {
                MeterRow::strip (0, meter, 90, 262, 24, MeterRow::level).setFirst().everyRefresh(),
                MeterRow::strip (1, meter, 90, 480, 24, MeterRow::level).setFirst().everyRefresh(),
            };
            m.sliderPairs = { { 0, 5 }, { 1, 6 }, { 2, 7 }, { 3, 8 } };
            return m;
        }();
        return t;
    }
};

//==============================================================================
const ModelDeclaration ModelDeclarations::PYE_LIM {
    "PYE_LIM",
    makeParamList ("PYE_LIM", 1, ::PYE_LIM::parameters),
    nullptr,
    &makeModelPanel<::PYE_LIM>,
    plate,
    &::PYE_LIM::table,
};
