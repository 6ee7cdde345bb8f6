#pragma once

#include "panels/ModelPanel.h"

/** The NEVE_1058 model's panel, built by the model panel engine from the model's table over the
    front plate "NEVE_1058/neve_1058_bg.jpg". The unit has host parameters created with the processor's own table ("NEVE_1058_1").
    Built by the panel factory; message thread only. */
class NEVE_1058 : public ModelPanel
{
public:
    // [message]
    NEVE_1058 (Session* session, std::shared_ptr<Equip> unit)
        : ModelPanel (session, std::move (unit), "NEVE_1058/neve_1058_bg.jpg", table())
    {
    }

    ~NEVE_1058() override { EquipComp::detach(); }

    /** The panel's controls and meters; filled as the panel's layout is built. */
    static const ModelTable& table()
    {
        static const ModelTable t {};
        return t;
    }
};
