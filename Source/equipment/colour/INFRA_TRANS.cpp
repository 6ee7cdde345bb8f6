#include "equipment/ModelDeclaration.h"
#include "panels/ModelPanel.h"
#include "params/ParamSpec.h"

namespace
{
constexpr const char* plate = "INFRA_TRANS/infra_trans_bg.jpg";
} // namespace

/** The INFRA_TRANS model's panel, built by the model panel engine from the model's table over the
    front plate "INFRA_TRANS/infra_trans_bg.jpg". Its host parameters ("INFRA_TRANS_1") are the table `parameters` beside its panel table.
    Built by the panel factory; message thread only. */
class INFRA_TRANS : public ModelPanel
{
public:
    // [message]
    INFRA_TRANS (const PanelContext& context, std::shared_ptr<Equip> unit)
        : ModelPanel (context, std::move (unit), plate, table())
    {
    }

    /** The host parameters of each unit key, in control order. */
    // clang-format off
    static constexpr ParamSpec parameters[] = {
        { "Trans Left",  ParamSpec::Int,   1,     0 },
        { "Trans Right", ParamSpec::Int,   1,     0 },
    };
    // clang-format on

    /** One two-position Trans knob per channel, turned like any knob, which the slot's link
        modes couple; no meter. */
    static const ModelTable& table()
    {
        static const ModelTable t = [] {
            ModelTable m;
            m.controls = {
                ControlRow::stepped (0, "INFRA_TRANS/knob_2f.png", 2, 190, 43), // Trans Left
                ControlRow::stepped (1, "INFRA_TRANS/knob_2f.png", 2, 601, 43), // Trans Right
            };
            m.sliderPairs = { { 0, 1 } };
            return m;
        }();
        return t;
    }
};

//==============================================================================
const ModelDeclaration ModelDeclarations::INFRA_TRANS {
    "INFRA_TRANS",
    makeParamList ("INFRA_TRANS", 1, ::INFRA_TRANS::parameters),
    nullptr,
    &makeModelPanel<::INFRA_TRANS>,
    plate,
    &::INFRA_TRANS::table,
};
