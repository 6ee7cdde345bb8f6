#pragma once

#include "panels/ModelPanel.h"

/** The SSL_GCOMP model's panel, built by the model panel engine from the model's table over the
    front plate "SSL_GCOMP/gcomp_bg.png". The unit has host parameters created with the processor's own table ("SSL_GCOMP_1").
    Built by the panel factory; message thread only. */
class SSL_GCOMP : public ModelPanel
{
public:
    // [message]
    SSL_GCOMP (Session* session, std::shared_ptr<Equip> unit)
        : ModelPanel (session, std::move (unit), "SSL_GCOMP/gcomp_bg.png", table())
    {
    }

    ~SSL_GCOMP() override { EquipComp::detach(); }

    /** The panel's controls and meters; filled as the panel's layout is built. */
    static const ModelTable& table()
    {
        static const ModelTable t {};
        return t;
    }
};
