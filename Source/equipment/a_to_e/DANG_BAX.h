#pragma once

#include "panels/ModelPanel.h"

/** The DANG_BAX model's panel, built by the model panel engine from the model's table over the
    front plate "DANG_BAX/bax_bg.jpg". The unit has host parameters created with the processor's own table ("DANG_BAX_1").
    Built by the panel factory; message thread only. */
class DANG_BAX : public ModelPanel
{
public:
    // [message]
    DANG_BAX (Session* session, std::shared_ptr<Equip> unit)
        : ModelPanel (session, std::move (unit), "DANG_BAX/bax_bg.jpg", table())
    {
    }

    ~DANG_BAX() override { EquipComp::detach(); }

    /** The panel's controls and meters; filled as the panel's layout is built. */
    static const ModelTable& table()
    {
        static const ModelTable t {};
        return t;
    }
};
