#include "equipment/ModelDeclaration.h"
#include "panels/ModelPanel.h"
#include "params/ParamSpec.h"

namespace
{
constexpr const char* plate = "SSL_GCOMP/gcomp_bg.png";
} // namespace

/** The SSL_GCOMP model's panel, built by the model panel engine from the model's table over the
    front plate "SSL_GCOMP/gcomp_bg.png". Its host parameters ("SSL_GCOMP_1") are the table `parameters` beside its panel table.
    Built by the panel factory; message thread only. */
class SSL_GCOMP : public ModelPanel
{
public:
    // [message]
    SSL_GCOMP (const PanelContext& context, std::shared_ptr<Equip> unit)
        : ModelPanel (context, std::move (unit), plate, table())
    {
    }

    /** The host parameters of each unit key, in control order. */
    // clang-format off
    static constexpr ParamSpec parameters[] = {
        { "Threshold",        ParamSpec::Float, 1.0f,  0.75f },
        { "Attack",           ParamSpec::Int,   5,     2 },
        { "Ratio",            ParamSpec::Int,   2,     1 },
        { "Release",          ParamSpec::Int,   4,     4 },
        { "Makeup Gain",      ParamSpec::Float, 1.0f,  0.5f },
        { "Compress In/Out",  ParamSpec::Int,   1,     0 },
        { "Sidechain In/Out", ParamSpec::Int,   1,     0 },
        { "Auto Fade",        ParamSpec::Int,   1,     0 },
        { "Fade Rate",        ParamSpec::Float, 1.0f,  0.0f },
    };
    // clang-format on

    /** The five knobs, the three switches, the Fade Rate knob and the needle meter. */
    static const ModelTable& table()
    {
        static const ModelTable t = [] {
            ModelTable m;
            m.controls = {
                ControlRow::knob (0, "SSL_GCOMP/gcomp_knob_90f.png", 90, 210, 33),
                ControlRow::stepped (1, "SSL_GCOMP/gcomp_knob_6f.png", 6, 281, 33),
                ControlRow::stepped (2, "SSL_GCOMP/gcomp_knob_3f.png", 3, 352, 33),
                ControlRow::stepped (3, "SSL_GCOMP/gcomp_knob_5f.png", 5, 422, 33),
                ControlRow::knob (4, "SSL_GCOMP/gcomp_knob_90f.png", 90, 492, 33),
                ControlRow::toggle (5, "SSL_GCOMP/gcomp_in.png", 566, 34),
                ControlRow::toggle (6, "SSL_GCOMP/gcomp_in.png", 640, 34),
                ControlRow::toggle (7, "SSL_GCOMP/gcomp_auto_fade.png", 713, 34),
                ControlRow::knob (8, "SSL_GCOMP/gcomp_knob_90f.png", 90, 778, 33),
            };
            m.meters = {
                MeterRow::strip (0, "SSL_GCOMP/gcomp_needle_90f.png", 90, 90, 25, MeterRow::level).setFirst().everyRefresh(),
            };
            return m;
        }();
        return t;
    }
};

//==============================================================================
const ModelDeclaration ModelDeclarations::SSL_GCOMP {
    "SSL_GCOMP",
    makeParamList ("SSL_GCOMP", 1, ::SSL_GCOMP::parameters),
    nullptr,
    &makeModelPanel<::SSL_GCOMP>,
    plate,
    &::SSL_GCOMP::table,
};
