#include "equipment/ModelDeclaration.h"
#include "panels/ModelPanel.h"

namespace
{
constexpr const char* plate = "CH_KOMP/chudy_bg.png";
} // namespace

/** The CH_KOMP model's panel, built by the model panel engine from the model's table over the
    front plate "CH_KOMP/chudy_bg.png". The unit has no host parameters of its own.
    Built by the panel factory; message thread only. */
class CH_KOMP : public ModelPanel
{
public:
    // [message]
    CH_KOMP (const PanelContext& context, std::shared_ptr<Equip> unit)
        : ModelPanel (context, std::move (unit), plate, table())
    {
    }

    /** Twelve controls in the plate's order from left to right, which is not control-id order
        (the left section holds ids 0 to 5, the right 6 to 11), and a level meter per section,
        set when built. No own pairs. A unit has no parameter list, so its panel shows the
        controls unbound and disabled, sends nothing, and its meters still work. */
    static const ModelTable& table()
    {
        static const ModelTable t = []
        {
            constexpr const char* knob = "CH_KOMP/chudy_knob2_90f.png";
            constexpr const char* steps = "CH_KOMP/chudy_knob1_3f.png";
            constexpr const char* sw = "CH_KOMP/chudy_switch_2f.png";
            constexpr const char* meter = "CH_KOMP/chudy_meter_90f.png";
            ModelTable m;
            m.controls = {
                ControlRow::knob (2, knob, 90, 50, 58),
                ControlRow::knob (1, knob, 90, 127, 58),
                ControlRow::stepped (5, steps, 3, 127, 132),
                ControlRow::toggle (4, sw, 260, 152),
                ControlRow::toggle (3, sw, 325, 152),
                ControlRow::toggle (0, sw, 433, 34),
                ControlRow::toggle (6, sw, 433, 95),
                ControlRow::toggle (10, sw, 540, 152),
                ControlRow::toggle (9, sw, 605, 152),
                ControlRow::knob (7, knob, 90, 690, 58),
                ControlRow::stepped (11, steps, 3, 690, 135),
                ControlRow::knob (8, knob, 90, 774, 58),
            };
            m.meters = {
                MeterRow::strip (0, meter, 90, 221, 24, MeterRow::level).setFirst(),
                MeterRow::strip (1, meter, 90, 497, 24, MeterRow::level).setFirst(),
            };
            return m;
        }();
        return t;
    }
};

//==============================================================================
const ModelDeclaration ModelDeclarations::CH_KOMP {
    "CH_KOMP",
    {},
    nullptr,
    &makeModelPanel<::CH_KOMP>,
    plate,
    &::CH_KOMP::table,
};
