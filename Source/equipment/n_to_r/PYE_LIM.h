#pragma once

#include "panels/ModelPanel.h"

/** The PYE_LIM model's panel, built by the model panel engine from the model's table over the
    front plate "PYE_LIM/pye_lim_bg.png". The unit has host parameters created with the processor's own table ("PYE_LIM_1").
    Built by the panel factory; message thread only. */
class PYE_LIM : public ModelPanel
{
public:
    // [message]
    PYE_LIM (Session* session, std::shared_ptr<Equip> unit)
        : ModelPanel (session, std::move (unit), "PYE_LIM/pye_lim_bg.png", table())
    {
    }

    ~PYE_LIM() override { EquipComp::detach(); }

    /** The panel's controls and meters; filled as the panel's layout is built. */
    static const ModelTable& table()
    {
        static const ModelTable t {};
        return t;
    }
};
