#pragma once

#include "panels/ModelPanel.h"

/** The ETEC_DK model's panel, built by the model panel engine from the model's table over the
    front plate "ETEC_DK/etec_bg.jpg". The unit has host parameters created with the processor's own table ("ETEC_DK_1").
    Built by the panel factory; message thread only. */
class ETEC_DK : public ModelPanel
{
public:
    // [message]
    ETEC_DK (Session* session, std::shared_ptr<Equip> unit)
        : ModelPanel (session, std::move (unit), "ETEC_DK/etec_bg.jpg", table())
    {
    }

    ~ETEC_DK() override { EquipComp::detach(); }

    /** The panel's controls and meters; filled as the panel's layout is built. */
    static const ModelTable& table()
    {
        static const ModelTable t {};
        return t;
    }
};
