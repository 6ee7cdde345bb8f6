#pragma once

#include "panels/ModelPanel.h"

/** The CH_KOMP model's panel, built by the model panel engine from the model's table over the
    front plate "CH_KOMP/chudy_bg.png". The unit has no host parameters of its own.
    Built by the panel factory; message thread only. */
class CH_KOMP : public ModelPanel
{
public:
    // [message]
    CH_KOMP (Session* session, std::shared_ptr<Equip> unit)
        : ModelPanel (session, std::move (unit), "CH_KOMP/chudy_bg.png", table())
    {
    }

    ~CH_KOMP() override { EquipComp::detach(); }

    /** The panel's controls and meters; filled as the panel's layout is built. */
    static const ModelTable& table()
    {
        static const ModelTable t {};
        return t;
    }
};
