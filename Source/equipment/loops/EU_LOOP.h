#pragma once

#include "panels/EquipComp.h"

/** The EU_LOOP model: a converter loop-back unit with nothing to set. Its panel shows the
    converter's front plate ("EU_LOOP/euphonix_bg.jpg") and the black frame, and nothing else: no
    controls, no meters and no host parameters, so it listens to nothing and sends nothing.
    Built by the panel factory; message thread only. */
class EU_LOOP : public EquipComp
{
public:
    // [message]
    EU_LOOP (const PanelContext& context, std::shared_ptr<Equip> unit) : EquipComp (context, std::move (unit), "EU_LOOP/euphonix_bg.jpg") {}
    ~EU_LOOP() override = default;
};
