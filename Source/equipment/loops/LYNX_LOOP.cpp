#include "equipment/ModelDeclaration.h"
#include "panels/EquipComp.h"

namespace
{
constexpr const char* plate = "LYNX_LOOP/lynx_bg.png";
} // namespace

/** The LYNX_LOOP model: a converter loop-back unit with nothing to set. Its panel shows the
    converter's front plate ("LYNX_LOOP/lynx_bg.png") and the black frame, and nothing else: no
    controls, no meters and no host parameters, so it listens to nothing and sends nothing.
    Built by the panel factory; message thread only. */
class LYNX_LOOP : public EquipComp
{
public:
    // [message]
    LYNX_LOOP (const PanelContext& context, std::shared_ptr<Equip> unit) : EquipComp (context, std::move (unit), plate) {}
    ~LYNX_LOOP() override = default;
};

//==============================================================================
const ModelDeclaration ModelDeclarations::LYNX_LOOP {
    "LYNX_LOOP",
    {},
    nullptr,
    &makeModelPanel<::LYNX_LOOP>,
    plate,
    nullptr,
};
