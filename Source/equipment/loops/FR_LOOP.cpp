#include "equipment/ModelDeclaration.h"
#include "panels/EquipComp.h"

namespace
{
constexpr const char* plate = "FR_LOOP/focusrite_bg.jpg";
} // namespace

/** The FR_LOOP model: a converter loop-back unit with nothing to set. Its panel shows the
    converter's front plate ("FR_LOOP/focusrite_bg.jpg") and the black frame, and nothing else: no
    controls, no meters and no host parameters, so it listens to nothing and sends nothing.
    Built by the panel factory; message thread only. */
class FR_LOOP : public EquipComp
{
public:
    // [message]
    FR_LOOP (const PanelContext& context, std::shared_ptr<Equip> unit) : EquipComp (context, std::move (unit), plate) {}
    ~FR_LOOP() override = default;
};

//==============================================================================
const ModelDeclaration ModelDeclarations::FR_LOOP {
    "FR_LOOP",
    {},
    nullptr,
    &makeModelPanel<::FR_LOOP>,
    plate,
    nullptr,
};
