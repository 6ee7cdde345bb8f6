#pragma once

#include "panels/ModelPanel.h"

/** The ALT_RS124 model's panel, built by the model panel engine from the model's table over the
    front plate "ALT_RS124/altec_rs124_bg.png". The unit has host parameters created with the processor's own table ("ALT_RS124_1").
    Built by the panel factory; message thread only. */
class ALT_RS124 : public ModelPanel
{
public:
    // [message]
    ALT_RS124 (Session* session, std::shared_ptr<Equip> unit)
        : ModelPanel (session, std::move (unit), "ALT_RS124/altec_rs124_bg.png", table())
    {
    }

    ~ALT_RS124() override { EquipComp::detach(); }

    /** The panel's controls and meters; filled as the panel's layout is built. */
    static const ModelTable& table()
    {
        static const ModelTable t {};
        return t;
    }
};
