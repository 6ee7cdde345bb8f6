#include "equipment/ModelDeclaration.h"
#include "panels/EquipComp.h"

namespace
{
constexpr const char* plate = "EU_LOOP/euphonix_bg.jpg";
} // namespace

/** The EU_LOOP model: a converter loop-back unit with nothing to set. Its panel shows the
    converter's front plate ("EU_LOOP/euphonix_bg.jpg") and the black frame, and nothing else: no
    controls, no meters and no host parameters, so it listens to nothing and sends nothing.
    Built by the panel factory; message thread only. */
class EU_LOOP : public EquipComp
{
public:
    // [message]
    EU_LOOP (const PanelContext& context, std::shared_ptr<Equip> unit) : EquipComp (context, std::move (unit), plate) {}
    ~EU_LOOP() override = default;
};

//==============================================================================
const ModelDeclaration ModelDeclarations::EU_LOOP {
    "EU_LOOP",
    {},
    nullptr,
    &makeModelPanel<::EU_LOOP>,
    plate,
    nullptr,
};
