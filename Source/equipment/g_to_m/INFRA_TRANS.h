#pragma once

#include "panels/ModelPanel.h"

/** The INFRA_TRANS model's panel, built by the model panel engine from the model's table over the
    front plate "INFRA_TRANS/infra_trans_bg.jpg". The unit has host parameters created with the processor's own table ("INFRA_TRANS_1").
    Built by the panel factory; message thread only. */
class INFRA_TRANS : public ModelPanel
{
public:
    // [message]
    INFRA_TRANS (Session* session, std::shared_ptr<Equip> unit)
        : ModelPanel (session, std::move (unit), "INFRA_TRANS/infra_trans_bg.jpg", table())
    {
    }

    ~INFRA_TRANS() override { EquipComp::detach(); }

    /** The panel's controls and meters; filled as the panel's layout is built. */
    static const ModelTable& table()
    {
        static const ModelTable t {};
        return t;
    }
};
