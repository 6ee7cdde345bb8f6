#include "equipment/ModelDeclaration.h"
#include "panels/ModelPanel.h"
#include "ui/UiTexts.h"

namespace
{
constexpr const char* plate = "LG_AR1/lg_ar1_bg.jpg";
} // namespace

/** The LG_AR1 model's panel, built by the model panel engine from the model's table over the
    front plate "LG_AR1/lg_ar1_bg.jpg". The unit has no host parameters of its own.
    Built by the panel factory; message thread only. */
class LG_AR1 : public ModelPanel
{
public:
    // [message]
    LG_AR1 (const PanelContext& context, std::shared_ptr<Equip> unit)
        : ModelPanel (context, std::move (unit), plate, table())
    {
    }

    /** Five knobs (the unit has no parameter list, so they are built unbound and disabled),
        a level meter that shows frame 0 until the first refresh, and the "Buy" button, which
        opens the equipment maker's site. */
    static const ModelTable& table()
    {
        static const ModelTable t = []
        {
            ModelTable m;
            m.controls = {
                ControlRow::knob (0, "LG_AR1/lg_ar1_knob1_90f.png", 90, 152, 40),
                ControlRow::knob (1, "LG_AR1/lg_ar1_knob1_90f.png", 90, 273, 40),
                ControlRow::knob (2, "LG_AR1/lg_ar1_knob2_90f.png", 90, 566, 21),
                ControlRow::knob (3, "LG_AR1/lg_ar1_knob2_90f.png", 90, 566, 102),
                ControlRow::stepped (4, "LG_AR1/lg_ar1_knob3_12f.png", 12, 660, 45),
            };
            m.meters = {
                MeterRow::strip (0, "LG_AR1/lg_ar1_meter_90f.png", 90, 382, 5, MeterRow::level).everyRefresh(),
            };
            m.linkButton = LinkButtonRow::make ("Buy", UiTexts::lgAr1BuyLink, 840, 75, 45, 20).colour (0xFF610000);
            return m;
        }();
        return t;
    }
};

//==============================================================================
const ModelDeclaration ModelDeclarations::LG_AR1 {
    "LG_AR1",
    {},
    nullptr,
    &makeModelPanel<::LG_AR1>,
    plate,
    &::LG_AR1::table,
};
