#include "equipment/ModelDeclaration.h"
#include "panels/EquipComp.h"

namespace
{
constexpr const char* plate = "AA_GAL/galaxy64_bg.jpg";
} // namespace

/** The AA_GAL model: a converter loop-back unit with nothing to set. Its panel shows the
    converter's front plate ("AA_GAL/galaxy64_bg.jpg") and the black frame, and nothing else: no
    controls, no meters and no host parameters, so it listens to nothing and sends nothing.
    Built by the panel factory; message thread only. */
class AA_GAL : public EquipComp
{
public:
    // [message]
    AA_GAL (const PanelContext& context, std::shared_ptr<Equip> unit) : EquipComp (context, std::move (unit), plate) {}
    ~AA_GAL() override = default;
};

//==============================================================================
const ModelDeclaration ModelDeclarations::AA_GAL {
    "AA_GAL",
    {},
    nullptr,
    &makeModelPanel<::AA_GAL>,
    plate,
    nullptr,
};
