#include "equipment/ModelDeclaration.h"
#include "panels/EquipComp.h"

namespace
{
constexpr const char* plate = "AA_ORION/orion32hd_10mx_bg.jpg";
} // namespace

/** The AA_ORION model: a converter loop-back unit with nothing to set. Its panel shows the
    converter's front plate ("AA_ORION/orion32hd_10mx_bg.jpg") and the black frame, and nothing else: no
    controls, no meters and no host parameters, so it listens to nothing and sends nothing.
    Built by the panel factory; message thread only. */
class AA_ORION : public EquipComp
{
public:
    // [message]
    AA_ORION (const PanelContext& context, std::shared_ptr<Equip> unit) : EquipComp (context, std::move (unit), plate) {}
    ~AA_ORION() override = default;
};

//==============================================================================
const ModelDeclaration ModelDeclarations::AA_ORION {
    "AA_ORION",
    {},
    nullptr,
    &makeModelPanel<::AA_ORION>,
    plate,
    nullptr,
};
